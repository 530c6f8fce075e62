// The canvas drawing style as the real style popup edits it: which target a
// change reaches (selection or canvas style) and that every popup edit,
// however long, is exactly one undo step.

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/StyleCommand.h"
#include "document/StyleState.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/StylePopup.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"
#include "ui/ColorSpectrum.h"

#include <QComboBox>
#include <QSlider>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A canvas wired up with services, document and page, plus the real popup that edits its style.
// The tests work the popup's controls or call the canvas's change methods, then read the result
// from the shapes, the canvas style and the document's history.
struct Scene
{
    Scene()
    {
        canvas.resize(800, 600);
        // Must come before createStylePopup(): the services supply the popup, and a canvas without
        // them returns none.
        canvas.setServices(&LessonCanvasServices::instance());
        canvas.setDocument(&document);
        canvas.setPage(page);
        popup.reset(qobject_cast<StylePopup *>(canvas.createStylePopup()));
    }

    std::shared_ptr<Scribble> stroke(double y, bool closed = false)
    {
        auto s = std::make_shared<Scribble>(&canvas);
        // Eleven points from x 100 to 300. An open stroke is a level line at y. A closed one
        // follows a parabola, at y in the middle and at y + 100 at both ends (100 * 100 / 100), so
        // that it encloses an area to fill.
        for (double x = 100; x <= 300; x += 20)
            s->addPoint(QPointF(x, y + (closed ? (x - 200) * (x - 200) / 100 : 0)), 6);
        s->finish(s);
        s->setClosed(closed);
        page->addShape(s);
        return s;
    }

    std::shared_ptr<Image> picture(QPointF centre)
    {
        QPixmap pixmap(40, 30);
        // A new QPixmap has undefined pixels until it is filled.
        pixmap.fill(Qt::green);
        auto image = std::make_shared<Image>(pixmap, &canvas);
        image->setCenter(centre);
        page->addShape(image);
        return image;
    }

    void select(const QList<ShapePtr> &shapes)
    {
        // Starts from an empty selection, so that each toggle below adds its shape.
        canvas.deselectAll();
        for (const ShapePtr &shape : shapes)
            canvas.toggleShapeSelection(shape);
    }

    // The order matters on destruction, which runs backwards: the popup goes before the canvas it
    // was made from, and the document outlives the canvas that was given its address.
    Document document;
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
    // Owned here, as the tests of a canvas without a document own theirs; createStylePopup() is
    // called once for each scene.
    std::unique_ptr<StylePopup> popup;
};

QColor rgbOf(const ShapePtr &shape)
{
    return shape->lineColorRgb();
}

using TargetScenario = std::function<void(Scene &)>;

} // namespace

Q_DECLARE_METATYPE(TargetScenario)

class TestCanvasStyle : public QObject
{
    Q_OBJECT

private slots:
    void styleTarget_data();
    void styleTarget();
    void thicknessDragIsOneUndoStep();
    void colourWheelDragOnSelectionIsOneStyleCommand();
    void pressAndReleaseWithoutMovingIsOneEmptyStep();
    void dashChoiceIsOneStep();
    void inputWhileLoadingValuesIsIgnored();
    void withoutDocumentNoStepIsMade();
};

