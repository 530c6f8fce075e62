// A video on a canvas: its QML player is made with the canvas's engine and
// bound to the video source, and the magnifier comes and goes with its control,
// is dragged out onto the page and dropped back onto its video.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/media/Audio.h"
#include "shapes/media/VlcQmlVideoOutput.h"
#include "shapes/media/Video.h"
#include "sports/ColorListPicker.h"
#include "sports/ColorListView.h"
#include "tests/canvas/PointerFixture.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

class TestVideoOnCanvas : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_mp4;
    // Long enough to be still playing however slowly the first frame comes.
    QString m_longMp4;

    struct Board
    {
        Board()
        {
            canvas.resize(1000, 800);
            document.insertPage(0, page);
            canvas.setDocument(&document);
            canvas.setPage(page);
        }
        QQuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
        Document document;
        PagePtr page = std::make_shared<Page>();
        Canvas canvas;
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_mp4 = m_folder.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(MediaFixtures::makeMp4(m_mp4));
        m_longMp4 = m_folder.filePath(QStringLiteral("long.mp4"));
        QVERIFY(MediaFixtures::makeMp4(m_longMp4, 320, 240, 30));
        QVERIFY(makeTestVlcInstance());
        Video::setSportControlsOverride(0);
    }
    void cleanupTestCase() { deleteTestVlcInstance(); }

    void playerItemShowsTheVideoSource()
    {
        Board board;
        board.canvas.setQuickWidget(&board.quick);
        auto video = std::make_shared<Video>(m_longMp4, &board.canvas);
        board.page->addShape(video);
        QQuickItem *item = video->quickItem();
        QVERIFY(board.canvas.rootContext());
        QVERIFY(item);
        auto *output = item->property("output").value<VlcQmlVideoOutput *>();
        QVERIFY(output);
        QCOMPARE(output->source(), video->videoSource());
        video->playPause(true);
        QTRY_VERIFY_WITH_TIMEOUT(output->frame(), 10000);
        QCOMPARE(video->grabImage().size(), QSize(320, 240));
        QCOMPARE(item->property("showCachedFrame").toBool(), false);
        // While it plays, a new texture takes a new cached frame.
        QVERIFY(video->cachedFrame().isNull());
        video->invalidateTexture();
        QCOMPARE(video->cachedFrame().size(), QSize(320, 240));

        // A sound shape shows its thumbnail address, else the player icon.
        auto audio = std::make_shared<Audio>(QStringLiteral("https://example.org/episode.mp3"), &board.canvas);
        audio->setBackground(QStringLiteral("qrc:/icons/icons/video_error.png"));
        board.page->addShape(audio);
        QQuickItem *audioItem = audio->quickItem();
        QVERIFY(audioItem);
        QCOMPARE(audioItem->property("background").toString(), QStringLiteral("qrc:/icons/icons/video_error.png"));
        QJsonObject json;
        audio->save(json, nullptr);
        QCOMPARE(json.value("audio").toString(), QStringLiteral("https://example.org/episode.mp3"));
        QCOMPARE(json.value("thumbnailUrl").toString(), QStringLiteral("qrc:/icons/icons/video_error.png"));
        QVERIFY(!json.contains("format"));
    }

    void insertedAtTheTopKeepsItsControlsOnTheBoardAndACopyShowsItsPicture()
    {
        // Given a video inserted at the board's top left,
        Board board;
        board.canvas.setQuickWidget(&board.quick);
        board.canvas.resetInsertPosition();
        auto video = std::make_shared<Video>(m_mp4, &board.canvas);
        board.canvas.insertShapeAtNextPosition(video);
        // its control row lies on the board,
        QCOMPARE(video->boundingRect().left(), 20.0);
        QVERIFY2(video->controlButtonRect().top() >= 0,
                 qPrintable(QString::number(video->controlButtonRect().top())));
        video->startPreload();
        QTRY_VERIFY_WITH_TIMEOUT(!video->cachedFrame().isNull(), 15000);

        // and the thumbnails of its page and of a copy of the page show its
        // (red) picture, as the page bar shows them.
        board.document.setBoardSize(board.canvas.size());
        const PagePtr copy = board.page->clone();
        board.document.appendPage(copy);
        const QPointF centre = video->boundingRect().center();
        const double scale = std::min(200.0 / 1000, 150.0 / 800);
        for (const PagePtr &page : {board.page, copy}) {
            const int row = board.document.indexOf(page);
            const QImage thumbnail
                = board.document.data(board.document.index(row), Qt::DecorationRole).value<QPixmap>().toImage();
            const QColor seen = thumbnail.pixelColor((centre * scale).toPoint());
            QVERIFY2(seen.red() > 200 && seen.green() < 60 && seen.blue() < 60,
                     qPrintable(QStringLiteral("page %1: %2").arg(row + 1).arg(seen.name())));
        }
    }

    void magnifierToggledTwiceLeavesNothing()
    {
        Board board;
        auto video = std::make_shared<Video>(m_mp4, &board.canvas);
        board.page->addShape(video);
        video->toggleMagnifier();
        QVERIFY(video->magnifier());
        QCOMPARE(video->magnifier()->typeName(), QStringLiteral("videoMagnifier"));
        QCOMPARE(video->magnifier()->center(), QPointF(300, 200));
        QPointer<QObject> magnifierObject = video->magnifier().get();
        video->toggleMagnifier();
        QVERIFY(!video->magnifier());
        QVERIFY(!magnifierObject);
        QCOMPARE(board.page->shapes().size(), 1);
    }

    void magnifierDraggedOutIsRemovedFromThePageByItsControl()
    {
        Board board;
        auto video = std::make_shared<Video>(m_mp4, &board.canvas);
        board.page->addShape(video);
        video->toggleMagnifier();
        std::shared_ptr<FramedShape> magnifier = video->magnifier();
        magnifier->setFrameSize(QSizeF(100, 100));
        // The video is centred at (400, 300), 600 x 400: its frame starts at (100, 100).
        const QPointF onMagnifier(100 + 300, 100 + 200);
        QCOMPARE(video->distanceTo(onMagnifier), 0.0);
        ShapePtr taken = video->takeChildAt(onMagnifier, video);
        QCOMPARE(taken, std::static_pointer_cast<Shape>(magnifier));
        QVERIFY(board.page->shapes().contains(taken));
        QVERIFY(video->acceptsDrop(taken));
        video->toggleMagnifier();
        QVERIFY(!board.page->shapes().contains(taken));
        QVERIFY(!video->magnifier());
    }

    void magnifierDroppedBackOnItsVideo_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QPointF>("dropAt");
        // Regression rows: the item stayed at its page position inside the
        // video's item (off by the video's top-left corner), and the drop
        // answered false, so the drag was kept as a page move to undo.
        QTest::newRow("upright video") << 0.0 << QPointF(520, 260);
        QTest::newRow("video turned 90 degrees") << 90.0 << QPointF(420, 400);
    }

    void magnifierDroppedBackOnItsVideo()
    {
        QFETCH(double, angle);
        QFETCH(QPointF, dropAt);
        // Given a 640 x 360 video centred at (420, 300) with its magnifier
        // inside, dragged out beside it.
        PointerFixture f;
        QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.resize(1280, 800);
        f.canvas.resize(1280, 800);
        f.canvas.setQuickWidget(&quick);
        auto video = std::make_shared<Video>(m_mp4, &f.canvas);
        video->setCenter(QPointF(420, 300));
        video->setFrameSize(QSizeF(640, 360));
        video->setAngle(angle);
        f.page->addShape(video);
        QQuickItem *videoItem = video->quickItem();
        QVERIFY(videoItem);
        video->toggleMagnifier();
        std::shared_ptr<FramedShape> magnifier = video->magnifier();
        f.drag(QPointF(426, 300), QPointF(1000, 300));
        QVERIFY(f.page->findShape(magnifier.get()));
        const int historyBefore = f.document.historySize();

        // When it is dragged back and let go over the video.
        f.clock.advance(1000);
        const QPointF from = magnifier->center();
        f.press(1, from);
        for (int i = 1; i <= 10; ++i) {
            f.clock.advance(16);
            f.move(1, from + (dropAt - from) * (i / 10.0));
        }
        const QPointF dropped = magnifier->center();
        f.release(1, dropAt);

        // Then it lies inside the video again, where it was let go, in the
        // video's own coordinates.
        const QTransform toVideo =
            QTransform().translate(320, 180).rotate(-angle).translate(-video->center().x(), -video->center().y());
        const QPointF expected = toVideo.map(dropped);
        QVERIFY2(qAbs(magnifier->center().x() - expected.x()) < 0.01
                     && qAbs(magnifier->center().y() - expected.y()) < 0.01,
                 qPrintable(QStringLiteral("centre (%1, %2), expected (%3, %4)")
                                .arg(magnifier->center().x())
                                .arg(magnifier->center().y())
                                .arg(expected.x())
                                .arg(expected.y())));
        QVERIFY(!f.page->findShape(magnifier.get()));
        QVERIFY(!f.canvas.isSelected(magnifier.get()));
        bool inside = false;
        QVERIFY(QMetaObject::invokeMethod(magnifier.get(), "isChildShape", Q_RETURN_ARG(bool, inside)));
        QVERIFY(inside);
        QQuickItem *item = magnifier->quickItem();
        QVERIFY(item);
        QCOMPARE(item->parentItem(), videoItem);
        QVERIFY(item->property("isChildShape").toBool());
        // Its item shows where it was let go on the page ...
        const QPointF shownAt = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QVERIFY2(QLineF(shownAt, dropped).length() < 0.5,
                 qPrintable(QStringLiteral("shown at (%1, %2)").arg(shownAt.x()).arg(shownAt.y())));
        // ... magnifying the video point under its centre (2.5 times about it).
        auto *output = item->property("output").value<QQuickItem *>();
        QVERIFY(output);
        QCOMPARE(output->width(), 2.5 * 640);
        const QPointF underCentre = output->mapToItem(videoItem, expected * 2.5);
        QVERIFY2(QLineF(underCentre, expected).length() < 0.5,
                 qPrintable(QStringLiteral("video point shown at (%1, %2)").arg(underCentre.x()).arg(underCentre.y())));
        // The video took the drop: no page move of the magnifier to undo.
        QCOMPARE(f.document.historySize(), historyBefore);
        QCOMPARE(f.page->shapes().size(), 1);
    }

    void dropAnswersWhetherTheVideoTookTheShape()
    {
        Board board;
        auto video = std::make_shared<Video>(m_mp4, &board.canvas);
        board.page->addShape(video);
        auto other = std::make_shared<Video>(QString(), &board.canvas);
        board.page->addShape(other);
        QVERIFY(!video->drop(other));
        video->toggleMagnifier();
        ShapePtr taken = video->takeChildAt(QPointF(400, 300), video);
        QVERIFY(taken);
        QVERIFY(!video->drop(other));
        QVERIFY(!other->drop(taken));
        QVERIFY(board.page->findShape(taken.get()));
        QVERIFY(video->drop(taken));
        QVERIFY(!board.page->findShape(taken.get()));
    }

    void freeMagnifierIsNoPartOfItsVideo()
    {
        // Given a video centred at (400, 300), 600 x 400 (frame from (100, 100)),
        // whose magnifier was taken out at (400, 300).
        Board board;
        auto video = std::make_shared<Video>(m_mp4, &board.canvas);
        board.page->addShape(video);
        video->toggleMagnifier();
        std::shared_ptr<FramedShape> magnifier = video->magnifier();
        QVERIFY(video->takeChildAt(QPointF(400, 300), video));
        // Its page frame spans 320..480 by 220..380. (500, 400) on the video
        // reads (400, 300) in the video's own coordinates: a press there
        // takes nothing out again and adds nothing to the page.
        QVERIFY(!video->takeChildAt(QPointF(500, 400), video));
        QCOMPARE(board.page->shapes().size(), 2);
        QCOMPARE(magnifier->center(), QPointF(400, 300));
        // Moved beside the video, the video does not reach out to it.
        magnifier->moveCenterTo(QPointF(900, 300));
        QVERIFY(video->distanceTo(QPointF(1000, 400)) > 0);
        QVERIFY(video->distanceTo(QPointF(900, 300)) > 0);
        // Back inside, it counts as the video where it sticks out of the frame.
        QVERIFY(video->drop(magnifier));
        magnifier->moveCenterTo(QPointF(590, 200));
        QCOMPARE(video->distanceTo(QPointF(100 + 660, 100 + 200)), 0.0);
    }

    void droppedMagnifierComesBackOnceWithTheLesson()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("dropped.klp"));
        QPointF where;
        {
            Board board;
            auto video = std::make_shared<Video>(m_mp4, &board.canvas);
            board.page->addShape(video);
            video->toggleMagnifier();
            ShapePtr taken = video->takeChildAt(QPointF(400, 300), video);
            QVERIFY(taken);
            taken->moveBy(250, -20);
            QVERIFY(video->drop(taken));
            where = video->magnifier()->center();
            QCOMPARE(where, QPointF(550, 180));
            QString error;
            QVERIFY2(board.document.save(path, QPixmap(), &error), qPrintable(error));
        }
        Board board;
        ShapeFactory::setCanvas(&board.canvas);
        QString error;
        const bool loaded = board.document.load(path, &error);
        ShapeFactory::setCanvas(nullptr);
        QVERIFY2(loaded, qPrintable(error));
        const QList<ShapePtr> shapes = board.document.pageAt(0)->shapes();
        QCOMPARE(shapes.size(), 1);
        auto video = std::dynamic_pointer_cast<Video>(shapes.first());
        QVERIFY(video && video->magnifier());
        QCOMPARE(video->magnifier()->center(), where);
        bool inside = false;
        QVERIFY(QMetaObject::invokeMethod(video->magnifier().get(), "isChildShape", Q_RETURN_ARG(bool, inside)));
        QVERIFY(inside);
    }

    void sportControlsAndTheAnnotationColour()
    {
        Video::setSportControlsOverride(1);
        Board board;
        auto video = std::make_shared<Video>(m_mp4, &board.canvas);
        Video::setSportControlsOverride(0);
        board.page->addShape(video);
        QCOMPARE(video->controls(), (std::vector<int>{2, 4, 5, 6, 1, 7, 11, 8, 0, 9, 10, 11}));
        video->annotationColor();
        QWidget *popup = video->colorPopup();
        QVERIFY(popup);
        QCOMPARE(popup->size(), QSize(300, 190));
        QVERIFY(!popup->isHidden());
        auto *picker = popup->findChild<ColorListPicker *>();
        QVERIFY(picker);
        picker->colorClicked(picker->listView()->model()->index(3, 0));
        QCOMPARE(board.canvas.lineColor(), QColor(QStringLiteral("#8EC63F")));
        QVERIFY(popup->isHidden());
        video->annotationColor();
        QCOMPARE(video->colorPopup(), popup);
        QVERIFY(!popup->isHidden());
    }

    void magnifierIsSavedAndLoadedWithTheVideo()
    {
        Board board;
        auto video = std::make_shared<Video>(m_mp4, &board.canvas);
        board.page->addShape(video);
        video->toggleMagnifier();
        QJsonObject json;
        video->save(json, nullptr);
        QVERIFY(json.value("magnifier").isObject());
        QCOMPARE(json.value("magnifier").toObject().value("type").toString(), QStringLiteral("videoMagnifier"));
        auto loaded = std::make_shared<Video>(QString(), &board.canvas);
        loaded->load(json, nullptr);
        QVERIFY(loaded->magnifier());
        QCOMPARE(loaded->magnifier()->center(), video->magnifier()->center());
        QJsonObject without;
        std::make_shared<Video>(m_mp4)->save(without, nullptr);
        QVERIFY(!without.contains("magnifier"));
    }
};

QTEST_MAIN(TestVideoOnCanvas)
#include "TestVideoOnCanvas.moc"
