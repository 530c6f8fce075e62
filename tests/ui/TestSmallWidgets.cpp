// The rounded scroll bar, the toggle button and the deletion watcher.
#include "app/StyleConstants.h"
#include "ui/DeletedHandler.h"
#include "ui/RoundedScrollbar.h"
#include "ui/ToggleButton.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Checks the hand-painted scroll bar and toggle button both by the geometry they report and by the
// pixels they draw, then checks the deletion watcher. Widgets are resized and rendered into an
// image without being shown. The render flags leave out the window background, so whatever a
// widget does not paint stays transparent, and the tests rely on that to find the edges of tracks
// and pills. handleSpan() and isColor() turn such an image back into positions that can be set
// against the reported rectangles.
QImage grab(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// QColor::rgb() leaves the real alpha out, so alpha is compared separately. Blended pixels along a
// rounded edge therefore do not count as the colour.
bool isColor(const QImage &image, int x, int y, const QColor &color)
{
    return image.pixelColor(x, y).rgb() == color.rgb() && image.pixelColor(x, y).alpha() == 255;
}

// The rows (vertical) or columns (horizontal) through the bar's middle that are
// painted in the handle colour, as one span.
QPair<int, int> handleSpan(const QImage &image, Qt::Orientation orientation)
{
    // -1 stands for "no handle pixel found" and is what both ends return when only the track is
    // drawn.
    int first = -1;
    int last = -1;
    const int length = orientation == Qt::Vertical ? image.height() : image.width();
    for (int i = 0; i < length; ++i) {
        const bool handle = orientation == Qt::Vertical
                                ? isColor(image, image.width() / 2, i, scrollHandleColor)
                                : isColor(image, i, image.height() / 2, scrollHandleColor);
        if (handle) {
            // The first match fixes the start and later matches move only the end, so a gap inside
            // the handle would not show in the span.
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return {first, last};
}

} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void scrollbarHandleFollowsValue_data();
    void scrollbarHandleFollowsValue();
    void scrollbarWithoutRangeDrawsOnlyTrack();
    void scrollbarIsFingerWideAndTransparent();

    void toggleGeometry_data();
    void toggleGeometry();
    void toggleClickSwitchesTextAndPaint();
    void toggleCustomLabelsAndSizeHint();

    void deletedHandlerSeesDestruction();
};

void TestSmallWidgets::scrollbarHandleFollowsValue_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("handleStart");
    QTest::addColumn<int>("handleLength");

    // A 200 px track in both directions.
    QTest::newRow("vertical at top") << int(Qt::Vertical) << 0 << 100 << 100 << 0 << 0 << 100;
    // The handle takes pageStep / (range + pageStep) of the track: 200 * 100 / 200 = 100 px. At
    // the maximum it starts at 200 * 100 / 200 = 100 and ends flush with the track.
    QTest::newRow("vertical at end") << int(Qt::Vertical) << 0 << 100 << 100 << 100 << 100 << 100;
    // Range 300 plus page 100 makes 400, so the length is 200 * 100 / 400 = 50 and the start is
    // 200 * 150 / 400 = 75.
    QTest::newRow("vertical small page") << int(Qt::Vertical) << 0 << 300 << 100 << 150 << 75 << 50;
    QTest::newRow("horizontal at end") << int(Qt::Horizontal) << 0 << 100 << 100 << 100 << 100 << 100;
    QTest::newRow("horizontal middle") << int(Qt::Horizontal) << 0 << 300 << 100 << 150 << 75 << 50;
    // Regression: with the value taken as is, a range from 50 put the handle
    // half below the track.
    QTest::newRow("range not starting at 0, at end")
        << int(Qt::Vertical) << 50 << 150 << 100 << 150 << 100 << 100;
    // The start depends on value minus minimum: 50 - 50 = 0, so the handle sits at the very start.
    QTest::newRow("range not starting at 0, at start")
        << int(Qt::Horizontal) << 50 << 150 << 100 << 50 << 0 << 100;
    // Here too the offset is -100 - (-100) = 0, although the value itself is negative.
    QTest::newRow("negative range at start")
        << int(Qt::Vertical) << -100 << 0 << 100 << -100 << 0 << 100;
}

