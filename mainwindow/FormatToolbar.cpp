/*
 * Builds a strip of font, size, colour, style and alignment controls and applies each choice to an
 * attached QTextEdit, mostly by merging a partial character format. Data also flows back: when the
 * cursor moves, the format found there is read into the boxes and the style toggles, so the next
 * click starts from what the text has. A separate highlight mode colours selections as they
 * change, while a watch on document changes stops a highlight from spreading into text typed at
 * its edge. The widget paints its own panel and an optional close circle, and passes touches on to
 * children that take only mouse input.
 */
#include "mainwindow/FormatToolbar.h"

#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "shapes/ink/TextFamily.h"
#include "ui/EventDispatcher.h"
#include "ui/StyleSheets.h"
#include "ui/TextColorPopup.h"
#include "ui/TouchTimestamp.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTouchEvent>

namespace {

constexpr double closeDiameter = 18.2;
// Offsets of the circle's centre from the panel's top right corner, to the right and upwards;
// paintEvent() applies them.
constexpr double toolbarCloseOffsetX = 7.5;
constexpr double toolbarCloseOffsetY = 4.9;

// Only the weight is set, so merging it leaves the text's other properties as they are.
QTextCharFormat weightFormat(bool bold)
{
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

/// The format of the character before `position` of `doc`; a default format
/// outside the document.
QTextCharFormat formatBefore(QTextDocument *doc, int position)
{
    // characterCount() includes the final paragraph separator, so an empty document counts 1 and
    // the last cursor position is one less than the count.
    if (position <= 0 || position >= doc->characterCount())
        return {};
    QTextCursor cursor(doc);
    cursor.setPosition(position);
    // Qt reads the character before the cursor, except at the start of a non-empty block, where it
    // reads the one after it.
    return cursor.charFormat();
}

// Text that never had a background and text whose background was cleared both give an empty brush,
// so contentsChange() sees them as equal.
QBrush backgroundOf(const QTextCharFormat &format)
{
    return format.hasProperty(QTextFormat::BackgroundBrush) ? format.background() : QBrush();
}

} // namespace

FormatToolbar::FormatToolbar(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
}

// Delegates first, because setTextEdit() fills the size box that buildForm() makes.
FormatToolbar::FormatToolbar(QTextEdit *edit, QWidget *parent)
    : FormatToolbar(parent)
{
    setTextEdit(edit);
}

FormatToolbar::~FormatToolbar()
{
    // The popup is created under the toolbar's parent, so it would outlive the toolbar if it were
    // not deleted here. It is null when the colour button was never pressed.
    if (m_colorPopup) {
        m_colorPopup->close();
        delete m_colorPopup.data();
    }
}

void FormatToolbar::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FormatToolbar"));
    resize(631, 34);
    setWindowTitle(QStringLiteral("Form"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Active, QPalette::Base, QColor(229, 229, 229));
    palette.setColor(QPalette::Inactive, QPalette::Base, QColor(229, 229, 229));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(240, 240, 240));
    setPalette(palette);

    m_outerLayout = new QHBoxLayout(this);
    m_outerLayout->setObjectName(QStringLiteral("horizontalLayout"));
    const QMargins m = m_outerLayout->contentsMargins();
    // Only the top and bottom margins are fixed; the side margins stay as the style gives them.
    m_outerLayout->setContentsMargins(m.left(), 2, m.right(), 2);
    auto *inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_outerLayout->addLayout(inner);

