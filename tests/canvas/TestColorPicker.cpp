// The colour picker over a real QML scene: the still picture it samples
// (the framebuffer over the background colour), the live colours it sends
// to the style popup and the one undo step they make.

#include "canvas/Canvas.h"
#include "canvas/ColorPicker.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/StylePopup.h"
#include "shapes/ink/Scribble.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The members are destroyed in reverse order, so the canvas goes before the document and the quick
// widget it was handed; keep it declared after both.
struct Scene
{
    // Widget, root object and canvas all get 400 x 300, so a point inside those bounds lies on the
    // scene and one beyond them does not. The page is set last, once document, QML view and
    // services are in place.
    Scene()
    {
        quick.setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick.resize(400, 300);
        quick.show();
        canvas.setDocument(&document);
        canvas.setQuickWidget(&quick);
        canvas.resize(400, 300);
        canvas.setServices(&LessonCanvasServices::instance());
        canvas.show();
        canvas.setPage(page);
    }

    /// Presses, moves over `points` and releases one picker.
    QList<QColor> pick(const QVector<QPointF> &points)
    {
        // The spy exists before the picker does, so a colour sent as early as the first point is
        // collected too.
        QSignalSpy picking(&canvas, &Canvas::colorPicking);
        auto picker = std::make_shared<ColorPicker>(&canvas);
        for (const QPointF &p : points)
            picker->addPoint(p, 0);
        // The picker is handed its own shared pointer, and the spy is read only after this call,
        // so colours sent on release count as well.
        picker->finish(picker);
        QList<QColor> colours;
        for (const QList<QVariant> &args : picking)
            colours << args.first().value<QColor>();
        return colours;
    }

    Document document;
    QuickWidget quick{QUrl(QStringLiteral("qrc:/Root.qml"))};
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
};

} // namespace

class TestColorPicker : public QObject
{
    Q_OBJECT

private slots:
    // runs first: the still picture is process-wide
    void withoutPictureNothingIsEmitted();
    // Qt Test runs the slots in declaration order. Each test from here on grabs its own picture,
    // so these do not depend on what an earlier one left behind.
    void picksTheBackground();
    void picksTheBackgroundPicture();
    void selectedStrokeTakesColoursLiveInOneUndoStep();
    void pointsOutsideThePictureAreIgnored();
    void enteringTheModeTwiceGrabsTwice();
};

void TestColorPicker::withoutPictureNothingIsEmitted()
{
    Scene scene;
    // Checks the precondition: colorPickImage() is static, and a grab by an earlier test in this
    // process would already have filled it.
    QVERIFY(Canvas::colorPickImage().isNull());
    // A second signal, apart from the colorPicking that pick() listens to; neither may be sent
    // without a picture.
    QSignalSpy picked(&scene.canvas, &Canvas::colorPicked);
    QVERIFY(scene.pick({QPointF(10, 10)}).isEmpty());
    QCOMPARE(picked.count(), 0);
}

void TestColorPicker::picksTheBackground()
{
    Scene scene;
    scene.page->setBackground(Qt::red);
    scene.canvas.grabColorPickImage();
    QCOMPARE(scene.pick({QPointF(200, 150)}), QList<QColor>{QColor(Qt::red)});

    // A transparent page shows the document's colour.
    scene.document.setBackground(Qt::blue);
    // Both backgrounds are changed before the second grab, because the picker reads the grabbed
    // picture and not the page.
    scene.page->setBackground(Qt::transparent);
    scene.canvas.grabColorPickImage();
    QCOMPARE(scene.pick({QPointF(20, 280)}), QList<QColor>{QColor(Qt::blue)});
}

