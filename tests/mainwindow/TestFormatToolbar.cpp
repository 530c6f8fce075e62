/*
 * Exercises a format bar bound to a text edit, and the buttons and popup it is built from, by
 * calling the bar's slots, setting its boxes and sending mouse, key and touch events. Results are
 * mostly read back from the character formats in the edit's document, so a test sees what the text
 * really holds and not just what the bar shows. Qt Test runs init before and cleanup after every
 * test function and data row, which gives each one a fresh window, edit and bar. The application
 * style sheet and lastTouchTimestamp are global and outlive a test, so tests that depend on them
 * set them themselves.
 */
#include "mainwindow/FormatToolbar.h"

#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "ui/StyleSheets.h"
#include "ui/TouchTimestamp.h"
#include "ui/TextColorPopup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QFontComboBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTouchDevice>
#include <QtTest>

namespace {

/// The character format of the character at `position` (not before it).
QTextCharFormat formatAt(QTextEdit *edit, int position)
{
    QTextCursor cursor(edit->document());
    // QTextCursor::charFormat describes the character before the cursor, hence the step of one:
    // position 0 puts the cursor at 1 and reads the first character. The position must be that of
    // an existing character.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

bool hasBackground(const QTextCharFormat &format)
{
    // Both checks are needed: a format can carry the background property and still hold a brush
    // that paints nothing, which counts as no highlight here.
    return format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush;
}

// The anchor goes to `from` and the caret to `to`; equal values leave a bare caret, which is how
// the tests move it without selecting.
void select(QTextEdit *edit, int from, int to)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // The cursor above is a separate object, so the edit's own selection changes only here, and
    // with it the signals that the bar's display depends on.
    edit->setTextCursor(cursor);
}

} // namespace