// A change goes to the selected shapes if the selection can take it, and otherwise to the canvas
// style. The rows check both ends, because a change that reached the shapes and the canvas alike
// would be just as wrong as one that reached neither.
void TestCanvasStyle::styleTarget_data()
{
    QTest::addColumn<TargetScenario>("scenario");

    QTest::newRow("nothing selected: the canvas style") << TargetScenario([](Scene &s) {
        s.stroke(100);
        s.canvas.lineColorChanged(Qt::red);
        QCOMPARE(s.canvas.lineColor(), QColor(Qt::red));
        // The stroke is on the page but not selected, so it keeps its colour.
        QCOMPARE(rgbOf(s.page->shapes().first()), QColor(Qt::black));
    });
    QTest::newRow("two strokes: both") << TargetScenario([](Scene &s) {
        auto a = s.stroke(100), b = s.stroke(200);
        s.select({a, b});
        s.canvas.lineColorChanged(Qt::red);
        QCOMPARE(rgbOf(a), QColor(Qt::red));
        QCOMPARE(rgbOf(b), QColor(Qt::red));
        QCOMPARE(s.canvas.lineColor(), QColor(Qt::black));
    });
    QTest::newRow("pictures only: line colour to the canvas, fill opacity fades them") << TargetScenario([](Scene &s) {
        auto a = s.picture(QPointF(100, 100)), b = s.picture(QPointF(300, 100));
        s.select({a, b});
        s.canvas.lineColorChanged(Qt::red);
        QCOMPARE(s.canvas.lineColor(), QColor(Qt::red));
        QCOMPARE(rgbOf(a), QColor(Qt::black));
        // For pictures the fill opacity is the opacity of the whole image: the same selection that
        // passed the line colour on takes this value, and the canvas keeps its 255.
        s.canvas.fillOpacityChanged(128);
        QCOMPARE(a->alpha(), 128);
        QCOMPARE(b->alpha(), 128);
        QCOMPARE(s.canvas.fillAlpha(), 255);
    });
    QTest::newRow("picture holding strokes takes a line colour") << TargetScenario([](Scene &s) {
        auto image = s.picture(QPointF(200, 200));
        auto note = std::make_shared<Scribble>(&s.canvas);
        note->addPoint(QPointF(190, 200), 4);
        note->addPoint(QPointF(210, 200), 4);
        // The child stroke is what makes the picture a target for line colours. Only the picture
        // is selected, and the colour is passed down to the stroke.
        image->addChild(note, false);
        s.select({image});
        s.canvas.lineColorChanged(Qt::red);
        QCOMPARE(rgbOf(note), QColor(Qt::red));
        QCOMPARE(s.canvas.lineColor(), QColor(Qt::black));
    });
    QTest::newRow("a picture and a stroke both take it") << TargetScenario([](Scene &s) {
        auto image = s.picture(QPointF(200, 200));
        auto stroke = s.stroke(100);
        s.select({image, stroke});
        s.canvas.lineColorChanged(Qt::red);
        QCOMPARE(rgbOf(stroke), QColor(Qt::red));
        // This picture holds no strokes and would pass the colour on if selected alone. The stroke
        // beside it makes the selection a target, and then the picture takes the colour too.
        QCOMPARE(rgbOf(image), QColor(Qt::red));
        QCOMPARE(s.canvas.lineColor(), QColor(Qt::black));
    });
    QTest::newRow("closed stroke takes a fill colour, an open one passes it on") << TargetScenario([](Scene &s) {
        auto closed = s.stroke(100, true);
        auto open = s.stroke(300);
        s.select({closed});
        s.canvas.fillColorChanged(Qt::blue);
        QCOMPARE(closed->fillColor(), QColor(Qt::blue));
        QCOMPARE(s.canvas.fillColor(), QColor(Qt::white));
        // The canvas fill is still white here, so the yellow found below can only come from the
        // second change.
        s.select({open});
        s.canvas.fillColorChanged(Qt::yellow);
        QCOMPARE(s.canvas.fillColor(), QColor(Qt::yellow));
        QCOMPARE(open->fillColor(), QColor(Qt::white));
    });
}

void TestCanvasStyle::styleTarget()
{
    QFETCH(TargetScenario, scenario);
    Scene scene;
    // Many rows expect the canvas to be black still, which proves something only if it started
    // black.
    QCOMPARE(scene.canvas.lineColor(), QColor(Qt::black));
    scenario(scene);
}

void TestCanvasStyle::thicknessDragIsOneUndoStep()
{
    // Given nothing selected and the default width 10
    Scene scene;
    QSlider *slider = scene.popup->lineThicknessSlider();
    // With no shape to show, the slider has to stand at the canvas's width. The drag then starts
    // from 10, and setting 11 is a real change; QSlider reports nothing when the value stays the
    // same.
    scene.popup->hideShapeValues(nullptr);
    QCOMPARE(slider->value(), 10);
    const auto before = scene.canvas.captureStyle();

    // when the thickness slider is dragged to 12
    emit slider->sliderPressed();
    // Press and release bracket the edit, and the values between them belong to one step. Undo
    // therefore goes from 12 straight to 10, without stopping at 11.
    slider->setValue(11);
    slider->setValue(12);
    emit slider->sliderReleased();

    // then only the width changed, in one undo step
    QCOMPARE(scene.canvas.lineWidth(), 12.0);
    const auto after = scene.canvas.captureStyle();
    QCOMPARE(after->lineColor, before->lineColor);
    QCOMPARE(after->fillColor, before->fillColor);
    QCOMPARE(after->dashStyle, before->dashStyle);
    QCOMPARE(scene.document.historySize(), 1);
    scene.document.undo();
    QCOMPARE(scene.canvas.lineWidth(), 10.0);
}

void TestCanvasStyle::colourWheelDragOnSelectionIsOneStyleCommand()
{
    Scene scene;
    auto a = scene.stroke(100), b = scene.stroke(200);
    // The strokes differ before the drag, so undo must restore each one's own colour; a single
    // remembered colour would fail for one of them.
    b->setLineColor(Qt::green);
    scene.select({a, b});
    ColorSpectrum *wheel = scene.popup->lineColorWheel();

    emit wheel->pressed();
    // Only the last colour may remain, and the two before it must leave no steps of their own.
    for (QColor colour : {QColor(Qt::red), QColor(Qt::cyan), QColor(Qt::magenta)})
        wheel->setColor(colour);
    emit wheel->released();

    QCOMPARE(rgbOf(a), QColor(Qt::magenta));
    QCOMPARE(rgbOf(b), QColor(Qt::magenta));
    QCOMPARE(scene.canvas.lineColor(), QColor(Qt::black));
    QCOMPARE(scene.document.historySize(), 1);
    // The type is checked too: a drag over several shapes is recorded as a single StyleCommand.
    QVERIFY(std::dynamic_pointer_cast<StyleCommand>(scene.document.lastCommand()));
    // The release has to end the change, or the next edit would still count as part of this drag.
    QVERIFY(!scene.canvas.isChangingStyle());

    scene.document.undo();
    QCOMPARE(rgbOf(a), QColor(Qt::black));
    QCOMPARE(rgbOf(b), QColor(Qt::green));
    QCOMPARE(scene.canvas.lineColor(), QColor(Qt::black));
}

