#include "mainwindow/TextEditSession.h"

#include "canvas/Canvas.h"
#include "canvas/TextEditorCount.h"
#include "document/Document.h"
#include "mainwindow/FormatToolbar.h"
#include "shapes/ink/LessonTextDocument.h"
#include "shapes/ink/Text.h"
#include "shapes/ink/TextEditCommand.h"
#include "shapes/ink/TextEditEx.h"
#include "ui/SystemKeyboard.h"
#include "ui/VirtualKeyboard.h"

#include <QGuiApplication>
#include <QHash>
#include <QInputMethod>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace {

std::function<bool(QWidget *)> &keyboardChooser()
{
    static std::function<bool(QWidget *)> chooser;
    return chooser;
}

std::function<bool()> &keyboardProbe()
{
    static std::function<bool()> probe;
    return probe;
}

QHash<const Text *, QPointer<TextEditSession>> &openSessions()
{
    static QHash<const Text *, QPointer<TextEditSession>> sessions;
    return sessions;
}

// The lesson window's editor opens on every text box.
[[maybe_unused]] const bool editorInstalled = [] {
    Text::setEditorOpener([](Text *box, bool createdByGesture) { TextEditSession::open(box, createdByGesture); });
    return true;
}();

bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) < 0.00001;
}

} // namespace

void TextEditSession::setSystemKeyboardChooser(std::function<bool(QWidget *)> chooser)
{
    keyboardChooser() = std::move(chooser);
}

void TextEditSession::setSystemKeyboardProbe(std::function<bool()> probe)
{
    keyboardProbe() = std::move(probe);
}

TextEditSession *TextEditSession::of(const Text *box)
{
    return openSessions().value(box);
}

void TextEditSession::finishAll(const Canvas *canvas)
{
    // finish() takes the session out of the list: walk a copy.
    const QList<QPointer<TextEditSession>> sessions = openSessions().values();
    for (const QPointer<TextEditSession> &session : sessions) {
        if (session && session->m_canvas == canvas)
            session->finish();
    }
}

TextEditSession *TextEditSession::open(Text *box, bool createdByGesture)
{
    Canvas *canvas = box ? box->canvas() : nullptr;
    if (!canvas || box->isEditing() || of(box))
        return nullptr;
    auto *session = new TextEditSession(box, canvas, createdByGesture);
    session->start(createdByGesture);
    return session;
}

TextEditSession::TextEditSession(Text *box, Canvas *canvas, bool)
    : m_box(box)
    , m_canvas(canvas)
{
    openSessions().insert(box, this);
}

TextEditSession::~TextEditSession()
{
    endCount();
    closeWidgets();
}

