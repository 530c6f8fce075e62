// The colour spectrum's picture and picking, and the text colour popup.
#include "app/Clock.h"
#include "ui/ColorSpectrum.h"
#include "ui/TextColorPopup.h"
#include "ui/TouchTimestamp.h"

#include <QImage>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTouchEvent>

namespace {

// Checks the colour spectrum at three levels: the pixels of its rendered picture, the signals and
// colour that picking by call, touch or mouse produces, and the popup that wraps it with a list of
// highlight colours. Most widget tests use 200 x 108 pixels, which gives 4 white rows, 100
// spectrum rows and 4 black rows, with a 20 x 20 swatch of the current colour painted in the
// bottom right corner. Signal spies count the emissions, and picked colours are compared with the
// widget's own picture. The touch time is shared global state, so it is reset before each test.
QTouchEvent::TouchPoint touchPoint(Qt::TouchPointState state, QPointF pos)
{
    QTouchEvent::TouchPoint point(0);
    point.setState(state);
    point.setPos(pos);
    point.setScreenPos(pos);
    return point;
}

// Renders the widget as painted, swatch included, whereas spectrumImage() holds the bare picture.
// The image starts transparent, so a pixel nobody painted differs from opaque black by its alpha.
QImage grab(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

} // namespace

class TestColorSpectrum : public QObject
{
    Q_OBJECT

private slots:
    // Touches of one test must not make the next test's mouse look like their echo.
    void init() { lastTouchTimestamp = 0; }
    void spectrumPixels_data();
    void spectrumPixels();
    void pickEmitsOnlyOnChange();
    void pickOutsideOrInSwatch();
    void touchDragPicksWithoutPressRelease();
    void mouseDragEmitsPressAndReleaseOnce();
    void swatchShowsColorBlackBeforeAny();
    void popupForwardsTextColor();
    void highlightSwatches_data();
    void highlightSwatches();
    void transparentSwatchIsCrossedBox();

private:
    QTouchDevice *m_device = QTest::createTouchDevice();
};

// Across the width the hue is x / 200, and down the 100 spectrum rows the lightness is 1 - (y - 4)
// / 100. The expected saturation is 0.5 + lightness / 2, so it falls towards the bottom. The
// points sit on both sides of the band edges, where an offset by one row would show.
void TestColorSpectrum::spectrumPixels_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");

    const QImage image = ColorSpectrum::renderSpectrum(QSize(200, 108));
    QTest::newRow("white band top") << QPoint(100, 0) << QColor(Qt::white);
    QTest::newRow("white band last row") << QPoint(150, 3) << QColor(Qt::white);
    QTest::newRow("first spectrum row is white") << QPoint(70, 4) << QColor(Qt::white);
    // Row 54 is 50 rows into the spectrum: lightness 1 - 50 / 100 = 0.5 and saturation 0.5 + 0.5 /
    // 2 = 0.75.
    QTest::newRow("medium red at mid height")
        << QPoint(0, 54) << QColor::fromHslF(0.0, 0.75, 0.5);
    // x = 100 of 200 gives hue 0.5, with the same row and so the same lightness as the red above.
    QTest::newRow("hue runs left to right")
        << QPoint(100, 54) << QColor::fromHslF(0.5, 0.75, 0.5);
    // Row 103 is 99 rows into the spectrum, which leaves a lightness of 0.01; true black begins
    // only in the band below.
    QTest::newRow("last spectrum row is near black")
        << QPoint(0, 103) << QColor::fromHslF(0.0, float(0.5 + 0.01 / 2.0), 0.01f);
    QTest::newRow("black band first row") << QPoint(10, 104) << QColor(Qt::black);
    QTest::newRow("black band bottom") << QPoint(199, 107) << QColor(Qt::black);
}

void TestColorSpectrum::spectrumPixels()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);

    const QImage image = ColorSpectrum::renderSpectrum(QSize(200, 108));
    QCOMPARE(image.size(), QSize(200, 108));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    const QColor actual = image.pixelColor(point);
    // One step per channel is allowed for rounding between HSL and 8-bit RGB.
    QVERIFY2(qAbs(actual.red() - expected.red()) <= 1 && qAbs(actual.green() - expected.green()) <= 1
                 && qAbs(actual.blue() - expected.blue()) <= 1,
             qPrintable(actual.name() + QStringLiteral(" != ") + expected.name()));
}

