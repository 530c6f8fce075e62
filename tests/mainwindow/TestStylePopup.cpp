// The style panel wired to a real canvas: loading a shape's values changes
// nothing, the dash and pick controls, and the pinned colours that every
// panel shares row for row.

#include "app/Clock.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/LessonCanvasServices.h"
#include "mainwindow/PinnedColors.h"
#include "mainwindow/StylePopup.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"
#include "ui/ColorSpectrum.h"
#include "ui/TapAndHoldListener.h"
#include "ui/ToggleButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListView>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {

struct Scene
{
    Scene()
    {
        canvas.resize(800, 600);
        canvas.setServices(&LessonCanvasServices::instance());
        canvas.setDocument(&document);
        canvas.setPage(page);
        popup.reset(qobject_cast<StylePopup *>(canvas.createStylePopup()));
    }

    std::shared_ptr<Scribble> stroke()
    {
        auto s = std::make_shared<Scribble>(&canvas);
        for (double x = 100; x <= 300; x += 20)
            s->addPoint(QPointF(x, 100), 6);
        s->finish(s);
        page->addShape(s);
        return s;
    }

    Document document;
    Canvas canvas;
    PagePtr page = std::make_shared<Page>();
    std::unique_ptr<StylePopup> popup;
};

QList<QColor> modelColors(const StylePopup &popup)
{
    QList<QColor> colors;
    const QStandardItemModel *model = popup.pinnedModel();
    for (int row = 0; row < model->rowCount(); ++row)
        colors << model->index(row, 0).data(Qt::BackgroundRole).value<QColor>();
    return colors;
}

QColor shade(int i)
{
    return QColor(10 * i, 100, 200);
}

/// Holds the mouse still on the swatch column at `pos` for 500 ms.
void holdAt(StylePopup &popup, QPoint pos)
{
    ManualClock clock;
    QWidget *viewport = popup.pinnedColorList()->viewport();
    auto *listener = viewport->findChild<TapAndHoldListener *>();
    QVERIFY(listener);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    clock.advance(500);
    listener->tick();
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

QPoint swatchCentre(const StylePopup &popup, int row)
{
    return popup.pinnedColorList()->visualRect(popup.pinnedModel()->index(row, 0)).center();
}

} // namespace

class TestStylePopup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<Qt::PenStyle>(); }
    void init();
    void formMatchesTheLayout();
    void selectingAShapeLoadsItsValuesAndChangesNothing();
    void shownLineWidth_data();
    void shownLineWidth();
    void negativeAlphaKeepsTheFillOpacitySlider();
    void dashRowEmitsItsPenStyle_data();
    void dashRowEmitsItsPenStyle();
    void pickButtonsMoveTogetherAndReportOnce();
    void onFillPickedAndPinnedColoursGoToTheFillWheel();
    void pinningKeepsTheTenNewest_data();
    void pinningKeepsTheTenNewest();
    void holdOnASwatchUnpinsIt();
    void holdOnEmptySpaceDoesNothing();
    void twoPanelsShowTheSameList();
};

void TestStylePopup::init()
{
    pinnedColors().clear();
}

