// A video on a canvas: its QML player is made with the canvas's engine and
// bound to the video source, and the magnifier comes and goes with its control.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/media/Audio.h"
#include "shapes/media/VlcQmlVideoOutput.h"
#include "shapes/media/Video.h"
#include "sports/ColorListPicker.h"
#include "sports/ColorListView.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestVideoOnCanvas : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_mp4;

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
        QVERIFY(makeTestVlcInstance());
        Video::setSportControlsOverride(0);
    }
    void cleanupTestCase() { deleteTestVlcInstance(); }

    void playerItemShowsTheVideoSource()
    {
        Board board;
        board.canvas.setQuickWidget(&board.quick);
        auto video = std::make_shared<Video>(m_mp4, &board.canvas);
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
        audio->save(json);
        QCOMPARE(json.value("audio").toString(), QStringLiteral("https://example.org/episode.mp3"));
        QCOMPARE(json.value("thumbnailUrl").toString(), QStringLiteral("qrc:/icons/icons/video_error.png"));
        QVERIFY(!json.contains("format"));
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
        video->save(json);
        QVERIFY(json.value("magnifier").isObject());
        QCOMPARE(json.value("magnifier").toObject().value("type").toString(), QStringLiteral("videoMagnifier"));
        auto loaded = std::make_shared<Video>(QString(), &board.canvas);
        loaded->load(json);
        QVERIFY(loaded->magnifier());
        QCOMPARE(loaded->magnifier()->center(), video->magnifier()->center());
        QJsonObject without;
        std::make_shared<Video>(m_mp4)->save(without);
        QVERIFY(!without.contains("magnifier"));
    }
};

QTEST_MAIN(TestVideoOnCanvas)
#include "TestVideoOnCanvas.moc"
