#pragma once

#include "ui/EventDispatcher.h"
#include "ui/Menu.h"

#include <QPointer>
#include <QTextEdit>

/// The rich-text edit of the board, usable with fingers: it takes touch
/// itself and turns each touch sequence into mouse events, its context menu
/// is the large touch Menu with "Copy", "Cut" and "Paste", and it pastes
/// plain text only. The in-place text editor, the task dialog and the medical
/// record dialog use it. GUI thread only.
class TextEditEx : public QTextEdit
{
    Q_OBJECT

public:
    explicit TextEditEx(QWidget *parent = nullptr);

    /// The touch menu for any text edit: "Copy", "Cut", "Paste" acting on
    /// `edit`. Its parent is `menuParent`, else the edit's parent widget; not
    /// shown yet.
    static Menu *createContextMenu(QTextEdit *edit, QWidget *menuParent = nullptr);
    /// Makes the edit's context-menu requests open its touch menu.
    static void installContextMenu(TextEditEx *edit);
    /// Opens the touch menu at `position` (edit coordinates), replacing a menu
    /// still open.
    static void showContextMenu(TextEditEx *edit, QPoint position);

    /// The open context menu, null when none.
    Menu *contextMenu() const { return m_contextMenu; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    virtual void touchEvent(QEvent *event);

private:
    QPointer<EventDispatcher> m_touchDispatcher;
    QPointer<Menu> m_contextMenu;
};

/// Puts the selection of `edit` on the clipboard as plain text; nothing
/// without a selection.
void copyPlainText(QTextEdit *edit);
/// copyPlainText, then removes the selection; nothing without one.
void cutPlainText(QTextEdit *edit);
/// Pastes the clipboard as plain text; the edit accepts rich text afterwards.
void pastePlainText(QTextEdit *edit);
