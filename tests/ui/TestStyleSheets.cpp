// The style sheets that give the standard widgets the dark look.
#include "ui/StyleSheets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Loads the style sheets, checks their text and the pictures they name, then renders standard
// widgets under them and samples the result. Colours are compared channel by channel with a
// tolerance, since gradients, smoothing and picture scaling shift them slightly. The application's
// style sheet is state shared by the tests: those that need it set it themselves, and cleanup()
// clears it afterwards. The base style is fixed once, before the first test, so the sheets are
// always drawn on top of the same one.
bool similar(const QColor &a, const QColor &b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// HexArgb puts the alpha first, so a failure message also shows when a pixel was transparent.
QString describe(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

// The colour of the most saturated-or-brightest text pixel inside `area`
// that differs from `background`.
QColor textColor(const QImage &image, const QRect &area, const QColor &background)
{
    QColor best;
    // Starting below zero makes the first pixel count even if it equals the background. An empty
    // area leaves the returned colour invalid.
    int bestDistance = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Smoothed glyph edges mix text and background colours, so the pixel farthest from the
            // background is the one nearest the true text colour. White on black scores 3 * 255 =
            // 765.
            const int d = qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                          + qAbs(c.blue() - background.blue());
            if (d > bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

} // namespace

class TestStyleSheets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void loadersReadTheirSheets_data();
    void loadersReadTheirSheets();
    void applicationSheetJoinsInOrder();
    void laterSheetWins();
    void pushButtonLook();
    void checkBoxImages();
    void scrollAreaBar();
    void darkInputs();
};

void TestStyleSheets::initTestCase()
{
    // Without a fixed style, the platform's default would decide whatever the sheets leave open,
    // and the sampled pixels could differ between systems.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestStyleSheets::cleanup()
{
    // Qt Test calls this after every test function, also after a failed one, so a sheet does not
    // carry over into the next test.
    qApp->setStyleSheet(QString());
}

void TestStyleSheets::loadersReadTheirSheets_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("firstSelector");
    QTest::newRow("line edit") << lineeditStyleSheet() << "QLineEdit {";
    QTest::newRow("buttons") << buttonsStyleSheet() << "QPushButton {";
    QTest::newRow("drop-downs") << dropdownsStyleSheet() << "QComboBox {";
    QTest::newRow("labels") << labelsStyleSheet() << "QLabel {";
    QTest::newRow("sliders") << slidersStyleSheet() << "QSlider::sub-page {";
    QTest::newRow("check boxes") << checkboxesStyleSheet() << "QCheckBox {";
    QTest::newRow("radio buttons") << radiosStyleSheet() << "QRadioButton {";
    QTest::newRow("scroll bars") << scrollbarsStyleSheet() << "* {";
}

void TestStyleSheets::loadersReadTheirSheets()
{
    QFETCH(QString, sheet);
    QFETCH(QString, firstSelector);
    // The selector may stand anywhere in the sheet, so a comment or another rule before it does no
    // harm.
    QVERIFY(sheet.contains(firstSelector));
    // Every picture a sheet names is in the resources.
    const QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
    // The capture starts at the colon and stops before the closing bracket: url(:/a.png) yields
    // ":/a.png", which QImage opens as a resource. A picture that is absent or cannot be decoded
    // gives a null image. A sheet without pictures passes.
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
}

void TestStyleSheets::applicationSheetJoinsInOrder()
{
    const QString joined = applicationStyleSheet();
    const QStringList order = {lineeditStyleSheet(), buttonsStyleSheet(), dropdownsStyleSheet(),
                               labelsStyleSheet(), slidersStyleSheet(), checkboxesStyleSheet(),
                               radiosStyleSheet()};
    int from = 0;
    for (const QString &sheet : order) {
        // Searching from the end of the previous sheet enforces both order and no overlap. A sheet
        // that is absent gives -1, which is below any value of `from`.
        const int at = joined.indexOf(sheet, from);
        QVERIFY(at >= from);
        from = at + sheet.size();
    }
    // The scroll bar rules are kept out of the joined sheet and are applied separately, as
    // scrollAreaBar() does.
    QVERIFY(!joined.contains(QStringLiteral("QScrollBar")));
}

void TestStyleSheets::laterSheetWins()
{
    // Two rules of equal weight: the one that comes later in the joined sheet
    // decides. The labels sheet comes after the line edit sheet, so a label
    // rule appended after it wins over the labels sheet, and the labels sheet
    // wins over a rule put before the joined sheet.
    QLabel label(QStringLiteral("WWWWWWWW"));
    label.resize(200, 40);
    QFont font = label.font();
    // Large letters have strokes several pixels thick, so some pixels carry the pure text colour
    // rather than a blend.
    font.setPixelSize(30);
    label.setFont(font);

    qApp->setStyleSheet(QStringLiteral("QLabel { color: red; background: black; }\n")
                        + applicationStyleSheet());
    // White here means the labels sheet beat the red rule placed before it.
    const QColor before = textColor(label.grab().toImage(), QRect(0, 0, 200, 40), Qt::black);
    QVERIFY2(similar(before, Qt::white, 40), qPrintable(describe(before)));

    qApp->setStyleSheet(applicationStyleSheet()
                        + QStringLiteral("QLabel { color: red; background: black; }\n"));
    const QColor after = textColor(label.grab().toImage(), QRect(0, 0, 200, 40), Qt::black);
    QVERIFY2(similar(after, Qt::red, 40), qPrintable(describe(after)));
}

void TestStyleSheets::pushButtonLook()
{
    qApp->setStyleSheet(applicationStyleSheet());
    QWidget host;
    host.resize(240, 48);
    auto *button = new QPushButton(QStringLiteral("WWWW"), &host);
    button->setGeometry(0, 0, 240, 48);
    // Sheet fonts are applied when a widget is polished, which normally happens on first show. The
    // host is not shown here, so without this call the font checks could read the unstyled font.
    button->ensurePolished();
    QCOMPARE(button->font().family(), QStringLiteral("Lato Light"));
    QCOMPARE(button->font().pointSize(), 12);

    // The host is grabbed rather than the button, so the area outside the rounded corners shows
    // the host's background.
    QImage shot = host.grab().toImage();
    // Left-to-right gradient from teal to blue, rounded corners.
    QVERIFY2(similar(shot.pixelColor(14, 4), QColor("#22B3B0"), 16), qPrintable(describe(shot.pixelColor(14, 4))));
    // Row 4 lies above the letters, and x = 14 and x = 225 are near the ends of the gradient but
    // clear of the corners.
    QVERIFY2(similar(shot.pixelColor(225, 4), QColor("#008BB9"), 16), qPrintable(describe(shot.pixelColor(225, 4))));
    QVERIFY2(!similar(shot.pixelColor(0, 0), QColor("#22B3B0"), 40), qPrintable(describe(shot.pixelColor(0, 0))));
    const QRect textArea(60, 8, 120, 32);
    // The reference colour lies near the face colours, so the gradient scores low against it: teal
    // #22B3B0 is 17 + 36 + 5 = 58 away, white 238 + 112 + 74 = 424. The text therefore wins the
    // search.
    QVERIFY(similar(textColor(shot, textArea, QColor("#118FB5")), Qt::white, 40));

    // setDown() gives the pressed look without mouse events or a click.
    button->setDown(true);
    shot = host.grab().toImage();
    // Light blue text on a dark face, readable while the finger is down.
    QVERIFY2(similar(shot.pixelColor(120, 4), QColor("#262626"), 8), qPrintable(describe(shot.pixelColor(120, 4))));
    const QColor pressed = textColor(shot, textArea, QColor("#262626"));
    QVERIFY2(similar(pressed, QColor("#00B0FB"), 40), qPrintable(describe(pressed)));

    // The pressed state is taken back first, so that only the disabled rule decides the next
    // picture.
    button->setDown(false);
    button->setEnabled(false);
    shot = host.grab().toImage();
    QVERIFY2(similar(shot.pixelColor(120, 4), QColor("darkgray"), 12),
             qPrintable(describe(shot.pixelColor(120, 4))));
}

void TestStyleSheets::checkBoxImages()
{
    qApp->setStyleSheet(applicationStyleSheet());
    const QImage unchecked = QImage(QStringLiteral(":/icons/icons/checkbox_unchecked.png"))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage checked = QImage(QStringLiteral(":/icons/icons/checkbox_checked.png"))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage indeterminate = QImage(QStringLiteral(":/icons/icons/checkbox_indeterminate.png"))
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // If both pictures were the same, the comparisons below could not tell the states apart.
    QVERIFY(!unchecked.isNull() && !checked.isNull() && unchecked != checked);
    QVERIFY(!indeterminate.isNull());

    QCheckBox box(QStringLiteral("Show grid"));
    box.setTristate(true);
    box.resize(box.sizeHint());
    // Grabs the box afresh on each call, so it shows the state set just before. The 25x25
    // indicator is cut from the left edge, centred vertically: a box 31 px high gives top = (31 -
    // 25) / 2 = 3.
    auto indicator = [&box] {
        const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int top = (shot.height() - 25) / 2;
        return shot.copy(0, top, 25, 25);
    };
    // Compared where the picture is opaque; elsewhere the window shows through.
    auto looksLike = [](const QImage &shot, const QImage &picture) {
        int compared = 0, differing = 0;
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x) {
                if (picture.pixelColor(x, y).alpha() < 255)
                    continue;
                ++compared;
                if (!similar(shot.pixelColor(x, y), picture.pixelColor(x, y), 24))
                    ++differing;
            }
        // At least 21 opaque pixels are required, so a nearly empty picture cannot pass by
        // default. Fewer than a tenth may differ: of 400 compared, 39 pass and 40 fail.
        return compared > 20 && differing * 10 < compared;
    };

    box.ensurePolished();
    // The size hint is taken again because polishing applies the sheet, which can change the font
    // and the indicator size.
    box.resize(box.sizeHint());
    // A lower box would make the 25 px crop reach outside the grabbed image.
    QVERIFY(box.sizeHint().height() >= 25);
    box.setCheckState(Qt::Unchecked);
    QVERIFY(looksLike(indicator(), unchecked));
    box.setCheckState(Qt::Checked);
    QVERIFY(looksLike(indicator(), checked));
    // Indeterminate shows the checked picture only while hovered or pressed.
    box.setCheckState(Qt::PartiallyChecked);
    QVERIFY(!looksLike(indicator(), checked));
    QVERIFY(looksLike(indicator(), indeterminate));
    // Pressing alone changes the picture: the check state is still partial, yet the checked image
    // must now appear.
    box.setDown(true);
    QVERIFY(looksLike(indicator(), checked));
}

void TestStyleSheets::scrollAreaBar()
{
    QScrollArea area;
    // The sheet is set on the area itself and reaches its scroll bars as child widgets.
    area.setStyleSheet(scrollbarsStyleSheet());
    auto *content = new QWidget;
    // Content 2000 px tall in an area of 300 px forces the vertical bar to appear.
    content->setMinimumSize(100, 2000);
    area.setWidget(content);
    area.resize(300, 300);
    area.show();
    // The bar's visibility and width are settled by the layout at show time, so they are read only
    // after the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QScrollBar *bar = area.verticalScrollBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->width(), 32);
    // No arrow buttons: the handle can reach the very top.
    bar->setValue(0);
    const QImage shot = bar->grab().toImage();
    const QImage handle = QImage(QStringLiteral(":/icons/icons/scroll_handle.png"));
    QVERIFY(!handle.isNull());
    // With the value at 0, the handle picture starts at the bar's top, so its pixel (16, 2) should
    // land on the same point of the bar. An arrow button would cover that place.
    QVERIFY2(similar(shot.pixelColor(16, 2), handle.pixelColor(16, 2), 16),
             qPrintable(describe(shot.pixelColor(16, 2))));
}

void TestStyleSheets::darkInputs()
{
    qApp->setStyleSheet(applicationStyleSheet());
    QWidget panel;
    auto *layout = new QVBoxLayout(&panel);
    auto *edit = new QLineEdit;
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    // Adding the widgets to the layout makes the panel their parent, so they are destroyed with
    // it.
    layout->addWidget(edit);
    layout->addWidget(combo);
    panel.resize(300, 120);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage editShot = edit->grab().toImage();
    // The line edit is empty, so its centre shows the plain background and no text.
    QVERIFY2(similar(editShot.pixelColor(edit->width() / 2, edit->height() / 2), QColor("#383838"), 4),
             qPrintable(describe(editShot.pixelColor(edit->width() / 2, edit->height() / 2))));
    const QImage comboShot = combo->grab().toImage();
    // Row 3 is near the top edge, above the drop-down's text but inside its border.
    QVERIFY(similar(comboShot.pixelColor(combo->width() / 2, 3), QColor("#383838"), 4));
    // The text colour is read from the palette, where Qt's style sheet support puts it once the
    // widget is polished.
    QCOMPARE(combo->palette().color(QPalette::Text), QColor(Qt::white));
}

QTEST_MAIN(TestStyleSheets)
#include "TestStyleSheets.moc"