    m_fontBox = new QFontComboBox(this);
    m_fontBox->setObjectName(QStringLiteral("fontComboBox"));
    inner->addWidget(m_fontBox);
    m_sizeBox = new QComboBox(this);
    m_sizeBox->setObjectName(QStringLiteral("sizeComboBox"));
    m_sizeBox->setMinimumSize(82, 0);
    inner->addWidget(m_sizeBox);
    m_buttons = new QHBoxLayout;
    m_buttons->setObjectName(QStringLiteral("buttons"));
    m_buttons->setSpacing(5);
    inner->addLayout(m_buttons);
    // The expanding spacer takes up spare width, which keeps the controls together on the left.
    inner->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Without this attribute Qt delivers no touch events here, and event() would never reach
    // touchEvent().
    setAttribute(Qt::WA_AcceptTouchEvents);
    // textActivated fires on a user's choice and not when updateFromCursor() sets the text, so
    // showing a format does not write it back into the document.
    connect(m_fontBox, &QComboBox::textActivated, this,
            &FormatToolbar::fontFamilyChanged);
    // Must come before lineEdit(), which is null for a box that is not editable.
    m_sizeBox->setEditable(true);
    m_sizeBox->lineEdit()->setMaxLength(3);
    m_sizeBox->setMinimumWidth(2 * m_sizeBox->sizeHint().width());
    m_sizeBox->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    connect(m_sizeBox, &QComboBox::textActivated, this,
            &FormatToolbar::textSizeChanged);

    addButton(QStringLiteral("format_color"), &FormatToolbar::colorClicked);
    m_boldButton = addButton(QStringLiteral("bold-text-option"), &FormatToolbar::boldClicked);
    m_italicButton = addButton(QStringLiteral("italicize-text"), &FormatToolbar::italicClicked);
    m_underlineButton = addButton(QStringLiteral("underline-text-option"), &FormatToolbar::underlineClicked);
    m_strikeOutButton = addButton(QStringLiteral("strikethrough"), &FormatToolbar::strikethroughClicked);
    m_alignLeftButton = addButton(QStringLiteral("align-to-left"), &FormatToolbar::alignLeftClicked);
    m_alignCenterButton = addButton(QStringLiteral("center-text-alignment"), &FormatToolbar::alignCenterClicked);
    m_alignRightButton = addButton(QStringLiteral("align-to-right"), &FormatToolbar::alignRightClicked);
    // The colour button is left out because it opens a popup and has no on or off state to show.
    for (CommandBarButton *toggle : {m_boldButton, m_italicButton, m_underlineButton, m_strikeOutButton,
                                     m_alignLeftButton, m_alignCenterButton, m_alignRightButton})
        toggle->setActiveBackground(true);

    m_fontBox->setStyleSheet(scrollbarsStyleSheet());
    // The application sheet's combo-box rule sets a minimum width of 2em, which
    // replaces the widget's own minimum and left room for one digit only. The
    // box's own rule keeps it at least 82 pixels wide (contents, padding and
    // border), so a size of up to three digits shows whole beside the arrow.
    m_sizeBox->setStyleSheet(scrollbarsStyleSheet()
                             + QStringLiteral("\nQComboBox { min-width: 72px; }\n"));
    setAutoFillBackground(false);
    // Leaves the area outside the rounded panel see-through, so the corners and the space around
    // the close circle show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
}

CommandBarButton *FormatToolbar::addButton(const QString &name, void (FormatToolbar::*slot)())
{
    auto *button = new CommandBarButton(name, this);
    button->setButtonSize(30);
    button->setIcon(QStringLiteral(":/icons/svg/%1.svg").arg(name));
    button->setHighlightOnRelease(true);
    // The buttons appear from left to right in the order of the addButton() calls.
    m_buttons->addWidget(button);
    connect(button, &CommandBarButton::clicked, this, slot);
    return button;
}