void TextEditSession::start(bool createdByGesture)
{
    Text *box = m_box;
    Canvas *canvas = m_canvas;
    if (!createdByGesture)
        m_command = std::make_shared<TextEditCommand>(box);
    box->setEditing(true);
    // The editor shows the box now: the scene leaves it out.
    canvas->setEditedInPlace(box, true);
    canvas->repaintAll();
    if (box->hasQuickItem()) {
        box->update(true);
        box->setQuickItemVisible(false);
    }

    QRectF rect = box->boundingRect();
    const bool tapSized = box->isCreatedByTap() && fuzzyEqual(rect.width(), Text::minimumBoxWidth)
        && fuzzyEqual(rect.height(), Text::minimumBoxHeight);
    m_startingWidth = rect.width();
    if (tapSized || rect.width() <= Text::smallBoxWidth)
        rect.setWidth(Text::editorWidth);
    if (tapSized || rect.height() <= Text::smallBoxHeight)
        rect.setHeight(Text::editorHeight);

    // The scene's input panel comes before the keyboard and the editor, as
    // the scene's own did when it held one from the start.
    canvas->prepareKeyboardInput();
    // The first key tap right after the built-in keyboard appears could be
    // lost while the input method was still coming up.
    QGuiApplication::inputMethod()->show();

    m_editor = new TextEditEx(canvas);
    // The editor's touch menu is the canvas's open menu: a press on the
    // canvas or a hold closes it like any other.
    TextEditEx *editor = m_editor;
    connect(m_editor, &QWidget::customContextMenuRequested, canvas,
            [canvas, editor](const QPoint &position) { canvas->showTextMenu(editor, position); });

    m_systemKeyboard = keyboardChooser() ? keyboardChooser()(canvas) : useSystemKeyboard(canvas);

    m_editor->setAttribute(Qt::WA_PaintOnScreen);
    const QFont font = box->document()->defaultFont();
    m_editor->setFont(font);
    QTextDocument *copy = LessonTextDocument::copyOf(*box->document(), m_editor);
    copy->setDefaultFont(font);
    copy->setTextWidth(-1);
    m_editor->setDocument(copy);
    m_editor->setFrameStyle(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (box->isAutoSize())
        m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Bound after the editor holds its copy, so that the toolbar follows the
    // document being typed into.
    m_toolbar = new FormatToolbar(m_editor, canvas);
    if (m_systemKeyboard)
        m_toolbar->setCloseButtonVisible(true);

    double toolbarTop = rect.y() - m_toolbar->height();
    if (toolbarTop < 0) {
        toolbarTop = 0;
        rect.moveTop(m_toolbar->height());
    }
    m_editor->setGeometry(rect.toRect());
    m_editor->show();
    m_editor->setStyleSheet(QStringLiteral("background: rgba(200, 200, 200, 0.01);"));
    m_toolbar->move(int(rect.x()), int(toolbarTop));
    m_toolbar->show();

    if (m_systemKeyboard) {
        m_keyboardSeen = false;
        m_missedPolls = 0;
        showSystemKeyboard();
    } else {
        m_keyboard = new VirtualKeyboard(nullptr);
        // A keyboard of its own window: under a window manager it has to
        // belong to the lesson's window, or a full-screen lesson covers it.
        m_keyboard->setOwnerWindow(canvas->window());
        placeKeyboard(rect);
        m_keyboard->show();
    }

    noteTextEditorOpened();
    m_counted = true;
    // While an edit counts, text boxes hide their edit buttons and selection
    // frames: the canvas draws them again without.
    canvas->redraw();

    if (m_keyboard) {
        connect(m_keyboard, &VirtualKeyboard::keyboardLoaded, this, [this] {
            if (m_editor)
                m_editor->setFocus();
        });
        connect(m_keyboard, &QDialog::rejected, this, &TextEditSession::finish);
    } else {
        m_timer = new QTimer(this);
        m_timer->setInterval(pollIntervalMs);
        connect(m_timer, &QTimer::timeout, this, &TextEditSession::poll);
        m_timer->start();
        connect(m_toolbar, &FormatToolbar::closeRequested, this, &TextEditSession::closeRequested);
    }
    if (box->isAutoSize()) {
        connect(m_editor, &QTextEdit::textChanged, this, &TextEditSession::autoGrow);
        connect(m_toolbar, &FormatToolbar::fontSizeChanged, this, &TextEditSession::autoGrow);
    }
    connect(canvas, &Canvas::leavingPage, this, &TextEditSession::finish);
    // Escape on a hardware keyboard does what the on-screen keyboard's close
    // button does.
    m_editor->installEventFilter(this);
    connect(box, &Text::leftPageWhileEditing, this, &TextEditSession::abandon);
    connect(box, &QObject::destroyed, this, &TextEditSession::abandon);

    if (m_keyboard)
        VirtualKeyboard::sendClick(m_editor->viewport());
    m_editor->setFocus();
    QTextCursor cursor = m_editor->textCursor();
    if (m_editor->toPlainText() == QLatin1String("Text"))
        cursor.select(QTextCursor::Document);
    else
        cursor.movePosition(QTextCursor::End);
    m_editor->setTextCursor(cursor);
    m_toolbar->updateFromCursor();
}

bool TextEditSession::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_ended) {
        if (m_timer)
            m_timer->stop();
        finish();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TextEditSession::placeKeyboard(const QRectF &rect)
{
    Canvas *canvas = m_canvas;
    QRectF r = rect.translated(0, rect.height());
    const QSize size = m_keyboard->size();
    if (size.width() + r.x() > canvas->width())
        r.moveLeft(r.x() - (size.width() + r.x() - canvas->width()));
    if (size.height() + r.y() > canvas->height()) {
        r.moveTop(m_toolbar->y() - size.height());
        if (r.top() < 0)
            r.moveTop(m_box->boundingRect().bottom() - size.height());
    }
    m_keyboard->move(canvas->mapToGlobal(r.topLeft().toPoint()));
}

void TextEditSession::autoGrow()
{
    if (!m_box || !m_editor || m_box->isResizeGuarded())
        return;
    const QSizeF natural = Text::naturalSize(m_editor->document());
    double cursorSize = m_editor->currentCharFormat().fontPointSize();
    if (cursorSize <= 0)
        cursorSize = m_editor->document()->defaultFont().pointSizeF();
    const double w = natural.width() + 2 * cursorSize;
    m_editor->resize(int(std::max(m_startingWidth, w)), m_editor->height());
    if (m_editor->toPlainText().isEmpty()) {
        m_box->setResizeGuard(true);
        Text::applyDefaultCharFormat(m_editor->document(), m_box->document()->defaultFont());
        m_editor->setCurrentCharFormat(m_editor->document()->begin().charFormat());
        m_box->setResizeGuard(false);
        emit m_editor->cursorPositionChanged();
    }
}

void TextEditSession::poll()
{
    if (m_ended)
        return;
    const bool visible = keyboardProbe() ? keyboardProbe()() : isSystemKeyboardVisible();
    if (!visible)
        ++m_missedPolls;
    if ((m_keyboardSeen && !visible) || m_missedPolls > maxMissedPolls) {
        if (m_timer)
            m_timer->stop();
        finish();
        return;
    }
    if (!m_keyboardSeen)
        m_keyboardSeen = visible;
}

void TextEditSession::closeRequested()
{
    if (m_ended)
        return;
    if (m_timer)
        m_timer->stop();
    finish();
}

void TextEditSession::finish()
{
    if (m_ended)
        return;
    if (!m_box) {
        abandon();
        return;
    }
    m_ended = true;
    Text *box = m_box;
    box->setEditing(false);
    // What the keyboard still composes (the first key it typed may wait there
    // as pre-edit text) belongs to the text.
    if (m_editor && m_editor->hasFocus())
        QGuiApplication::inputMethod()->commit();
    if (m_editor) {
        std::unique_ptr<QTextDocument> trimmed(Text::trimmedDocument(m_editor->document()));
        box->setDocument(trimmed.get());
        if (box->isAutoSize())
            box->fitToDocument(m_editor->document());
    }
    if (m_canvas)
        m_canvas->setEditedInPlace(box, false);
    closeWidgets();
    endCount();
    if (box->hasQuickItem()) {
        box->updateQuickItem(false);
        box->update(true);
        box->setQuickItemVisible(true);
    }
    if (m_canvas) {
        // Once this edit no longer counts, the edit buttons and selection
        // frames show again.
        m_canvas->redraw();
        emit m_canvas->requestResetTool();
        if (m_command && m_canvas->document()) {
            m_command->finish();
            m_canvas->document()->push(m_command);
        }
    }
    m_command.reset();
    openSessions().remove(box);
    emit ended();
    deleteLater();
}

void TextEditSession::abandon()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_box)
        m_box->setEditing(false);
    if (m_canvas && m_box)
        m_canvas->setEditedInPlace(m_box, false);
    closeWidgets();
    endCount();
    if (m_canvas)
        m_canvas->redraw();
    m_command.reset();
    for (auto it = openSessions().begin(); it != openSessions().end();) {
        if (it.value() == this || !it.value())
            it = openSessions().erase(it);
        else
            ++it;
    }
    emit ended();
    deleteLater();
}

void TextEditSession::closeWidgets()
{
    if (m_timer)
        m_timer->stop();
    if (m_toolbar) {
        m_toolbar->close();
        m_toolbar->deleteLater();
        m_toolbar = nullptr;
    }
    if (m_editor) {
        m_editor->close();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (m_keyboard) {
        disconnect(m_keyboard, nullptr, this, nullptr);
        m_keyboard->deleteLater();
        m_keyboard = nullptr;
    }
}

void TextEditSession::endCount()
{
    if (!m_counted)
        return;
    m_counted = false;
    noteTextEditorClosed();
}
