// Ink on screen at once: a lesson-window set-up (the QML scene under the
// canvas, in one top-level window on a real X server) drawn on with every
// live tool. Right after each motion event has been handled, before any
// other event runs, the window's pixels in the X server must show what the
// tool paints for that motion: nothing a finger draws waits for a frame of
// the scene. Runs with the software scene and (test_live_ink_on_screen_gl)
// with the OpenGL one.
#include "canvas/Canvas.h"
#include "canvas/Eraser.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Scribble.h"
#include "tests/HangLimit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>

namespace {

const QColor kPage(210, 214, 220);

// The lesson window's layers: the scene fills the window, the canvas lies
// over it and takes the input.
struct LessonWindow
{
    QWidget window;
    QuickWidget *quick = new QuickWidget(&window);
    Canvas *canvas = new Canvas(&window);
    Document document;

    LessonWindow()
    {
        window.resize(900, 700);
        quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick->setSource(QUrl(QStringLiteral("qrc:/Root.qml")));
        quick->setGeometry(window.rect());
        quick->stackUnder(canvas);
        canvas->setGeometry(window.rect());
        canvas->setDocument(&document);
        canvas->setQuickWidget(quick);
        turnToNewPage();
    }

    // A blank page of the page colour, shown.
    void turnToNewPage()
    {
        auto page = std::make_shared<Page>();
        page->setBackground(kPage);
        document.insertPage(document.pageCount(), page);
        canvas->setPage(page);
    }

    void mouse(QEvent::Type type, QPointF pos)
    {
        QMouseEvent e(type, pos, pos, canvas->mapToGlobal(pos.toPoint()), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        canvas->deliverEvent(&e);
    }

    // The pixels of an area of the canvas as the X server has them now. Only
    // that area is fetched: the whole window, at every motion, is megabytes
    // through the X connection and the image conversions.
    QImage onScreen(const QRect &area) const
    {
        const QPoint at = canvas->mapTo(&window, area.topLeft());
        return window.screen()
            ->grabWindow(window.winId(), at.x(), at.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

ShapePtr makeTool(const QString &kind, Canvas *canvas)
{
    if (kind.startsWith(QLatin1String("stroke"))) {
        auto stroke = std::make_shared<Scribble>(canvas);
        stroke->setLineStyle(kind.section(QLatin1Char(' '), 1).toInt());
        return stroke;
    }
    if (kind == QLatin1String("highlighter")) {
        auto stroke = std::make_shared<Scribble>(canvas);
        stroke->setLineColor(Qt::yellow);
        stroke->setLineAlpha(100);
        stroke->setHighlighter(true);
        return stroke;
    }
    if (kind == QLatin1String("line") || kind == QLatin1String("arrow"))
        return std::make_shared<Line>(kind == QLatin1String("arrow"), canvas);
    return std::make_shared<AutoShape>(0, canvas);
}

// Where the contacts of the test paint: the zigzag, with its ink's width
// and the areas the tools give for it (an arrow's reaches furthest) around.
const QRect kDrawn(60, 210, 520, 210);

// Whether a pixel on screen shows the page (any other is taken for ink).
bool isPage(const QColor &shown)
{
    return qMax(qMax(qAbs(shown.red() - kPage.red()), qAbs(shown.green() - kPage.green())),
                qAbs(shown.blue() - kPage.blue()))
        < 16;
}

// Whether an area on screen shows nothing but the page.
bool showsOnlyPage(const QImage &area)
{
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            if (!isPage(area.pixelColor(x, y)))
                return false;
        }
    }
    return !area.isNull();
}

} // namespace

class TestLiveInkOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void motionShowsBeforeAnyOtherEvent_data();
    void motionShowsBeforeAnyOtherEvent();

private:
    // One lesson window for every tool, each on a new page: a window brings
    // up OpenGL contexts of its own (its share context, the scene's and the
    // one that composes it), and bringing them up for each tool was most of
    // the test's time under the sanitizers and load.
    std::unique_ptr<LessonWindow> m_lesson;
    // Where a contact still down is (a tool's row that failed mid-stroke).
    std::optional<QPointF> m_contact;
};

void TestLiveInkOnScreen::initTestCase()
{
    m_lesson = std::make_unique<LessonWindow>();
    m_lesson->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_lesson->window, HangLimit::kMs));
}

void TestLiveInkOnScreen::cleanup()
{
    // The next tool starts with no contact down.
    if (m_contact)
        m_lesson->mouse(QEvent::MouseButtonRelease, *std::exchange(m_contact, std::nullopt));
}