void TestCanvasStyle::pressAndReleaseWithoutMovingIsOneEmptyStep()
{
    Scene scene;
    auto a = scene.stroke(100);
    scene.select({a});
    QSlider *slider = scene.popup->lineOpacitySlider();
    emit slider->sliderPressed();
    emit slider->sliderReleased();
    // The step comes from the press and release pair, not from a changed value. Undoing it must
    // leave the opacities as they were.
    QCOMPARE(scene.document.historySize(), 1);
    scene.document.undo();
    QCOMPARE(a->lineAlpha(), 255);
    QCOMPARE(scene.canvas.lineAlpha(), 255);
}

void TestCanvasStyle::dashChoiceIsOneStep()
{
    Scene scene;
    // On the canvas style alone
    QComboBox *dashes = scene.popup->dashStyles();
    // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the test
    // emits it itself. The index is one less than the pen style: 2 gives Qt::DotLine, which is 3.
    // There is no press or release here, and the choice alone makes the step.
    emit dashes->activated(2);
    QCOMPARE(scene.canvas.dashStyle(), int(Qt::DotLine));
    QCOMPARE(scene.document.historySize(), 1);
    scene.document.undo();
    QCOMPARE(scene.canvas.dashStyle(), int(Qt::SolidLine));

    // and on a selected stroke
    auto a = scene.stroke(100);
    scene.select({a});
    emit dashes->activated(1);
    QCOMPARE(a->dashStyle(), int(Qt::DashLine));
    QCOMPARE(scene.canvas.dashStyle(), int(Qt::SolidLine));
    scene.document.undo();
    QCOMPARE(a->dashStyle(), int(Qt::SolidLine));
}

void TestCanvasStyle::inputWhileLoadingValuesIsIgnored()
{
    Scene scene;
    // Showing a selected shape's values moves the popup's controls; the
    // canvas style does not follow.
    auto a = scene.stroke(100);
    a->setLineColor(Qt::red);
    a->setLineWidth(25);
    // Selecting the shape makes the popup load its values: the slider moves to 25 and the wheel to
    // red, while the canvas keeps 10 and black.
    scene.canvas.selectShape(a, false);
    QCOMPARE(scene.popup->lineThicknessSlider()->value(), 25);
    QCOMPARE(scene.popup->lineColorWheel()->color(), QColor(Qt::red));
    QCOMPARE(scene.canvas.lineWidth(), 10.0);
    QCOMPARE(scene.canvas.lineColor(), QColor(Qt::black));
    QVERIFY(!StylePopup::isLoadingValues());

    // The flag is static, so it holds for every canvas and popup in the process. It has to be
    // switched off again below, or later edits would be ignored as well.
    Canvas::setStyleLoading(true);
    QVERIFY(StylePopup::isLoadingValues());
    // With nothing selected the two changes would go to the canvas style, which is where the
    // checks look.
    scene.canvas.deselectAll();
    scene.canvas.lineSizeChanged(3);
    scene.canvas.lineDashChanged(Qt::DotLine);
    Canvas::setStyleLoading(false);
    QCOMPARE(scene.canvas.lineWidth(), 10.0);
    // 1 is Qt::SolidLine, the style the canvas started with.
    QCOMPARE(scene.canvas.dashStyle(), 1);
    QCOMPARE(scene.document.historySize(), 0);
}

// The change itself must work without a history to record it: the value reaches the canvas style,
// and the release still ends the change.
void TestCanvasStyle::withoutDocumentNoStepIsMade()
{
    Canvas canvas;
    canvas.setServices(&LessonCanvasServices::instance());
    std::unique_ptr<StylePopup> popup(qobject_cast<StylePopup *>(canvas.createStylePopup()));
    QVERIFY(popup);
    QSlider *slider = popup->fillOpacitySlider();
    emit slider->sliderPressed();
    slider->setValue(40);
    emit slider->sliderReleased();
    QCOMPARE(canvas.fillAlpha(), 40);
    QVERIFY(!canvas.isChangingStyle());
}

QTEST_MAIN(TestCanvasStyle)
#include "TestCanvasStyle.moc"