void TestStylePopup::formMatchesTheLayout()
{
    Scene scene;
    StylePopup &popup = *scene.popup;
    QCOMPARE(popup.objectName(), QStringLiteral("StylePopup"));
    QCOMPARE(popup.pages()->currentIndex(), 0);
    QCOMPARE(popup.lineThicknessSlider()->minimum(), 1);
    QCOMPARE(popup.lineThicknessSlider()->maximum(), 30);
    QCOMPARE(popup.lineOpacitySlider()->maximum(), 255);
    QCOMPARE(popup.dashStyles()->count(), StylePopup::kDashStyleCount);
    QCOMPARE(popup.dashStyles()->iconSize(), QSize(100, 20));
    QCOMPARE(popup.lineColorWheel()->color(), QColor(Qt::black));
    QCOMPARE(popup.fillColorWheel()->color(), QColor(Qt::white));
    QCOMPARE(popup.lineFillSwitch()->offLabel(), QStringLiteral("LINE"));
    QCOMPARE(popup.lineFillSwitch()->onLabel(), QStringLiteral("FILL"));
    QVERIFY(popup.linePickButton()->isCheckable());
    QVERIFY(popup.fillPickButton()->isCheckable());
    QCOMPARE(popup.pinnedColorList()->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(popup.pinnedColorList()->flow(), QListView::TopToBottom);

    // The switch turns the pages.
    popup.lineFillSwitch()->setChecked(true);
    QCOMPARE(popup.pages()->currentIndex(), 1);
    popup.lineFillSwitch()->setChecked(false);
    QCOMPARE(popup.pages()->currentIndex(), 0);
}

void TestStylePopup::selectingAShapeLoadsItsValuesAndChangesNothing()
{
    // Given a red, half-transparent, dotted stroke of width 7
    Scene scene;
    auto stroke = scene.stroke();
    stroke->setLineColor(QColor(255, 0, 0));
    stroke->setLineAlpha(128);
    stroke->setLineWidth(7);
    stroke->setDashStyle(int(Qt::DotLine));
    stroke->setFillColor(Qt::green);
    QSignalSpy dashes(scene.popup.get(), &StylePopup::dashStyleSelected);

    // when it is selected
    scene.canvas.selectShape(stroke, false);

    // then the controls show it
    QCOMPARE(scene.popup->lineColorWheel()->color(), QColor(255, 0, 0));
    QCOMPARE(scene.popup->lineOpacitySlider()->value(), 128);
    QCOMPARE(scene.popup->lineThicknessSlider()->value(), 7);
    QCOMPARE(scene.popup->dashStyles()->currentIndex(), 2);
    QCOMPARE(scene.popup->fillColorWheel()->color(), QColor(Qt::green));
    // and neither the shape, the drawing style nor the history moved
    QCOMPARE(stroke->lineColorRgb(), QColor(255, 0, 0));
    QCOMPARE(stroke->lineAlpha(), 128);
    QCOMPARE(stroke->lineWidth(), 7.0);
    QCOMPARE(stroke->dashStyle(), int(Qt::DotLine));
    QCOMPARE(scene.canvas.lineWidth(), 10.0);
    QCOMPARE(scene.canvas.lineColor(), QColor(Qt::black));
    QCOMPARE(scene.document.historySize(), 0);
    QCOMPARE(dashes.count(), 0);
    QVERIFY(!StylePopup::isLoadingValues());

    // Deselecting shows the drawing style again.
    scene.canvas.deselectAll();
    QCOMPARE(scene.popup->lineThicknessSlider()->value(), 10);
    QCOMPARE(scene.popup->lineColorWheel()->color(), QColor(Qt::black));
    QCOMPARE(scene.document.historySize(), 0);
}

void TestStylePopup::shownLineWidth_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("shown");
    QTest::newRow("2.9 truncates to 2") << 2.9 << 2;
    QTest::newRow("30 stays") << 30.0 << 30;
    QTest::newRow("above 30 shows 30") << 45.5 << 30;
    QTest::newRow("below 1 shows 1") << 0.5 << 1;
}

void TestStylePopup::shownLineWidth()
{
    QFETCH(double, width);
    QFETCH(int, shown);
    Scene scene;
    auto stroke = scene.stroke();
    stroke->setLineWidth(width);
    scene.popup->showShapeValues(stroke);
    QCOMPARE(scene.popup->lineThicknessSlider()->value(), shown);
    QCOMPARE(stroke->lineWidth(), width);
}

void TestStylePopup::negativeAlphaKeepsTheFillOpacitySlider()
{
    Scene scene;
    QPixmap pixmap(40, 30);
    pixmap.fill(Qt::green);
    auto image = std::make_shared<Image>(pixmap, &scene.canvas);
    scene.page->addShape(image);
    scene.popup->fillOpacitySlider()->setValue(77);
    image->setAlpha(-1);
    scene.popup->showShapeValues(image);
    QCOMPARE(scene.popup->fillOpacitySlider()->value(), 77);
    image->setAlpha(30);
    scene.popup->showShapeValues(image);
    QCOMPARE(scene.popup->fillOpacitySlider()->value(), 30);
}