void TestLiveInkOnScreen::cleanupTestCase()
{
    m_lesson.reset();
}

void TestLiveInkOnScreen::motionShowsBeforeAnyOtherEvent_data()
{
    QTest::addColumn<ToolMode>("toolMode");
    QTest::addColumn<QString>("tool");
    QTest::newRow("solid") << ToolMode::Draw << "stroke 0";
    QTest::newRow("calligraphic") << ToolMode::Draw << "stroke 1";
    QTest::newRow("marker") << ToolMode::Draw << "stroke 2";
    QTest::newRow("pencil") << ToolMode::Draw << "stroke 3";
    QTest::newRow("polyline") << ToolMode::Draw << "stroke 4";
    QTest::newRow("highlighter") << ToolMode::Draw << "highlighter";
    QTest::newRow("line") << ToolMode::Draw << "line";
    QTest::newRow("arrow") << ToolMode::Draw << "arrow";
    QTest::newRow("rectangle outline") << ToolMode::Draw << "rectangle";
    QTest::newRow("eraser trail") << ToolMode::Erase << "";
}

void TestLiveInkOnScreen::motionShowsBeforeAnyOtherEvent()
{
    QFETCH(ToolMode, toolMode);
    QFETCH(QString, tool);
    LessonWindow &lesson = *m_lesson;
    lesson.turnToNewPage();
    Canvas *canvas = lesson.canvas;
    canvas->setLineWidth(8);
    canvas->setLineColor(QColor(20, 40, 160));
    canvas->setFillAlpha(0);
    canvas->setToolMode(toolMode);
    canvas->setToolFactory([tool, canvas]() { return makeTool(tool, canvas); });
    // The new page shows first, in its colour, where the contact draws: no
    // ink of the tool before is left to be taken for this one's.
    QTRY_VERIFY(showsOnlyPage(lesson.onScreen(kDrawn)));

    // given a contact drawing across the page, on the test clock of the
    // events (a zigzag, so that every motion reaches new pixels)
    QPointF p(150, 300);
    lesson.mouse(QEvent::MouseButtonPress, p);
    m_contact = p;
    for (int i = 1; i <= 14; ++i) {
        p += QPointF(24, i % 2 ? 30 : -30);
        m_contact = p;

        // when a motion has been handled
        lesson.mouse(QEvent::MouseMove, p);

        // then every pixel the tool paints for it (its picture, where its
        // newest part goes) is on screen already (the area is the tool's
        // own answer: no event runs before the grab)
        const std::shared_ptr<Tool> live = canvas->toolsByContact().isEmpty()
            ? nullptr
            : canvas->toolsByContact().first();
        QVERIFY(live);
        const QRect newest = (live->paintsIncrementally() ? live->incrementalRect() : live->outerRect())
                                 .toAlignedRect()
                                 .intersected(canvas->rect());
        if (newest.isEmpty() && i < 3)
            continue; // (nor does a calligraphic nib, below, paint this early)
        QVERIFY2(!newest.isEmpty(), qPrintable(QStringLiteral("motion %1 paints nothing").arg(i)));
        // (within the area seen blank before the press)
        QVERIFY2(kDrawn.contains(newest),
                 qPrintable(QStringLiteral("motion %1 paints outside the area seen blank before").arg(i)));
        const QImage screen = lesson.onScreen(newest);
        QCOMPARE(screen.size(), newest.size());
        QImage picture(newest.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.translate(-newest.topLeft());
            live->paint(&painter);
        }
        int painted = 0;
        int missing = 0;
        for (int y = 0; y < newest.height(); ++y) {
            for (int x = 0; x < newest.width(); ++x) {
                if (qAlpha(picture.pixel(x, y)) < 96)
                    continue;
                ++painted;
                if (isPage(screen.pixelColor(x, y)))
                    ++missing;
            }
        }
        if (i < 3)
            continue; // (a calligraphic nib needs some motion before it inks)
        QVERIFY2(painted > 0, qPrintable(QStringLiteral("motion %1 paints nothing").arg(i)));
        QVERIFY2(missing * 50 <= painted,
                 qPrintable(QStringLiteral("motion %1: %2 of %3 painted pixels not on screen").arg(i).arg(missing).arg(painted)));
    }
    lesson.mouse(QEvent::MouseButtonRelease, p);
    m_contact.reset();
}

QTEST_MAIN(TestLiveInkOnScreen)
#include "TestLiveInkOnScreen.moc"