void FormatToolbar::setTextEdit(QTextEdit *edit)
{
    m_textEdit = edit;
    // A null edit only clears the pointer; the handlers then find nothing to format and leave the
    // text alone.
    if (!edit)
        return;
    const QList<int> sizes = QFontDatabase::standardSizes();
    for (int size : sizes)
        m_sizeBox->addItem(QString::number(size));
    // pointSizeF() is -1 for a font sized in pixels. No standard size equals that, so the index
    // stays -1 and no entry is selected.
    const double own = edit->font().pointSizeF();
    int current = -1;
    for (int i = 0; i < sizes.size(); ++i) {
        if (sizes[i] == own)
            current = i;
    }
    m_sizeBox->setCurrentIndex(current);
    connect(edit, &QTextEdit::cursorPositionChanged, this, &FormatToolbar::cursorPositionChanged);
    connect(edit, &QTextEdit::selectionChanged, this, &FormatToolbar::selectionChanged);
    // Bound to the document the edit holds at this moment; a document set on the edit later is not
    // watched.
    connect(edit->document(), &QTextDocument::contentsChange, this, &FormatToolbar::contentsChange);
}

// --- merging formats ---------------------------------------------------------------

void FormatToolbar::mergeFormatOnWordOrSelection(const QTextCharFormat &format)
{
    if (!m_textEdit)
        return;
    // textCursor() returns a copy, so selecting the word below does not change the selection the
    // user sees.
    QTextCursor cursor = m_textEdit->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    // Sets the format for typing as well. With the caret inside "hello" and nothing selected, bold
    // changes the whole word and whatever is typed next.
    m_textEdit->mergeCurrentCharFormat(format);
}

void FormatToolbar::mergeFormatOnSelection(const QTextCharFormat &format)
{
    if (!m_textEdit)
        return;
    QTextCursor cursor = m_textEdit->textCursor();
    // Unlike the word variant, this leaves both the text and the typing format alone when nothing
    // is selected. Highlighting relies on that.
    if (!cursor.hasSelection())
        return;
    cursor.mergeCharFormat(format);
    m_textEdit->mergeCurrentCharFormat(format);
}

void FormatToolbar::clearBackground(QTextCursor cursor)
{
    QTextCharFormat format;
    // A merge can overwrite a property but not remove it, so the highlight is cleared by writing
    // an explicit empty brush.
    format.setBackground(QBrush(Qt::NoBrush));
    cursor.mergeCharFormat(format);
}

// Choosing from a box can take the keyboard focus; this gives it back so that typing goes on in
// the text.
void FormatToolbar::focusEdit()
{
    if (m_textEdit)
        m_textEdit->setFocus();
}

// --- slots -----------------------------------------------------------------------

void FormatToolbar::fontFamilyChanged(const QString &family)
{
    QTextCharFormat format;
    setTextFamily(format, family);
    mergeFormatOnWordOrSelection(format);
    focusEdit();
}

void FormatToolbar::textSizeChanged(const QString &text)
{
    bool ok = false;
    const double size = text.toDouble(&ok);
    // "12" or "9.5" is applied, while "abc" or "0" changes no text. The focus change and the
    // signal follow in either case.
    if (ok && size > 0) {
        QTextCharFormat format;
        format.setFontPointSize(size);
        mergeFormatOnWordOrSelection(format);
    }
    focusEdit();
    emit fontSizeChanged();
}

void FormatToolbar::boldClicked()
{
    // The flag flips first and is then applied to the whole range, so a selection that is partly
    // bold becomes uniform instead of each part being inverted. The other three style toggles work
    // the same way.
    m_bold = !m_bold;
    m_boldButton->setActive(m_bold);
    mergeFormatOnWordOrSelection(weightFormat(m_bold));
    focusEdit();
}

void FormatToolbar::italicClicked()
{
    m_italic = !m_italic;
    m_italicButton->setActive(m_italic);
    QTextCharFormat format;
    format.setFontItalic(m_italic);
    mergeFormatOnWordOrSelection(format);
    focusEdit();
}

void FormatToolbar::underlineClicked()
{
    m_underline = !m_underline;
    m_underlineButton->setActive(m_underline);
    QTextCharFormat format;
    format.setFontUnderline(m_underline);
    mergeFormatOnWordOrSelection(format);
    focusEdit();
}

void FormatToolbar::strikethroughClicked()
{
    m_strikeOut = !m_strikeOut;
    m_strikeOutButton->setActive(m_strikeOut);
    QTextCharFormat format;
    format.setFontStrikeOut(m_strikeOut);
    mergeFormatOnWordOrSelection(format);
    focusEdit();
}