/// The format bar bound to a text edit, and the command-bar button options
/// and popup it is made of.
class TestFormatToolbar : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = new QWidget;
        m_window->resize(900, 600);
        // The edit and the bar are both children of the window, so deleting the window in cleanup
        // frees all three.
        m_edit = new QTextEdit(m_window);
        m_edit->setGeometry(10, 100, 600, 300);
        m_toolbar = new FormatToolbar(m_edit, m_window);
        m_toolbar->move(10, 40);
        m_window->show();
    }

    void cleanup()
    {
        delete m_window;
    }

    void boldWithoutSelectionTakesTheWord()
    {
        m_edit->setPlainText(QStringLiteral("hello world"));
        QTextCursor cursor(m_edit->document());
        // Position 2 lies inside "hello": characters 0 to 4 must turn bold, while 6, the "w" of
        // the next word, must not.
        cursor.setPosition(2);
        m_edit->setTextCursor(cursor);
        m_toolbar->boldClicked();
        QVERIFY(m_toolbar->boldButton()->isForcedActive());
        QCOMPARE(formatAt(m_edit, 0).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(m_edit, 4).fontWeight(), int(QFont::Bold));
        QVERIFY(formatAt(m_edit, 6).fontWeight() != QFont::Bold);
        // Formatting the word must not leave it selected, or the "X" typed next would replace
        // "hello" instead of going in at 2.
        QVERIFY(!m_edit->textCursor().hasSelection());
        QCOMPARE(m_edit->textCursor().position(), 2);
        QTest::keyClicks(m_edit, QStringLiteral("X"));
        QCOMPARE(m_edit->toPlainText(), QStringLiteral("heXllo world"));
        QCOMPARE(formatAt(m_edit, 2).fontWeight(), int(QFont::Bold));
    }

    // An empty document has no character to take a format from, so the first one typed must get
    // the family and size standing in the two boxes.
    void emptyDocumentTakesTheBoxesFont()
    {
        m_toolbar->fontComboBox()->setEditText(QStringLiteral("DejaVu Serif"));
        m_toolbar->sizeComboBox()->setEditText(QStringLiteral("26"));
        m_edit->clear();
        m_toolbar->cursorPositionChanged();
        QTest::keyClicks(m_edit, QStringLiteral("a"));
        QCOMPARE(formatAt(m_edit, 0).fontFamily(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(formatAt(m_edit, 0).fontPointSize(), 26.0);
    }

    // Text that gives no positive number is expected to read back as 0.0, which is also what
    // fontPointSize answers for a format that has no size set.
    void sizeBoxFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("size");
        QTest::newRow("number") << QStringLiteral("18") << 18.0;
        QTest::newRow("letters") << QStringLiteral("ab") << 0.0;
        QTest::newRow("zero") << QStringLiteral("0") << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
    }

    void sizeBoxFormats()
    {
        QFETCH(QString, text);
        QFETCH(double, size);
        m_edit->setPlainText(QStringLiteral("sized"));
        m_edit->selectAll();
        // The spy starts after the selection is made, so it counts only what textSizeChanged
        // emits: one signal per call, even for letters or an empty text.
        QSignalSpy changed(m_toolbar, &FormatToolbar::fontSizeChanged);
        m_toolbar->textSizeChanged(text);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(formatAt(m_edit, 1).fontPointSize(), size);
    }

    void highlightModeColoursTheSelection()
    {
        m_edit->setPlainText(QStringLiteral("mark these words"));
        QSignalSpy toggled(m_toolbar, &FormatToolbar::highlightToggled);
        // Nothing is selected yet, so the toggle switches the mode on instead of recolouring text.
        m_toolbar->toggleHighlight();
        QCOMPARE(toggled.count(), 1);
        QVERIFY(m_toolbar->isHighlightMode());
        // A drag of the mouse over "these".
        QTextCursor at(m_edit->document());
        // In "mark these words" the positions 5 and 10 enclose "these". The points come from
        // cursorRect, which is in viewport coordinates, so the mouse events go to the viewport and
        // not to the edit.
        at.setPosition(5);
        const QPoint from = m_edit->cursorRect(at).center();
        at.setPosition(10);
        const QPoint to = m_edit->cursorRect(at).center();
        QTest::mousePress(m_edit->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // A move is caused by no button, but the left one must be listed as held, since the edit
        // extends a selection only while it is down.
        QMouseEvent move(QEvent::MouseMove, to, m_edit->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_edit->viewport(), &move);
        QTest::mouseRelease(m_edit->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(m_edit->textCursor().selectedText(), QStringLiteral("these"));
        QCOMPARE(formatAt(m_edit, 6).background().color(), QColor(Qt::yellow));
        QVERIFY(!hasBackground(formatAt(m_edit, 2)));

        // With the mode off, the toggle takes a selection's highlight away.
        m_toolbar->toggleHighlight();
        QVERIFY(!m_toolbar->isHighlightMode());
        select(m_edit, 5, 10);
        // This time there is a highlighted selection, so the same call clears its background and
        // leaves the mode off.
        m_toolbar->toggleHighlight();
        QVERIFY(!m_toolbar->isHighlightMode());
        QVERIFY(!hasBackground(formatAt(m_edit, 6)));
    }

    void transparentHighlightRemovesIt()
    {
        m_edit->setPlainText(QStringLiteral("lit text"));
        // The click is what makes the popup available, so the colour picker inside it can be
        // looked up only afterwards.
        m_toolbar->colorClicked();
        QVERIFY(m_toolbar->colorPopup());
        QCOMPARE(m_toolbar->colorPopup()->size(), QSize(340, 300));
        auto *colours = m_toolbar->colorPopup()->findChild<TextColorPopup *>();
        QVERIFY(colours);
        select(m_edit, 0, 3);
        emit colours->highlightColorChanged(QColor(Qt::green));
        QCOMPARE(formatAt(m_edit, 1).background().color(), QColor(Qt::green));
        // A brush of transparent colour still has a solid style and would pass hasBackground, so
        // the bar has to remove the background and not merely paint it transparent.
        emit colours->highlightColorChanged(QColor(Qt::transparent));
        QVERIFY(!hasBackground(formatAt(m_edit, 1)));
        QCOMPARE(m_toolbar->highlightColor(), QColor(Qt::transparent));
        // Without a selection the colour is only remembered.
        select(m_edit, 5, 5);
        emit colours->highlightColorChanged(QColor(Qt::cyan));
        QVERIFY(!hasBackground(formatAt(m_edit, 5)));
        QCOMPARE(m_toolbar->highlightColor(), QColor(Qt::cyan));
        // A second click shows the same popup again.
        CommandBarPopup *popup = m_toolbar->colorPopup();
        m_toolbar->colorClicked();
        QCOMPARE(m_toolbar->colorPopup(), popup);
    }

    void typingBesideAHighlight_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("after the run") << 4 << false;
        QTest::newRow("between the run and plain text") << 4 << false;
        QTest::newRow("inside the run") << 2 << true;
    }

    void typingBesideAHighlight()
    {
        QFETCH(int, position);
        QFETCH(bool, highlighted);
        // The row's name picks the text: only the tag starting with "b" gets plain text after the
        // run. Renaming a row can therefore change what it tests, as the first two rows share
        // position 4.
        m_edit->setPlainText(QString::fromLatin1(QTest::currentDataTag()[0] == 'b' ? "abcdplain" : "abcd"));
        select(m_edit, 0, 4);
        QTextCharFormat yellow;
        yellow.setBackground(QColor(Qt::yellow));
        // The highlight is put straight into the document, past the bar, so the test covers only
        // what happens on typing.
        m_edit->textCursor().mergeCharFormat(yellow);
        select(m_edit, position, position);
        // Typed text normally takes the format of the character before the caret, so an "x" at 4
        // would inherit the yellow of "d" unless that is prevented; at 2 it is inside the run and
        // should inherit it.
        QTest::keyClicks(m_edit, QStringLiteral("x"));
        QCOMPARE(hasBackground(formatAt(m_edit, position)), highlighted);
        // The run itself keeps its highlight.
        QVERIFY(hasBackground(formatAt(m_edit, 0)));
        // No white box: the typed text has no brush at all.
        if (!highlighted)
            QVERIFY(formatAt(m_edit, position).background().color() != QColor(Qt::white)
                    || formatAt(m_edit, position).background().style() == Qt::NoBrush);
    }

    void closeButtonKeepsTheSize()
    {
        const QSize size = m_toolbar->size();
        m_toolbar->setCloseButtonVisible(true);
        QCOMPARE(m_toolbar->size(), size + QSize(26, 23));
        // Asking again for a button already shown must not grow the bar a second time, to 52 by 46
        // extra, or hiding it once would not restore the first size.
        m_toolbar->setCloseButtonVisible(true);
        QCOMPARE(m_toolbar->size(), size + QSize(26, 23));
        m_toolbar->setCloseButtonVisible(false);
        QCOMPARE(m_toolbar->size(), size);
    }

    void closeButtonTap()
    {
        m_toolbar->setCloseButtonVisible(true);
        QSignalSpy close(m_toolbar, &FormatToolbar::closeRequested);
        const QPoint centre = m_toolbar->closeButtonRect().center().toPoint();
        QTest::mouseClick(m_toolbar, Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(close.count(), 1);
        // Pressed on it, released elsewhere: nothing.
        QTest::mousePress(m_toolbar, Qt::LeftButton, Qt::NoModifier, centre);
        // The point (5, 30) lies off the close button; a press alone must not close, the release
        // has to land there too.
        QTest::mouseRelease(m_toolbar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 30));
        QCOMPARE(close.count(), 1);
        // A finger's tap.
        QTest::touchEvent(m_toolbar, m_device).press(0, centre, m_toolbar);
        QTest::touchEvent(m_toolbar, m_device).release(0, centre, m_toolbar);
        QCOMPARE(close.count(), 2);
        // Without the close button the corner does nothing.
        m_toolbar->setCloseButtonVisible(false);
        QTest::mouseClick(m_toolbar, Qt::LeftButton, Qt::NoModifier, m_toolbar->closeButtonRect().center().toPoint());
        QCOMPARE(close.count(), 2);
    }

    void sizeBoxFollowsTheCursor()
    {
        m_edit->setHtml(QStringLiteral("<span style=\"font-size:20pt; font-weight:600\">big</span> small"));
        // Caret 1 is within "big", and caret 6 below follows the "m" of "small", so moving the
        // caret alone must update the size box and the bold button.
        select(m_edit, 1, 1);
        QCOMPARE(m_toolbar->sizeComboBox()->currentText(), QStringLiteral("20"));
        QVERIFY(m_toolbar->boldButton()->isForcedActive());
        select(m_edit, 6, 6);
        QVERIFY(!m_toolbar->boldButton()->isForcedActive());
    }

    // --- the command-bar pieces -------------------------------------------------

    // Under the program's application style sheet (whose combo-box rule sets a
    // small minimum width) the size box still shows a three-digit size whole.
    void sizeBoxShowsTheWholeSize()
    {
        // The sheet applies to the whole application, so the widths are measured while it is set
        // and it is taken off before the comparisons, as a failed one returns at once and would
        // leave it on for later tests.
        qApp->setStyleSheet(applicationStyleSheet());
        QWidget window;
        window.resize(900, 200);
        QTextEdit edit(&window);
        edit.setGeometry(10, 100, 600, 80);
        QFont font(QStringLiteral("Carlito"));
        font.setPointSize(20);
        edit.document()->setDefaultFont(font);
        edit.setPlainText(QStringLiteral("Text"));
        FormatToolbar toolbar(&edit, &window);
        toolbar.move(10, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        toolbar.updateFromCursor();
        QComboBox *box = toolbar.sizeComboBox();
        const int width = box->width();
        const int needed = box->lineEdit()->fontMetrics().horizontalAdvance(QStringLiteral("100"));
        const int shown = box->lineEdit()->width();
        qApp->setStyleSheet(QString());
        QCOMPARE(box->currentText(), QStringLiteral("20"));
        QVERIFY2(width >= 82, qPrintable(QString::number(width)));
        QVERIFY2(shown >= needed, qPrintable(QStringLiteral("%1 < %2").arg(shown).arg(needed)));
    }

    void toggleButtonsPaintTheirActiveBackground()
    {
        CommandBarButton *bold = m_toolbar->boldButton();
        QVERIFY(bold->hasActiveBackground());
        QVERIFY(bold->highlightsOnRelease());
        QCOMPARE(bold->sizeHint(), QSize(30, 30));
        bold->resize(30, 30);
        QImage idle(bold->size(), QImage::Format_ARGB32);
        idle.fill(Qt::transparent);
        // Rendering without the window background leaves untouched pixels transparent, so the
        // alpha near the corner tells whether the button painted its own background: 0 when idle,
        // 255 when active.
        bold->render(&idle, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(idle.pixelColor(1, 1).alpha(), 0);
        bold->setActive(true);
        QImage active(bold->size(), QImage::Format_ARGB32);
        active.fill(Qt::transparent);
        bold->render(&active, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(active.pixelColor(1, 1).alpha(), 255);
        QVERIFY(active.pixelColor(1, 1).blue() > 150);
    }

    void highlightOnRelease_data()
    {
        QTest::addColumn<bool>("onRelease");
        QTest::newRow("at the press") << false;
        QTest::newRow("at the release") << true;
    }

    void highlightOnRelease()
    {
        QFETCH(bool, onRelease);
        CommandBarButton button(QStringLiteral("bold-text-option"));
        button.setHighlightOnRelease(onRelease);
        button.resize(30, 30);
        lastTouchTimestamp = 0; // an earlier test's touch would make these clicks its echo
        QSignalSpy highlight(&button, &CommandBarButton::highlight);
        QSignalSpy clicked(&button, &CommandBarButton::clicked);
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        QCOMPARE(highlight.count(), onRelease ? 0 : 1);
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        // The total is one in both rows: a button that highlights at the press must not do so
        // again at the release.
        QCOMPARE(highlight.count(), 1);
        QCOMPARE(clicked.count(), 1);
    }

    void popupOfButtonsCloses()
    {
        auto *a = new CommandBarButton(QStringLiteral("a"));
        auto *b = new CommandBarButton(QStringLiteral("b"));
        // The popup becomes the parent of both buttons, so they are not deleted here. It is itself
        // a child of m_window, but as a local it is gone before cleanup deletes the window.
        CommandBarPopup popup({a, b}, m_window);
        QCOMPARE(a->parentWidget(), &popup);
        // That makes 162 by 99 for two buttons.
        QCOMPARE(popup.size(), QSize(16 + 120 + 26, 23 + 60 + 16));
        popup.show();
        QSignalSpy closed(&popup, &CommandBarPopup::closed);
        lastTouchTimestamp = 0;
        QTest::mouseClick(&popup, Qt::LeftButton, Qt::NoModifier, popup.closeButtonRect().center());
        // The signal comes later, so the check keeps the event loop running until it arrives or
        // the wait times out.
        QTRY_COMPARE(closed.count(), 1); // after the slide out
        QVERIFY(!popup.isVisible());
    }

private:
    QWidget *m_window = nullptr;
    QTextEdit *m_edit = nullptr;
    FormatToolbar *m_toolbar = nullptr;
    // Created once with the test object, which QTEST_MAIN constructs after the application, and
    // shared by all tests.
    QTouchDevice *m_device = QTest::createTouchDevice();
};

QTEST_MAIN(TestFormatToolbar)
#include "TestFormatToolbar.moc"