void TestStylePopup::dashRowEmitsItsPenStyle_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("style");
    QTest::newRow("solid") << 0 << int(Qt::SolidLine);
    QTest::newRow("dash") << 1 << int(Qt::DashLine);
    QTest::newRow("dot, the third entry") << 2 << int(Qt::DotLine);
    QTest::newRow("dash dot") << 3 << int(Qt::DashDotLine);
    QTest::newRow("dash dot dot") << 4 << int(Qt::DashDotDotLine);
}

void TestStylePopup::dashRowEmitsItsPenStyle()
{
    QFETCH(int, row);
    QFETCH(int, style);
    Scene scene;
    QSignalSpy spy(scene.popup.get(), &StylePopup::dashStyleSelected);
    emit scene.popup->dashStyles()->activated(row);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(spy.first().first().value<Qt::PenStyle>()), style);
    QCOMPARE(scene.canvas.dashStyle(), style);
}

void TestStylePopup::pickButtonsMoveTogetherAndReportOnce()
{
    Scene scene;
    QSignalSpy mode(scene.popup.get(), &StylePopup::colorPickModeToggled);
    QSignalSpy canvasMode(&scene.canvas, &Canvas::colorPickModeToggled);

    scene.popup->linePickButton()->click();
    QVERIFY(scene.popup->linePickButton()->isChecked());
    QVERIFY(scene.popup->fillPickButton()->isChecked());
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.takeFirst().first().toBool(), true);
    QCOMPARE(canvasMode.count(), 1);

    emit scene.canvas.colorPicked(QColor(Qt::darkCyan));
    QVERIFY(!scene.popup->linePickButton()->isChecked());
    QVERIFY(!scene.popup->fillPickButton()->isChecked());
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.takeFirst().first().toBool(), false);
    QCOMPARE(pinnedColors(), QList<QColor>{QColor(Qt::darkCyan)});
}

void TestStylePopup::onFillPickedAndPinnedColoursGoToTheFillWheel()
{
    pinnedColors() << QColor(Qt::magenta);
    Scene scene;
    scene.popup->lineFillSwitch()->setChecked(true);

    emit scene.canvas.colorPicking(QColor(Qt::yellow));
    QCOMPARE(scene.popup->fillColorWheel()->color(), QColor(Qt::yellow));
    QCOMPARE(scene.popup->lineColorWheel()->color(), QColor(Qt::black));
    QCOMPARE(scene.canvas.fillColor(), QColor(Qt::yellow));

    QListView *view = scene.popup->pinnedColorList();
    emit view->clicked(scene.popup->pinnedModel()->index(0, 0));
    QCOMPARE(scene.popup->fillColorWheel()->color(), QColor(Qt::magenta));
    QCOMPARE(scene.popup->lineColorWheel()->color(), QColor(Qt::black));
    QCOMPARE(scene.canvas.lineColor(), QColor(Qt::black));

    // A row whose colour cannot be read changes nothing.
    scene.popup->pinnedModel()->setData(scene.popup->pinnedModel()->index(0, 0), QVariant(), Qt::BackgroundRole);
    emit view->clicked(scene.popup->pinnedModel()->index(0, 0));
    QCOMPARE(scene.popup->fillColorWheel()->color(), QColor(Qt::magenta));
    QCOMPARE(scene.canvas.fillColor(), QColor(Qt::magenta));
    scene.popup->pinnedModel()->setData(scene.popup->pinnedModel()->index(0, 0), QColor(Qt::magenta),
                                        Qt::BackgroundRole);

    // On LINE the same click reaches the line wheel.
    scene.popup->lineFillSwitch()->setChecked(false);
    emit view->clicked(scene.popup->pinnedModel()->index(0, 0));
    QCOMPARE(scene.popup->lineColorWheel()->color(), QColor(Qt::magenta));
}

