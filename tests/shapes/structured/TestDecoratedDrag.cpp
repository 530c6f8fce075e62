// Dragging a shape that paints its own decorations onto the canvas's live
// layer: the overlay repaints only the area around the moving shape, and what
// it shows must equal a repaint of the whole layer for every shape type that
// decorates itself (control strips, page labels, slots, bars, lock buttons).

#include "tests/HangLimit.h"
#include "tests/shapes/media/MediaFiles.h"
#include "tests/shapes/media/MediaFixtures.h"
#include "tests/shapes/media/MediaTestInstance.h"
#include "app/EducationEdition.h"
#include "canvas/Canvas.h"
#include "canvas/InteractionOverlay.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Audio.h"
#include "shapes/media/Camera2.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/structured/Grid.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/Map.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"
#include "sports/SportsField.h"
#include "ui/IconSet.h"

#include <QAbstractTableModel>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

/// The edition with the ward schedule's buttons on the table.
class HealthEdition : public EducationEdition
{
public:
    bool hasHealth() const override { return true; }
};

/// A table of two rows and three columns of texts.
class SmallTable : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return QStringLiteral("r%1c%2").arg(index.row()).arg(index.column());
    }
};

// A canvas with a QML scene, a document and a page, shown at 1000 x 800.
struct Scene
{
    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();

    Scene()
    {
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.resize(1000, 800);
        quick.show();
        document.insertPage(0, page);
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.resize(1000, 800);
        canvas.show();
        canvas.setPage(page);
    }
};

QPixmap picture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::yellow);
    return QPixmap::fromImage(image);
}

// How the shape is on the live layer while it moves.
enum Role { Selected, Focused, SyncSource };

} // namespace