void TestColorSpectrum::pickEmitsOnlyOnChange()
{
    ColorSpectrum spectrum(nullptr);
    spectrum.resize(200, 108);
    spectrum.show();
    QVERIFY(spectrum.spectrumImage());
    QCOMPARE(spectrum.spectrumImage()->size(), QSize(200, 108));
    QSignalSpy changed(&spectrum, &ColorSpectrum::colorChanged);

    spectrum.pick(QPoint(0, 54));
    // The second pick finds the same colour already set and must stay silent, so the count below
    // is 1.
    spectrum.pick(QPoint(0, 54));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(spectrum.color().rgb(), spectrum.spectrumImage()->pixel(0, 54));
    QCOMPARE(changed.at(0).at(0).value<QColor>(), spectrum.color());

    // Picking black while no colour was set still gives a real colour.
    ColorSpectrum fresh(nullptr);
    fresh.resize(200, 108);
    fresh.show();
    QSignalSpy freshChanged(&fresh, &ColorSpectrum::colorChanged);
    fresh.pick(QPoint(10, 106));
    // An invalid QColor also reports black from rgb(), so a comparison of RGB values alone would
    // see no change here and emit nothing.
    QCOMPARE(freshChanged.count(), 1);
    QVERIFY(fresh.color().isValid());
    QCOMPARE(fresh.color(), QColor(Qt::black));

    // A new size gives a new picture of that size.
    spectrum.resize(120, 60);
    QCOMPARE(spectrum.spectrumImage()->size(), QSize(120, 60));
}

void TestColorSpectrum::pickOutsideOrInSwatch()
{
    ColorSpectrum spectrum(nullptr);
    spectrum.resize(200, 108);
    spectrum.show();
    QSignalSpy changed(&spectrum, &ColorSpectrum::colorChanged);
    // Valid points run from (0, 0) to (199, 107). These three lie one pixel beyond the left, right
    // and bottom edges, and must neither emit nor set a colour.
    spectrum.pick(QPoint(-1, 50));
    spectrum.pick(QPoint(200, 50));
    spectrum.pick(QPoint(50, 108));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!spectrum.color().isValid());

    // The swatch is painted over the picture, not part of it.
    spectrum.setColor(Qt::green);
    // (195, 90) lies under the green swatch, yet the pick must return the dark spectrum colour
    // beneath it.
    spectrum.pick(QPoint(195, 90));
    QCOMPARE(spectrum.color().rgb(), spectrum.spectrumImage()->pixel(195, 90));
    QVERIFY(spectrum.color() != QColor(Qt::green));
}

// A touch drag changes the colour without emitting pressed() or released(), unlike a mouse drag,
// so code that listens to those two signals hears nothing from a finger.
void TestColorSpectrum::touchDragPicksWithoutPressRelease()
{
    ManualClock clock;
    ColorSpectrum spectrum(nullptr);
    spectrum.resize(200, 108);
    spectrum.show();
    QSignalSpy changed(&spectrum, &ColorSpectrum::colorChanged);
    QSignalSpy pressed(&spectrum, &ColorSpectrum::pressed);
    QSignalSpy released(&spectrum, &ColorSpectrum::released);

    const QList<QPair<QEvent::Type, Qt::TouchPointState>> steps = {
        {QEvent::TouchBegin, Qt::TouchPointPressed},
        {QEvent::TouchUpdate, Qt::TouchPointMoved},
        {QEvent::TouchUpdate, Qt::TouchPointMoved},
        {QEvent::TouchEnd, Qt::TouchPointReleased}};
    // The release repeats the last move's position, so four events bring only three colour
    // changes.
    const QList<QPoint> positions = {{10, 50}, {60, 50}, {110, 50}, {110, 50}};
    for (int i = 0; i < steps.size(); ++i) {
        QTouchEvent touch(steps[i].first, m_device, Qt::NoModifier, steps[i].second,
                          {touchPoint(steps[i].second, positions[i])});
        // The spectrum must report each touch event as handled.
        QVERIFY(QCoreApplication::sendEvent(&spectrum, &touch));
    }
    QCOMPARE(changed.count(), 3);
    QCOMPARE(spectrum.color().rgb(), spectrum.spectrumImage()->pixel(110, 50));
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(released.count(), 0);
    // The touch is stamped with the clock's time, and the echo check below depends on that stamp
    // being fresh.
    QCOMPARE(lastTouchTimestamp, clock.now());

    // The mouse move echoing that touch is dropped.
    QMouseEvent echo(QEvent::MouseMove, QPointF(180, 30), QPointF(180, 30), QPointF(180, 30),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier, Qt::MouseEventNotSynthesized);
    // The echo is marked as not synthesized, so its source cannot give it away. It points at a
    // different colour with the left button held, so handling it would raise the count to 4.
    QCoreApplication::sendEvent(&spectrum, &echo);
    QCOMPARE(changed.count(), 3);
}

