#include "shapes/ink/TextEditEx.h"

#include "ui/EventDispatcher.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/TouchTimestamp.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextCursor>
#include <QTouchEvent>

TextEditEx::TextEditEx(QWidget *parent)
    : QTextEdit(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setInputMethodHints(inputMethodHints() | Qt::ImhNoTextHandles);
}

bool TextEditEx::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touchEvent(event);
        return true;
    default:
        return QTextEdit::event(event);
    }
}

void TextEditEx::touchEvent(QEvent *event)
{
    noteTouchNow();
    auto *touch = static_cast<QTouchEvent *>(event);
    switch (event->type()) {
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (m_touchDispatcher) {
            m_touchDispatcher->dispatch(touch);
            m_touchDispatcher->deleteLater();
            m_touchDispatcher = nullptr;
        }
        break;
    case QEvent::TouchBegin:
        // A dispatcher left from a sequence that never ended dies with us.
        m_touchDispatcher = new EventDispatcher(this, this);
        m_touchDispatcher->dispatch(touch);
        break;
    case QEvent::TouchUpdate:
        if (m_touchDispatcher)
            m_touchDispatcher->dispatch(touch);
        break;
    default:
        break;
    }
}

void TextEditEx::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pastePlainText(this);
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TextEditEx::paintEvent(QPaintEvent *event)
{
    {
        // The cursor stays marked while the base class's blinking caret is off.
        QPainter painter(viewport());
        painter.fillRect(cursorRect(), Qt::black);
    }
    QTextEdit::paintEvent(event);
}

Menu *TextEditEx::createContextMenu(QTextEdit *edit, QWidget *menuParent)
{
    QWidget *parent = menuParent ? menuParent : edit->parentWidget();
    QPointer<QTextEdit> target(edit);
    const QList<QWidget *> items = {
        new MenuItem(QCoreApplication::translate("TextEditEx", "Copy"),
                     [target] {
                         if (target)
                             copyPlainText(target);
                     },
                     nullptr),
        new MenuItem(QCoreApplication::translate("TextEditEx", "Cut"),
                     [target] {
                         if (target)
                             cutPlainText(target);
                     },
                     nullptr),
        new MenuItem(QCoreApplication::translate("TextEditEx", "Paste"),
                     [target] {
                         if (target)
                             pastePlainText(target);
                     },
                     nullptr),
    };
    return new Menu(items, parent, true);
}

void TextEditEx::installContextMenu(TextEditEx *edit)
{
    connect(edit, &QWidget::customContextMenuRequested, edit,
            [edit](const QPoint &position) { showContextMenu(edit, position); });
}

void TextEditEx::showContextMenu(TextEditEx *edit, QPoint position)
{
    if (edit->m_contextMenu) {
        delete edit->m_contextMenu.data();
        edit->m_contextMenu = nullptr;
    }
    Menu *menu = createContextMenu(edit, nullptr);
    edit->m_contextMenu = menu;
    connect(menu, &Menu::closed, edit, [edit] { edit->m_contextMenu = nullptr; });
    const QPoint at = edit->parentWidget() ? edit->mapToParent(position) : position;
    menu->move(at);
    menu->show();
    menu->raise();
}

void copyPlainText(QTextEdit *edit)
{
    const QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection())
        return;
    auto *data = new QMimeData;
    // selectedText() marks paragraph breaks with U+2029.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    data->setText(text);
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void cutPlainText(QTextEdit *edit)
{
    QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection())
        return;
    copyPlainText(edit);
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

void pastePlainText(QTextEdit *edit)
{
    edit->setAcceptRichText(false);
    edit->paste();
    edit->setAcceptRichText(true);
}
