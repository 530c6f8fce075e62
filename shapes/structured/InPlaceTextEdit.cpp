/*
 * Runs a plain-text edit on top of a shape, from laying an editor, an optional extra widget and a
 * keyboard over its canvas to writing the text back. open() builds the undo step and then start()
 * creates and wires the widgets, so the step exists before the shape is touched. From there the
 * edit is driven by signals: text changes resize the editor, closing the keyboard leads to
 * finish(), and the loss of the shape leads to abandon(). Both endings set m_ended first, release
 * the widgets and delete the object later. The shape, canvas and widgets are held through
 * QPointer, so each is checked before use.
 */
#include "shapes/structured/InPlaceTextEdit.h"

#include "canvas/Canvas.h"
#include "canvas/TextEditorCount.h"
#include "document/FramedShape.h"
#include "document/ShapeEditCommand.h"
#include "ui/VirtualKeyboard.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <memory>

InPlaceTextEdit *InPlaceTextEdit::open(FramedShape *shape, bool fresh, Setup setup)
{
    if (!shape)
        return nullptr;
    Canvas *canvas = shape->canvas();
    if (!canvas)
        return nullptr;
    auto *edit = new InPlaceTextEdit(shape, canvas, std::move(setup));
    if (ShapePtr self = ShapeEditCommand::sharedOf(shape)) {
        // The setup was moved into the edit, so it is read back from there. The functions are
        // copied into the lambdas because the undo step can outlive the edit, which deletes
        // itself.
        const Setup &s = edit->m_setup;
        auto text = s.text;
        auto setText = s.setText;
        auto captureMore = s.capture;
        auto restoreMore = s.restore;
        using Content = std::pair<QString, std::any>;
        auto capture = [text, captureMore]() -> std::any {
            return Content(text ? text() : QString(), captureMore ? captureMore() : std::any());
        };
        auto restore = [setText, restoreMore](const std::any &value, const std::any &) {
            // The pointer form of any_cast gives null for a value of another type instead of
            // throwing, and such a value leaves the shape as it is.
            const auto *content = std::any_cast<Content>(&value);
            if (!content)
                return;
            if (setText)
                setText(content->first);
            if (restoreMore)
                restoreMore(content->second);
        };
        edit->m_command = std::make_shared<ShapeEditCommand>(self, capture, restore);
    }
    edit->start(fresh);
    return edit;
}

InPlaceTextEdit::InPlaceTextEdit(FramedShape *shape, Canvas *canvas, Setup setup)
    : m_shape(shape)
    , m_canvas(canvas)
    , m_setup(std::move(setup))
{
}

InPlaceTextEdit::~InPlaceTextEdit()
{
    // Only reached after the end (or the canvas's going): nothing stays open.
    releaseWidgets();
}

QSizeF InPlaceTextEdit::idealTextSize(QTextDocument *document)
{
    // Setting a text width lays the document out again, so this is done on a clone and the text on
    // screen keeps its layout. The clone has no parent and is freed here.
    std::unique_ptr<QTextDocument> copy(document->clone());
    copy->setTextWidth(4000);
    QSizeF size = copy->documentLayout()->documentSize();
    size.setWidth(copy->idealWidth());
    return size;
}

bool InPlaceTextEdit::isReturnPress(QEvent *event)
{
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return;
}

void InPlaceTextEdit::hideQuickItem()
{
    if (m_shape && m_shape->hasQuickItem())
        m_shape->quickItem()->setVisible(false);
}

void InPlaceTextEdit::start(bool fresh)
{
    FramedShape *shape = m_shape;
    Canvas *canvas = m_canvas;
    if (m_setup.setEditing)
        m_setup.setEditing(true);
    // The editor shows the shape now: the scene leaves it out, whatever the
    // shape paints meanwhile (a group its box and title).
    canvas->setEditedInPlace(shape, true);
    canvas->repaintAll();
    // An item of its own is painted again and hidden.
    shape->update(true);
    hideQuickItem();

    QRectF r = shape->boundingRect();
    // Taken before the rectangle is widened, and used as the lower limit in resizeToText(). A
    // shape 150 wide opens an editor 300 wide, but the limit stays 150.
    m_startingWidth = r.width();
    if (r.width() < minimumEditorWidth)
        r.setWidth(smallEditorWidth);
    if (r.height() < minimumEditorHeight)
        r.setHeight(smallEditorHeight);

    m_editor = new QTextEdit(canvas);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setGeometry(r.toRect());
    m_editor->setFont(QFont(QStringLiteral("Lato Semibold"), fontPointSize));
    m_editor->setPlainText(m_setup.text ? m_setup.text() : QString());
    if (m_setup.frameless)
        m_editor->setFrameStyle(0);
    m_editor->setInputMethodHints(m_editor->inputMethodHints() | Qt::ImhNoTextHandles);
    m_editor->show();

    if (fresh) {
        QTextCharFormat format;
        format.setFontFamily(QStringLiteral("Lato Semibold"));
        format.setFontPointSize(fontPointSize);
        QTextCursor all(m_editor->document());
        all.select(QTextCursor::Document);
        all.setBlockCharFormat(format);
    }

    if (m_setup.makeToolbar)
        m_toolbar = m_setup.makeToolbar(r);

    // The scene's input panel comes before the keyboard (made on first use).
    canvas->prepareKeyboardInput();
    m_keyboard = new VirtualKeyboard(canvas);
    placeKeyboard(r);
    m_keyboard->show();

    noteTextEditorOpened();
    // Connected without this object as receiver, so the disconnect in finish() leaves it in place
    // and the count still drops when the keyboard is destroyed.
    connect(m_keyboard, &QObject::destroyed, &noteTextEditorClosed);
    // While an edit counts, shapes hide their edit buttons and selection
    // frames: the canvas draws them again without.
    canvas->redraw();

    m_editor->installEventFilter(shape);

    connect(m_keyboard, &QDialog::rejected, this, &InPlaceTextEdit::finish);
    // Connected only after the text and format are set, so filling the editor does not resize it.
    connect(m_editor, &QTextEdit::textChanged, this, &InPlaceTextEdit::resizeToText);
    connect(shape, &QObject::destroyed, this, &InPlaceTextEdit::abandon);
    // The canvas owns the widgets: when it goes, so does the edit. (The
    // canvas says so before its children go, while pointers to it still
    // answer.)
    connect(canvas, &QObject::destroyed, this, [this] {
        m_canvas = nullptr;
        deleteLater();
    });

    // The text "Text" is selected whole, so the first key typed replaces it; with other text,
    // typing goes on at its end.
    QTextCursor cursor = m_editor->textCursor();
    if (m_editor->toPlainText() == QLatin1String("Text"))
        cursor.select(QTextCursor::Document);
    else
        cursor.movePosition(QTextCursor::End);
    m_editor->setTextCursor(cursor);
    m_editor->setFocus();
}