class TestDecoratedDrag : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_mp4;
    QString m_pdf;
    HealthEdition m_health;

    /// The shape of a row, not yet on a page, about (320, 300).
    ShapePtr make(const QString &type, Canvas *canvas)
    {
        std::shared_ptr<FramedShape> shape;
        if (type == QLatin1String("image")) {
            shape = std::make_shared<Image>(picture(QSize(260, 180)), static_cast<QObject *>(canvas));
        } else if (type == QLatin1String("video")) {
            shape = std::make_shared<Video>(m_mp4, canvas);
        } else if (type == QLatin1String("audio")) {
            // A link still being resolved shows the player's controls.
            shape = std::make_shared<Audio>(QStringLiteral("https://example.org/episode.mp3"), canvas);
        } else if (type == QLatin1String("camera")) {
            shape = std::make_shared<Camera2>(canvas);
        } else if (type == QLatin1String("pdf")) {
            shape = std::make_shared<PdfDocument>(m_pdf, canvas);
        } else if (type == QLatin1String("text")) {
            auto text = std::make_shared<Text>(canvas);
            shape = text;
        } else if (type == QLatin1String("tag")) {
            shape = std::make_shared<Tag>(canvas);
        } else if (type == QLatin1String("task")) {
            shape = std::make_shared<Task>(canvas);
        } else if (type == QLatin1String("grid") || type == QLatin1String("schedule grid")) {
            shape = std::make_shared<Grid>(new SmallTable, canvas) /* the grid owns its model */;
        } else if (type == QLatin1String("group") || type == QLatin1String("shrunk group")) {
            shape = std::make_shared<Group>(canvas);
        } else if (type == QLatin1String("map")) {
            shape = std::make_shared<Map>(canvas);
        } else if (type == QLatin1String("quiz card")) {
            shape = std::make_shared<QuizCard>(canvas);
        } else if (type == QLatin1String("task board")) {
            shape = std::make_shared<TaskBoard>(canvas);
        } else if (type == QLatin1String("sports field")) {
            shape = std::make_shared<SportsField>(0, canvas);
        }
        if (shape) {
            shape->setCenter(QPointF(320, 300));
            shape->setSize(QSizeF(260, 180));
            // and a link button in the strip
            shape->setLink(QStringLiteral("https://example.org/"));
            return shape;
        }
        // Shapes without decorations of their own: eight handles, a wide
        // stroke, an arrow head past the line's ends.
        ShapePtr plain;
        if (type == QLatin1String("auto shape")) {
            plain = media_test::box(QPointF(320, 300), QSizeF(260, 180), Qt::red, canvas);
        } else if (type == QLatin1String("stroke")) {
            plain = media_test::stroke(200, 440, 300, Qt::blue, 24, canvas);
        } else if (type == QLatin1String("arrow")) {
            auto line = std::make_shared<Line>(true, canvas);
            line->setLineWidth(8);
            line->setPoints(QPointF(200, 250), QPointF(440, 350));
            plain = line;
        }
        if (plain)
            plain->setLink(QStringLiteral("https://example.org/"));
        return plain;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_mp4 = m_folder.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(MediaFixtures::makeMp4(m_mp4, 320, 240, MediaFixtures::pausableSeconds));
        m_pdf = m_folder.filePath(QStringLiteral("three.pdf"));
        QVERIFY(media_test::writePdf(m_pdf, {media_test::a4(), media_test::a4(), media_test::a4()}));
        QVERIFY(makeTestVlcInstance());
        Video::setSportControlsOverride(0);
        // The control strips and lock buttons draw the program's icons.
        initIcons();
    }
    void cleanupTestCase()
    {
        Grid::setEdition(nullptr);
        deleteTestVlcInstance();
    }

    void draggedShapeShowsAsAWholeRepaint_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("role");
        const QStringList types{QStringLiteral("image"), QStringLiteral("video"), QStringLiteral("audio"),
                                QStringLiteral("camera"), QStringLiteral("pdf"), QStringLiteral("text"),
                                QStringLiteral("tag"), QStringLiteral("task"), QStringLiteral("grid"),
                                QStringLiteral("schedule grid"), QStringLiteral("group"), QStringLiteral("map"),
                                QStringLiteral("quiz card"), QStringLiteral("task board"),
                                QStringLiteral("auto shape"), QStringLiteral("stroke"), QStringLiteral("arrow")};
        for (const QString &type : types) {
            QTest::newRow(qPrintable(type)) << type << 0.0 << int(Selected);
            QTest::newRow(qPrintable(type + QStringLiteral(" turned"))) << type << 35.0 << int(Selected);
        }
        // Regression: a shrunk group's slots keep their size and reach far
        // past the frame; the old margin cut their thumbnails off.
        QTest::newRow("shrunk group") << QStringLiteral("shrunk group") << 0.0 << int(Selected);
        QTest::newRow("shrunk group turned") << QStringLiteral("shrunk group") << 20.0 << int(Selected);
        QTest::newRow("image annotated") << QStringLiteral("image") << 0.0 << int(Focused);
        QTest::newRow("pdf annotated") << QStringLiteral("pdf") << 15.0 << int(Focused);
        QTest::newRow("sports field") << QStringLiteral("sports field") << 0.0 << int(SyncSource);
    }

    void draggedShapeShowsAsAWholeRepaint()
    {
        QFETCH(QString, type);
        QFETCH(double, angle);
        QFETCH(int, role);
        // given a decorated shape on a page, selected (or focused for
        // annotation, or a sync source) and a stroke of other paint elsewhere
        Grid::setEdition(type == QLatin1String("schedule grid") ? &m_health : nullptr);
        Scene scene;
        // (both lock buttons under the selected shape)
        scene.canvas.setScaleLocked(true);
        scene.canvas.setRotationLocked(true);
        ShapePtr shape = make(type, &scene.canvas);
        QVERIFY(shape);
        scene.page->addShape(shape);
        if (type == QLatin1String("shrunk group")) {
            auto group = std::static_pointer_cast<Group>(shape);
            for (int i = 0; i < 3; ++i) {
                auto member = std::make_shared<Image>(picture(QSize(80, 60)), static_cast<QObject *>(&scene.canvas));
                member->setCenter(QPointF(100 + 150 * i, 650));
                member->setSize(QSizeF(80, 60));
                scene.page->addShape(member);
                group->addAcceptedShape(member);
            }
            group->scaleBy(0.3, group->boundingRect().center().x(), group->boundingRect().center().y());
            QVERIFY(group->slotRect(2).right() > group->boundingRect().right() + 200);
        }
        if (auto *video = qobject_cast<Video *>(shape.get())) {
            // Played once and paused: the volume and position bars show, and
            // the play button no longer changes under the test.
            video->playPause(true);
            QTRY_VERIFY2_WITH_TIMEOUT(video->player()->state() == Vlc::Playing,
                                      qPrintable(QStringLiteral("state %1").arg(video->player()->state())), HangLimit::kMs);
            video->player()->pause();
            QTRY_VERIFY2_WITH_TIMEOUT(video->player()->state() == Vlc::Paused,
                                      qPrintable(QStringLiteral("state %1").arg(video->player()->state())), HangLimit::kMs);
        }
        if (angle != 0)
            shape->setAngle(angle);
        if (role == Selected)
            scene.canvas.selectShape(shape, false);
        else if (role == Focused)
            scene.canvas.toggleAnnotationMode(shape);
        else
            QVERIFY(shape->isSyncSource());
        QCOMPARE(scene.page->focusedContainer() == shape, role == Focused);
        scene.canvas.redraw();
        InteractionOverlay *overlay = scene.canvas.overlay();
        QVERIFY(overlay);
        overlay->texture();
        const QSize size = overlay->texture().size();
        auto wholeRepaint = [&scene, size] {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            scene.canvas.paintInteractionLayer(&painter, image.rect());
            return image;
        };
        // (the decorations show somewhere at all)
        QImage first = wholeRepaint();
        QVERIFY(!first.isNull());
        int painted = 0;
        for (int y = 0; y < first.height(); y += 2) {
            for (int x = 0; x < first.width(); x += 2)
                painted += qAlpha(first.pixel(x, y)) > 0;
        }
        QVERIFY2(painted > 0, "nothing of the shape is on the live layer");

        // when it is dragged in steps, each updating the shape as a drag does
        const QList<QPointF> steps{{40, 10}, {35, 25}, {-20, 60}, {90, -30}, {5, 5}, {120, 140}};
        const int wholeBefore = overlay->wholeRepaints();
        int step = 0;
        for (const QPointF &delta : steps) {
            ++step;
            shape->moveBy(delta.x(), delta.y());
            if (role == Selected)
                scene.canvas.updateSelectionBounds();
            scene.canvas.updateShape(shape);

            // then the partly repainted pixmap equals a whole repaint, and
            // the shown area holds every painted pixel
            const QImage partial =
                overlay->texture().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage whole = wholeRepaint();
            QCOMPARE(partial.size(), whole.size());
            int differing = 0, outside = 0;
            QRect where;
            for (int y = 0; y < whole.height(); ++y) {
                const QRgb *a = reinterpret_cast<const QRgb *>(partial.constScanLine(y));
                const QRgb *b = reinterpret_cast<const QRgb *>(whole.constScanLine(y));
                for (int x = 0; x < whole.width(); ++x) {
                    if (a[x] != b[x]) {
                        ++differing;
                        where = where.united(QRect(x, y, 1, 1));
                    }
                    outside += qAlpha(a[x]) > 0 && !overlay->shownArea().contains(x, y);
                }
            }
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("step %1: %2 pixels differ in (%3, %4) %5 x %6")
                                                    .arg(step)
                                                    .arg(differing)
                                                    .arg(where.x())
                                                    .arg(where.y())
                                                    .arg(where.width())
                                                    .arg(where.height())));
            QVERIFY2(outside == 0, qPrintable(QStringLiteral("step %1: %2 pixels not shown").arg(step).arg(outside)));
        }
        // and the drag never fell back to repainting the whole overlay
        QCOMPARE(overlay->wholeRepaints(), wholeBefore);
        scene.canvas.deselectAll();
        scene.canvas.setPage(nullptr);
    }
};

QTEST_MAIN(TestDecoratedDrag)
#include "TestDecoratedDrag.moc"