void TestSmallWidgets::scrollbarHandleFollowsValue()
{
    QFETCH(int, orientation);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, pageStep);
    QFETCH(int, value);
    QFETCH(int, handleStart);
    QFETCH(int, handleLength);

    // The data column stores the orientation as a plain int, so it is turned back into the enum
    // here.
    const auto direction = Qt::Orientation(orientation);
    RoundedScrollbar bar(direction, nullptr);
    bar.resize(direction == Qt::Vertical ? QSize(32, 200) : QSize(200, 32));
    // The range must be set before the value. QAbstractSlider clamps a value to the current range,
    // and with the default maximum of 99 a value of 150 would be cut down.
    bar.setRange(minimum, maximum);
    bar.setPageStep(pageStep);
    bar.setValue(value);

    const QRect handle = bar.handleRect();
    if (direction == Qt::Vertical) {
        QCOMPARE(handle.top(), handleStart);
        QCOMPARE(handle.height(), handleLength);
        // A 14 px handle centred in 32 px leaves (32 - 14) / 2 = 9 px on either side.
        QCOMPARE(handle.left(), 9);
        QCOMPARE(handle.width(), 14);
    } else {
        QCOMPARE(handle.left(), handleStart);
        QCOMPARE(handle.width(), handleLength);
        QCOMPARE(handle.top(), 9);
        QCOMPARE(handle.height(), 14);
    }

    // What is painted: the handle colour spans the handle; the rounded ends
    // leave the outermost pixel row of each end only partly covered.
    const QImage image = grab(&bar);
    const auto span = handleSpan(image, direction);
    QVERIFY2(qAbs(span.first - handleStart) <= 1, qPrintable(QString::number(span.first)));
    // The last handle pixel is start + length - 1, for example 75 + 50 - 1 = 124. If no handle
    // were painted, the end would be -1 and fail here, even in rows where the start check would
    // accept -1 for 0.
    QVERIFY2(qAbs(span.second - (handleStart + handleLength - 1)) <= 1, qPrintable(QString::number(span.second)));
    // Outside the track nothing is painted.
    if (direction == Qt::Vertical)
        QCOMPARE(image.pixelColor(4, handleStart + handleLength / 2).alpha(), 0);
    else
        QCOMPARE(image.pixelColor(handleStart + handleLength / 2, 4).alpha(), 0);
}

void TestSmallWidgets::scrollbarWithoutRangeDrawsOnlyTrack()
{
    RoundedScrollbar bar(Qt::Vertical, nullptr);
    bar.resize(32, 200);
    // With range and page step both zero, the total that the handle is a share of is zero as well,
    // so there is no proportion to show and the rectangle must be null.
    bar.setRange(0, 0);
    bar.setPageStep(0);
    QVERIFY(bar.handleRect().isNull());

    const QImage image = grab(&bar);
    QCOMPARE(handleSpan(image, Qt::Vertical).first, -1);
    QVERIFY(isColor(image, 16, 100, scrollTrackColor));
    QVERIFY(isColor(image, 16, 20, scrollTrackColor));
}

void TestSmallWidgets::scrollbarIsFingerWideAndTransparent()
{
    RoundedScrollbar vertical(Qt::Vertical, nullptr);
    QCOMPARE(vertical.minimumWidth(), 32);
    // Without a filled background, whatever lies behind the bar shows beside the narrow track.
    QVERIFY(!vertical.autoFillBackground());
    RoundedScrollbar horizontal(Qt::Horizontal, nullptr);
    QCOMPARE(horizontal.minimumHeight(), 32);

    // A track 14 px across, with its rounded ends left transparent.
    horizontal.resize(200, 32);
    horizontal.setRange(0, 0);
    horizontal.setPageStep(0);
    const QImage image = grab(&horizontal);
    // The 14 track rows run from 9 to 22 inclusive, so rows 8 and 23 are the first ones outside
    // and must be transparent.
    QVERIFY(isColor(image, 100, 9, scrollTrackColor));
    QVERIFY(isColor(image, 100, 22, scrollTrackColor));
    QCOMPARE(image.pixelColor(100, 8).alpha(), 0);
    QCOMPARE(image.pixelColor(100, 23).alpha(), 0);
    // Column 0 at the track's top row lies in the corner cut off by the rounding, so it may be
    // partly covered but not opaque.
    QVERIFY(image.pixelColor(0, 9).alpha() < 255);
}

void TestSmallWidgets::toggleGeometry_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QPoint>("knob");
    QTest::addColumn<int>("labelLeft");
    QTest::addColumn<int>("labelRight");

    // The right edge of a 100 px button is x = 99, and the knob sits 20 px in from its end: 99 -
    // 20 = 79. The two label areas mirror each other, since 99 - 65 = 34.
    QTest::newRow("off: knob right, label left") << false << QPoint(79, 20) << 0 << 65;
    QTest::newRow("on: knob left, label right") << true << QPoint(20, 20) << 34 << 99;
}