void TestColorSpectrum::mouseDragEmitsPressAndReleaseOnce()
{
    ColorSpectrum spectrum(nullptr);
    spectrum.resize(200, 108);
    spectrum.show();
    QVERIFY(QTest::qWaitForWindowExposed(&spectrum));
    QSignalSpy changed(&spectrum, &ColorSpectrum::colorChanged);
    QSignalSpy pressed(&spectrum, &ColorSpectrum::pressed);
    QSignalSpy released(&spectrum, &ColorSpectrum::released);

    QTest::mousePress(&spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
    for (const QPoint pos : {QPoint(80, 40), QPoint(140, 40)}) {
        // Built by hand so that the move carries the held left button, as in a real drag.
        QMouseEvent move(QEvent::MouseMove, pos, spectrum.mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&spectrum, &move);
    }
    QTest::mouseRelease(&spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(140, 40));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(released.count(), 1);
    // The press at x = 20 and the moves to 80 and 140 each pick a new colour; the release at 140
    // adds none.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(spectrum.color().rgb(), spectrum.spectrumImage()->pixel(140, 40));
}

void TestColorSpectrum::swatchShowsColorBlackBeforeAny()
{
    ColorSpectrum spectrum(nullptr);
    spectrum.resize(200, 108);
    spectrum.show();
    QImage image = grab(&spectrum);
    // The picture itself is not black here, since row 95 still has lightness 0.09, so the black
    // comes from the swatch.
    QCOMPARE(image.pixelColor(190, 95), QColor(Qt::black));
    // Left of the swatch the spectrum shows through.
    QCOMPARE(image.pixelColor(170, 95).rgb(), spectrum.spectrumImage()->pixel(170, 95));

    QSignalSpy changed(&spectrum, &ColorSpectrum::colorChanged);
    spectrum.setColor(QColor(10, 200, 30));
    QCOMPARE(changed.count(), 1);
    image = grab(&spectrum);
    // The swatch covers x 180 to 199 and y 88 to 107. Both opposite corners are checked, and then
    // the pixel just left of the first one, which must still belong to the spectrum.
    QCOMPARE(image.pixelColor(180, 88), QColor(10, 200, 30));
    QCOMPARE(image.pixelColor(199, 107), QColor(10, 200, 30));
    QVERIFY(image.pixelColor(179, 88) != QColor(10, 200, 30));
}

void TestColorSpectrum::popupForwardsTextColor()
{
    TextColorPopup popup(nullptr);
    QCOMPARE(popup.objectName(), QStringLiteral("TextColorPopup"));
    QCOMPARE(popup.size(), QSize(337, 310));
    QVERIFY(popup.spectrum()->minimumSize() == QSize(206, 148));
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));

    QSignalSpy textColor(&popup, &TextColorPopup::textColorChanged);
    QSignalSpy spectrumColor(popup.spectrum(), &ColorSpectrum::colorChanged);
    popup.setTextColor(QColor(1, 2, 3));
    QCOMPARE(popup.spectrum()->color(), QColor(1, 2, 3));
    // ColorSpectrum::setColor() alone does emit colorChanged(), as the swatch test expects.
    // Through the popup's setter both objects stay silent, so showing the current text colour is
    // not mistaken for a choice by the user.
    QCOMPARE(spectrumColor.count(), 0);
    QCOMPARE(textColor.count(), 0);

    popup.spectrum()->pick(QPoint(30, 60));
    QCOMPARE(textColor.count(), 1);
    QCOMPARE(textColor.at(0).at(0).value<QColor>(), popup.spectrum()->color());
}