void InPlaceTextEdit::placeKeyboard(const QRectF &editorRect)
{
    Canvas *canvas = m_canvas;
    const QSize size = m_keyboard->size();
    QRectF k = editorRect.translated(0, editorRect.height());
    // Moves the keyboard left until its right edge meets the canvas edge: at left 700 and 600 wide
    // on a canvas of 1000, it overshoots by 300 and moves to 400.
    if (k.left() + size.width() > canvas->width())
        k.moveLeft(k.left() - (k.left() + size.width() - canvas->width()));
    if (k.top() + size.height() > canvas->height()) {
        // start() makes the toolbar before placing the keyboard, so its position is known here.
        // With an editor top of 600, no toolbar and a keyboard 300 high, the keyboard goes to 300.
        const double anchorTop = m_toolbar ? m_toolbar->geometry().top() : editorRect.top();
        k.moveTop(anchorTop - size.height());
    }
    m_keyboardRect = QRect(k.topLeft().toPoint(), size);
    m_keyboard->move(canvas->mapToGlobal(m_keyboardRect.topLeft()));
}

void InPlaceTextEdit::resizeToText()
{
    if (!m_editor)
        return;
    const QSizeF ideal = idealTextSize(m_editor->document());
    // Leaves one font size of room on each side: at 20 points, an ideal width of 170 gives 210,
    // unless the starting width is larger.
    const double width = std::max(m_startingWidth, ideal.width() + 2 * m_editor->font().pointSizeF());
    m_editor->resize(int(width), m_editor->height());
    hideQuickItem();
}

void InPlaceTextEdit::finish()
{
    if (m_ended)
        return;
    // Set before anything else, so a signal or callback that leads back here during the ending
    // returns at once.
    m_ended = true;
    if (m_shape)
        disconnect(m_shape, nullptr, this, nullptr);
    if (m_keyboard)
        disconnect(m_keyboard, nullptr, this, nullptr);
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    // Once this edit no longer counts, the canvas draws the edit buttons and
    // selection frames again.
    if (m_keyboard) {
        // Runs after the count has dropped, since that slot was connected first and slots run in
        // connection order. The keyboard's deferred deletion is also posted before this object's
        // own, so the receiver still exists.
        connect(m_keyboard, &QObject::destroyed, this, [this] {
            if (m_canvas)
                m_canvas->redraw();
        });
    }

    if (m_shape) {
        if (m_setup.setEditing)
            m_setup.setEditing(false);
        // The text has to be read before releaseWidgets() clears m_editor; the toolbar is likewise
        // still open for the callback below.
        if (m_setup.setText && m_editor)
            m_setup.setText(m_editor->toPlainText());
        if (m_setup.ending)
            m_setup.ending(m_toolbar);
    }
    releaseWidgets();
    if (m_shape) {
        // The scene shows the shape again, as it is now (also where its area
        // stayed as it was).
        if (m_canvas)
            m_canvas->setEditedInPlace(m_shape, false);
        const bool ownItem = m_shape->hasQuickItem();
        if (ownItem)
            m_shape->updateQuickItem(false);
        m_shape->update(true);
        if (ownItem)
            m_shape->quickItem()->setVisible(true);
    }
    if (m_shape && m_setup.ended)
        m_setup.ended();
    // Pushed last, so the changes made by setText, ending and ended all belong to the step. There
    // is no command when open() found no shared owner for the shape.
    if (m_shape && m_command)
        ShapeEditCommand::push(m_command);
    m_command.reset();
    deleteLater();
}

// With the shape gone, the typed text is dropped and no undo step is pushed.
void InPlaceTextEdit::abandon()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_canvas && m_shape)
        m_canvas->setEditedInPlace(m_shape, false);
    releaseWidgets();
    deleteLater();
}

// Called at the end of the edit and again from the destructor; each pointer is cleared once
// released, so the second call finds nothing to do.
void InPlaceTextEdit::releaseWidgets()
{
    if (m_toolbar) {
        m_toolbar->close();
        m_toolbar->deleteLater();
        m_toolbar = nullptr;
    }
    if (m_editor) {
        m_editor->removeEventFilter(m_shape);
        m_editor->close();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (m_keyboard) {
        m_keyboard->deleteLater();
        m_keyboard = nullptr;
    }
}