void TestSmallWidgets::toggleGeometry()
{
    QFETCH(bool, checked);
    QFETCH(QPoint, knob);
    QFETCH(int, labelLeft);
    QFETCH(int, labelRight);

    ToggleButton button(nullptr);
    button.resize(100, 40);
    button.setChecked(checked);

    QCOMPARE(button.knobCenter(), knob);
    // Half the height is 20, so a radius of 16 leaves a 4 px rim around the knob.
    QCOMPARE(button.knobRadius(), 16);
    QCOMPARE(button.labelRect().left(), labelLeft);
    QCOMPARE(button.labelRect().right(), labelRight);

    const QImage image = grab(&button);
    // Knob white inside its radius, background blue just outside it.
    QVERIFY(isColor(image, knob.x(), knob.y(), toggleKnobColor));
    // 14 px from the centre is still inside the radius of 16, while 18 px is beyond it but still
    // within the 40 px height.
    QVERIFY(isColor(image, knob.x() + 14, knob.y(), toggleKnobColor));
    QVERIFY(isColor(image, knob.x(), knob.y() + 18, toggleBackgroundColor));
    // The opposite end is background with the label in it.
    const int otherEnd = checked ? 79 : 20;
    QVERIFY(!isColor(image, otherEnd, 2, toggleKnobColor));
    // The pill's corners stay transparent.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(99, 39).alpha(), 0);
}

void TestSmallWidgets::toggleClickSwitchesTextAndPaint()
{
    ToggleButton button(nullptr);
    button.resize(100, 40);
    QVERIFY(button.isOff());
    QVERIFY(!button.isChecked());
    QCOMPARE(button.text(), QStringLiteral("OFF"));

    // The spy has to exist before the click, because it records only signals emitted after it is
    // created.
    QSignalSpy toggled(&button, &QAbstractButton::toggled);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    QCOMPARE(toggled.count(), 1);
    QVERIFY(button.isChecked());
    QVERIFY(!button.isOff());
    QCOMPARE(button.text(), QStringLiteral("ON"));

    // White label pixels lie only where the state's label goes: right of the
    // knob when on (besides the knob itself).
    const QImage on = grab(&button);
    // The knob is centred at x = 20 with radius 16 and so ends at 36. Counting from x = 40 leaves
    // it out, and a red value above 200 picks white text from the blue background.
    int labelPixels = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 100; ++x)
            if (on.pixelColor(x, y).red() > 200)
                ++labelPixels;
    QVERIFY(labelPixels > 0);

    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    QVERIFY(button.isOff());
    QCOMPARE(button.text(), QStringLiteral("OFF"));
}

void TestSmallWidgets::toggleCustomLabelsAndSizeHint()
{
    ToggleButton button(nullptr);
    button.setOffLabel(QStringLiteral("LINE"));
    button.setOnLabel(QStringLiteral("FILL"));
    // Replacing a label leaves the current text alone until the next toggle.
    QCOMPARE(button.text(), QStringLiteral("OFF"));
    button.click();
    QCOMPARE(button.text(), QStringLiteral("FILL"));
    button.click();
    QCOMPARE(button.text(), QStringLiteral("LINE"));

    QCOMPARE(button.font().family(), uiFontFamily);
    QCOMPARE(button.font().pointSize(), 12);
    // The size hint follows the text shown now, so it is measured after the last click, when the
    // text is "LINE".
    const QSize text = button.fontMetrics().size(Qt::TextSingleLine, button.text());
    const int height = text.height() + 6;
    // The extra width for the knob is 1.6 times the padded height, cut to a whole number. A text
    // of 40x20 gives height 26, int(41.6) = 41 and a hint of 87x26.
    QCOMPARE(button.sizeHint(), QSize(text.width() + 6 + int(height * 1.6), height));
}

void TestSmallWidgets::deletedHandlerSeesDestruction()
{
    auto watched = std::make_shared<QObject>();
    auto handler = std::make_shared<DeletedHandler>(watched);
    QVERIFY(!handler->deleted);
    // The handler keeps no reference: the last pointer going destroys it.
    QCOMPARE(watched.use_count(), 1L);
    watched.reset();
    // The flag is set by the time reset() returns, with no event loop in between.
    QVERIFY(handler->deleted);

    // A handler that goes first leaves nothing behind to call.
    auto other = std::make_shared<QObject>();
    {
        // The inner scope destroys the handler while the watched object lives on. The reset
        // afterwards passes if destroying that object no longer reaches the handler.
        auto shortLived = std::make_shared<DeletedHandler>(other);
    }
    other.reset();
}

QTEST_MAIN(TestSmallWidgets)
#include "TestSmallWidgets.moc"