void TestColorSpectrum::highlightSwatches_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QColor>("color");
    QTest::newRow("none") << 0 << QColor(Qt::transparent);
    QTest::newRow("yellow") << 1 << QColor(Qt::yellow);
    QTest::newRow("light grey") << 2 << QColor(Qt::lightGray);
    QTest::newRow("red") << 3 << QColor(255, 127, 127);
    QTest::newRow("green") << 4 << QColor(127, 255, 127);
    QTest::newRow("blue") << 5 << QColor(144, 144, 255);
}

// Each row carries its colour twice: as background data, which is the value the popup sends on,
// and as a picture for the eye. Both have to agree with the table.
void TestColorSpectrum::highlightSwatches()
{
    QFETCH(int, row);
    QFETCH(QColor, color);

    TextColorPopup popup(nullptr);
    QStandardItemModel *model = popup.highlightModel();
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(model->columnCount(), 1);
    const QModelIndex index = model->index(row, 0);
    QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>(), color);

    QSignalSpy highlight(&popup, &TextColorPopup::highlightColorChanged);
    // What the list's clicked() hands to the slot.
    emit popup.highlightList()->clicked(index);
    QCOMPARE(highlight.count(), 1);
    QCOMPARE(highlight.at(0).at(0).value<QColor>(), color);
    // Row 0 means no highlight. Its picture is a crossed box instead of one flat colour and has
    // its own test below.
    if (row > 0) {
        const QImage swatch = index.data(Qt::DecorationRole).value<QPixmap>().toImage();
        QCOMPARE(swatch.size(), QSize(96, 32));
        QCOMPARE(swatch.pixelColor(48, 3).rgb(), color.rgb());
    }
}

void TestColorSpectrum::transparentSwatchIsCrossedBox()
{
    const QImage swatch = TextColorPopup::highlightSwatch(Qt::transparent).toImage();
    QCOMPARE(swatch.size(), QSize(96, 32));
    // These three points lie in the top, bottom and left triangles between the diagonals, well
    // away from the lines: at x = 48 both diagonals pass near y = 15.5.
    QCOMPARE(swatch.pixelColor(48, 2), QColor(Qt::white));
    QCOMPARE(swatch.pixelColor(48, 28), QColor(Qt::white));
    QCOMPARE(swatch.pixelColor(10, 16), QColor(Qt::white));
    // Dark pixels along both diagonals, from corner to corner.
    auto darkNear = [&swatch](int x, double y) {
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy) {
            // The line may fall one row above or below the computed one. Near a corner that would
            // leave the 32-row picture, so the row is clamped: x = 2 gives y = 0.65, and rows -1,
            // 0 and 1 become 0, 0 and 1.
            const int row = qBound(0, int(y) + dy, 31);
            darkest = qMin(darkest, swatch.pixelColor(x, row).lightness());
        }
        return darkest < 160;
    };
    for (int x : {2, 30, 48, 70, 93}) {
        // The last column is 95 and the last row 31, so the falling diagonal is y = x * 31 / 95
        // and the rising one is its mirror. At x = 48 they give 15.7 and 15.3.
        QVERIFY2(darkNear(x, x * 31.0 / 95.0), qPrintable(QString::number(x)));
        QVERIFY2(darkNear(x, 31.0 - x * 31.0 / 95.0), qPrintable(QString::number(x)));
    }
}

QTEST_MAIN(TestColorSpectrum)
#include "TestColorSpectrum.moc"