void TestColorPicker::picksTheBackgroundPicture()
{
    Scene scene;
    // The picture is smaller than the canvas, and the point picked later, (100, 100), lies outside
    // 40 x 30. Finding its colour there shows that it is drawn beyond its own pixel size; a
    // missing picture would give the page's red.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    scene.page->setBackground(Qt::red);
    scene.page->setBackgroundImage(QPixmap::fromImage(picture));
    scene.canvas.createBackgroundItem();
    QVERIFY(scene.canvas.backgroundItem());
    scene.canvas.grabColorPickImage();
    const QList<QColor> colours = scene.pick({QPointF(100, 100)});
    QCOMPARE(colours.size(), 1);
    // rgb() compares the 8-bit channels and leaves alpha out.
    QCOMPARE(colours.first().rgb(), QColor(10, 200, 30).rgb());
}

void TestColorPicker::selectedStrokeTakesColoursLiveInOneUndoStep()
{
    // Given a selected black stroke and a page half red, half blue
    Scene scene;
    // qobject_cast gives null for another type, which the next check turns into a failure. The
    // pointer is declared after the scene, so the popup is deleted before the canvas.
    std::unique_ptr<StylePopup> popup(qobject_cast<StylePopup *>(scene.canvas.createStylePopup()));
    QVERIFY(popup);
    auto stroke = std::make_shared<Scribble>(&scene.canvas);
    stroke->addPoint(QPointF(300, 250), 4);
    stroke->addPoint(QPointF(350, 250), 4);
    stroke->finish(stroke);
    scene.page->addShape(stroke);
    scene.canvas.selectShape(stroke, false);
    scene.page->setBackground(Qt::red);
    scene.canvas.grabColorPickImage();
    // Created after the grab, so that only toggles sent while picking are counted: the single one
    // expected carries false.
    QSignalSpy mode(&scene.canvas, &Canvas::colorPickModeToggled);
    // Read after the stroke, selection and background are set up, so the one step expected below
    // belongs to the pick alone.
    const int history = scene.document.historySize();

    // when the picker passes over red, then a point outside, and ends on green
    QImage still = Canvas::colorPickImage();
    QVERIFY(!still.isNull());
    QCOMPARE(scene.pick({QPointF(10, 10), QPointF(5000, 10)}), QList<QColor>{QColor(Qt::red)});
    QCOMPARE(stroke->lineColorRgb(), QColor(Qt::red));
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.first().first().toBool(), false);

    // then the stroke keeps the last colour; one undo gives back black
    QCOMPARE(scene.document.historySize(), history + 1);
    // The pick went to the selected stroke; the canvas's own line colour is still black.
    QCOMPARE(scene.canvas.lineColor(), QColor(Qt::black));
    scene.document.undo();
    QCOMPARE(stroke->lineColorRgb(), QColor(Qt::black));
}

void TestColorPicker::pointsOutsideThePictureAreIgnored()
{
    Scene scene;
    scene.page->setBackground(Qt::red);
    scene.canvas.grabColorPickImage();
    QSignalSpy picked(&scene.canvas, &Canvas::colorPicked);
    // One point is left of the picture, the other below its 300 rows. Neither may send a colour,
    // change the line colour or leave an undo step.
    QVERIFY(scene.pick({QPointF(-5, 10), QPointF(10, 900)}).isEmpty());
    QCOMPARE(picked.count(), 0);
    QCOMPARE(scene.canvas.lineColor(), QColor(Qt::black));
    QCOMPARE(scene.document.historySize(), 0);
}

void TestColorPicker::enteringTheModeTwiceGrabsTwice()
{
    Scene scene;
    scene.page->setBackground(Qt::red);
    scene.canvas.grabColorPickImage();
    // Read straight from the picture without a picker, so a failure here points at the grab
    // itself.
    QCOMPARE(Canvas::colorPickImage().pixelColor(10, 10), QColor(Qt::red));
    scene.page->setBackground(Qt::yellow);
    scene.canvas.grabColorPickImage();
    QCOMPARE(Canvas::colorPickImage().pixelColor(10, 10), QColor(Qt::yellow));
}

QTEST_MAIN(TestColorPicker)
#include "TestColorPicker.moc"