void FormatToolbar::alignLeftClicked()
{
    // The three alignment buttons exclude one another by hand, so each handler sets all three.
    // Pressing the active one again leaves it on.
    m_alignLeftButton->setActive(true);
    m_alignCenterButton->setActive(false);
    m_alignRightButton->setActive(false);
    // In a right-to-left paragraph a plain AlignLeft means the leading edge, which is on the
    // right. AlignAbsolute makes it the physical left.
    if (m_textEdit)
        m_textEdit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

void FormatToolbar::alignCenterClicked()
{
    m_alignLeftButton->setActive(false);
    m_alignCenterButton->setActive(true);
    m_alignRightButton->setActive(false);
    if (m_textEdit)
        m_textEdit->setAlignment(Qt::AlignHCenter);
}

void FormatToolbar::alignRightClicked()
{
    m_alignLeftButton->setActive(false);
    m_alignCenterButton->setActive(false);
    m_alignRightButton->setActive(true);
    if (m_textEdit)
        m_textEdit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
}

void FormatToolbar::colorClicked()
{
    // A popup that still exists is shown again, so its signals are connected only once.
    if (m_colorPopup) {
        m_colorPopup->show();
        m_colorPopup->raise();
        return;
    }
    auto *colours = new TextColorPopup(nullptr);
    // The starting colour is set before the signals are connected below, so it cannot come back as
    // a user's choice.
    if (m_textEdit)
        colours->setTextColor(m_textEdit->textColor());
    m_colorPopup = new CommandBarPopup(colours, parentWidget());
    m_colorPopup->move(geometry().right(), geometry().top());
    m_colorPopup->resize(340, 300);
    m_colorPopup->show();
    connect(colours, &TextColorPopup::textColorChanged, this, &FormatToolbar::textColorChosen);
    connect(colours, &TextColorPopup::highlightColorChanged, this, &FormatToolbar::highlightColorChosen);
}

void FormatToolbar::textColorChosen(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color));
    mergeFormatOnWordOrSelection(format);
}

void FormatToolbar::highlightColorChosen(const QColor &color)
{
    QTextCharFormat format;
    // Transparent stands for "no highlight" and is stored as an empty brush, because
    // toggleHighlight() tests the brush style and would take a solid transparent brush for a
    // highlight.
    if (color == QColor(Qt::transparent))
        format.setBackground(QBrush(Qt::NoBrush));
    else
        format.setBackground(QBrush(color));
    mergeFormatOnSelection(format);
    // Kept even when nothing was selected, since cursorPositionChanged() uses it in highlight
    // mode.
    m_highlightColor = color;
}

void FormatToolbar::toggleHighlight()
{
    if (!m_highlightMode && m_textEdit) {
        QTextCursor cursor = m_textEdit->textCursor();
        // Pressed over highlighted text, the toggle removes the highlight and leaves the mode off
        // without a signal. charFormat() looks at one character by the cursor's end of the
        // selection, so that character decides for a mixed selection.
        if (cursor.hasSelection() && backgroundOf(cursor.charFormat()).style() != Qt::NoBrush) {
            QTextCharFormat format;
            format.setBackground(QBrush(Qt::NoBrush));
            cursor.mergeCharFormat(format);
            return;
        }
    }
    m_highlightMode = !m_highlightMode;
    emit highlightToggled(m_highlightMode);
}

void FormatToolbar::cursorPositionChanged()
{
    if (!m_textEdit)
        return;
    // An empty document has no character to read a format from, so the flow is reversed: the
    // family and size in the boxes go into the edit, and the first typed text takes them.
    if (m_textEdit->document()->isEmpty()) {
        bool ok = false;
        const double size = m_sizeBox->currentText().toDouble(&ok);
        if (ok && size > 0) {
            QTextCharFormat format;
            setTextFamily(format, m_fontBox->currentText());
            format.setFontPointSize(size);
            mergeFormatOnWordOrSelection(format);
            return;
        }
    } else {
        updateFromCursor();
    }
    // The position also changes while a selection is being dragged, so the highlight follows the
    // selection as it grows.
    if (m_highlightMode) {
        QTextCharFormat format;
        format.setBackground(QBrush(m_highlightColor));
        mergeFormatOnSelection(format);
    }
}