void TestStylePopup::pinningKeepsTheTenNewest_data()
{
    QTest::addColumn<bool>("byPicker");
    QTest::newRow("pin button") << false;
    QTest::newRow("colour picker (once grew without bound)") << true;
}

void TestStylePopup::pinningKeepsTheTenNewest()
{
    QFETCH(bool, byPicker);
    Scene scene;
    for (int i = 0; i < 13; ++i) {
        if (byPicker) {
            emit scene.canvas.colorPicked(shade(i));
        } else {
            scene.popup->lineColorWheel()->assignColor(shade(i));
            scene.popup->pinButton()->click();
        }
    }
    QList<QColor> expected;
    for (int i = 3; i < 13; ++i)
        expected << shade(i);
    QCOMPARE(pinnedColors(), expected);
    QCOMPARE(modelColors(*scene.popup), expected);

    // After the picker has filled the list, the pin button still drops.
    scene.popup->lineColorWheel()->assignColor(Qt::red);
    scene.popup->pinButton()->click();
    QCOMPARE(pinnedColors().size(), PinnedColors::maxColors);
    QCOMPARE(pinnedColors().last(), QColor(Qt::red));
    QCOMPARE(pinnedColors().first(), shade(4));
}

void TestStylePopup::holdOnASwatchUnpinsIt()
{
    pinnedColors() << QColor(Qt::red) << QColor(Qt::green) << QColor(Qt::blue);
    Scene scene;
    scene.popup->resize(630, 395);
    scene.popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(scene.popup.get()));
    holdAt(*scene.popup, swatchCentre(*scene.popup, 1));
    const QList<QColor> expected{QColor(Qt::red), QColor(Qt::blue)};
    QCOMPARE(pinnedColors(), expected);
    QCOMPARE(modelColors(*scene.popup), expected);
}

void TestStylePopup::holdOnEmptySpaceDoesNothing()
{
    pinnedColors() << QColor(Qt::red);
    Scene scene;
    scene.popup->resize(630, 395);
    scene.popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(scene.popup.get()));
    const QRect viewport = scene.popup->pinnedColorList()->viewport()->rect();
    const QPoint below(viewport.width() / 2, viewport.bottom() - 2);
    QVERIFY(!scene.popup->pinnedColorList()->indexAt(below).isValid());
    holdAt(*scene.popup, below);
    QCOMPARE(pinnedColors(), QList<QColor>{QColor(Qt::red)});
    QCOMPARE(scene.popup->pinnedModel()->rowCount(), 1);
}

void TestStylePopup::twoPanelsShowTheSameList()
{
    // Given the lesson panel and a panel made later (as the desktop's is)
    pinnedColors() << QColor(Qt::red) << QColor(Qt::green);
    Scene lesson;
    Scene desktop;
    lesson.popup->resize(630, 395);
    lesson.popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(lesson.popup.get()));

    // when the later one pins a colour, the older one shows it at once
    desktop.popup->lineColorWheel()->assignColor(Qt::blue);
    desktop.popup->pinButton()->click();
    QList<QColor> expected{QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)};
    QCOMPARE(modelColors(*lesson.popup), expected);

    // when the later one removes the first colour, the older one loses it
    desktop.popup->resize(630, 395);
    desktop.popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(desktop.popup.get()));
    holdAt(*desktop.popup, swatchCentre(*desktop.popup, 0));
    expected = {QColor(Qt::green), QColor(Qt::blue)};
    QCOMPARE(modelColors(*lesson.popup), expected);

    // and a hold on the older panel's blue swatch removes blue, nothing else
    holdAt(*lesson.popup, swatchCentre(*lesson.popup, 1));
    expected = {QColor(Qt::green)};
    QCOMPARE(pinnedColors(), expected);
    QCOMPARE(modelColors(*lesson.popup), expected);
    QCOMPARE(modelColors(*desktop.popup), expected);
}

QTEST_MAIN(TestStylePopup)
#include "TestStylePopup.moc"