void FormatToolbar::selectionChanged() {}

void FormatToolbar::contentsChange(int position, int charsRemoved, int charsAdded)
{
    // Only pure insertions pass. Qt reports a format change as equal numbers removed and added, so
    // the merge made at the end of this function does not set it off again.
    if (!m_textEdit || charsAdded <= 0 || charsRemoved != 0)
        return;
    QTextDocument *doc = m_textEdit->document();
    const QBrush before = backgroundOf(formatBefore(doc, position));
    // With 3 characters inserted at 5, they fill 5 to 7. Position 5 reads character 4, just before
    // them, and position 9 reads character 8, just after. At the document's end the second lookup
    // is out of range and counts as no background.
    const QBrush after = backgroundOf(formatBefore(doc, position + charsAdded + 1));
    // Equal backgrounds on both sides mean the insertion lies inside one run, so its highlight is
    // kept.
    if (before == after)
        return;
    // Typing at the edge of a highlighted run does not continue the highlight.
    QTextCursor cursor(doc);
    cursor.setPosition(position);
    // Clamped to the last valid position, because setPosition() refuses one beyond it and would
    // leave the selection empty.
    cursor.setPosition(std::min(position + charsAdded, doc->characterCount() - 1), QTextCursor::KeepAnchor);
    clearBackground(cursor);
}

void FormatToolbar::updateFromCursor()
{
    if (!m_textEdit)
        return;
    const QTextCharFormat format = m_textEdit->currentCharFormat();
    const QFont fallback = m_textEdit->document()->defaultFont();
    QString family = format.fontFamily();
    if (family.isEmpty())
        family = fallback.family();
    double size = format.fontPointSize();
    // fontPointSize() is 0 when the format sets no size, and the document's default font then
    // supplies it.
    if (size <= 0)
        size = fallback.pointSizeF();
    // The family is shown as the text has it, even one this computer lacks.
    m_fontBox->setEditText(family);
    // Trailing zeros are dropped, so 12.0 shows as "12" and 10.5 as "10.5".
    m_sizeBox->setEditText(QString::number(size, 'g', 6));
    // The flags are updated along with the buttons, because the click handlers invert the flags.
    // Only the exact Bold weight counts, so a click on demi-bold text makes it bold.
    m_bold = format.fontWeight() == QFont::Bold;
    m_italic = format.fontItalic();
    m_underline = format.fontUnderline();
    m_strikeOut = format.fontStrikeOut();
    m_boldButton->setActive(m_bold);
    m_italicButton->setActive(m_italic);
    m_underlineButton->setActive(m_underline);
    m_strikeOutButton->setActive(m_strikeOut);
    update();
}

// --- close button ------------------------------------------------------------------

void FormatToolbar::setCloseButtonVisible(bool visible)
{
    // The size below changes by a fixed step, so a repeated call with the same value would grow or
    // shrink the toolbar again.
    if (visible == m_closeButtonVisible)
        return;
    m_closeButtonVisible = visible;
    if (visible) {
        // The widget grows by the strip that paintEvent() leaves out of the panel, so the panel
        // itself keeps its size.
        resize(width() + extraWidth, height() + extraHeight);
        m_outerLayout->setContentsMargins(0, extraHeight, extraWidth, 0);
    } else {
        resize(width() - extraWidth, height() - extraHeight);
        m_outerLayout->setContentsMargins(0, 0, 0, 0);
    }
    // Place the boxes and buttons now, so that none still covers the close
    // button's corner when the next tap arrives.
    m_outerLayout->activate();
}

QRectF FormatToolbar::closeButtonRect() const
{
    const QRect r = rect();
    // QRect::right() is one less than the width for a rectangle starting at 0, so at width 631 the
    // square ends at x 630.
    return QRectF(r.right() - closeArea, r.top(), closeArea, closeArea);
}

void FormatToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF panel = rect();
    if (m_closeButtonVisible)
        panel.adjust(0, extraHeight, -extraWidth, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#383838")));
    painter.drawRoundedRect(panel, 10, 10, Qt::AbsoluteSize);
    if (!m_closeButtonVisible)
        return;
    const double r = closeDiameter / 2;
    // The casts cut off fractions: with the panel's right edge at 631, the left side is int(631 +
    // 7.5 - 9.1) = 629.
    QRect circle(int(panel.right() + toolbarCloseOffsetX - r), int(panel.top() - toolbarCloseOffsetY - r), 18, 18);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::gray, 2));
    painter.drawEllipse(circle);
    // Within the 18 pixel circle the cross runs from 6 to 12, which makes it 7 pixels wide.
    const QRect cross = circle.adjusted(6, 6, -5, -5);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.bottomLeft(), cross.topRight());
}

// --- pointer input -------------------------------------------------------------------

bool FormatToolbar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touchEvent(static_cast<QTouchEvent *>(event));
        // True only says the event was handled here. Whether the touch is accepted depends on the
        // event's own flag, which TouchBegin may clear.
        return true;
    default:
        return QWidget::event(event);
    }
}

void FormatToolbar::touchEvent(QTouchEvent *event)
{
    noteTouchNow();
    switch (event->type()) {
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        // The child sees the end or the cancel before the dispatcher goes. Deletion is deferred,
        // but the pointer is cleared at once so that the next touch starts without it.
        if (m_touchDispatcher) {
            m_touchDispatcher->dispatch(event);
            m_touchDispatcher->deleteLater();
            m_touchDispatcher = nullptr;
        }
        // A cancelled touch never closes, even if it began on the close button.
        const bool close = m_closePressed && event->type() == QEvent::TouchEnd;
        m_closePressed = false;
        if (close)
            emit closeRequested();
        break;
    }
    case QEvent::TouchBegin: {
        if (event->touchPoints().isEmpty())
            return;
        const QPoint p = event->touchPoints().first().pos().toPoint();
        m_closePressed = m_closeButtonVisible && closeButtonRect().contains(p);
        QWidget *child = childAt(p);
        // A child that accepts touches gets them from Qt directly; only the others need the
        // dispatcher, which stays with this child until the touch ends.
        if (child && !child->testAttribute(Qt::WA_AcceptTouchEvents)) {
            m_touchDispatcher = new EventDispatcher(child, this);
            m_touchDispatcher->dispatch(event);
        }
        // A touch on the bare panel is of no use here, and ignoring its begin leaves it to the
        // widgets behind.
        if (!m_touchDispatcher && !m_closePressed)
            event->ignore();
        break;
    }
    case QEvent::TouchUpdate:
        if (m_touchDispatcher)
            m_touchDispatcher->dispatch(event);
        break;
    default:
        break;
    }
}

void FormatToolbar::mousePressEvent(QMouseEvent *event)
{
    // The base class ignores the event, so accepting it has to come afterwards.
    QWidget::mousePressEvent(event);
    m_closePressed = m_closeButtonVisible && closeButtonRect().contains(event->pos());
    if (m_closePressed)
        event->accept();
}

void FormatToolbar::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Both press and release must fall on the button, so sliding off it cancels. Visibility is
    // tested again because the button may have been hidden in between.
    const bool close = m_closePressed && m_closeButtonVisible && closeButtonRect().contains(event->pos());
    // Cleared before the signal, so the press is over whatever a connected slot does.
    m_closePressed = false;
    if (close) {
        emit closeRequested();
        event->accept();
    }
}
