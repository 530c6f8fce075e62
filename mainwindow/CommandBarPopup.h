#pragma once

#include <QList>
#include <QWidget>

class CommandBarButton;
class QBoxLayout;

/// The rounded, translucent dark panel that opens beside a command-bar
/// button: a row of sub-buttons, or one content widget. Its close button at
/// the top-right corner hides it and emits closed(). A child widget of the
/// window that holds it (not a top-level window); owned by that parent.
/// GUI thread only.
class CommandBarPopup : public QWidget
{
    Q_OBJECT

public:
    /// Side of the square that reacts to the close button, pixels.
    static constexpr int closeSize = 38;
    /// Insets of the panel inside the widget: left and bottom, top, right.
    static constexpr int sideInset = 16;
    static constexpr int topInset = 23;
    static constexpr int rightInset = 26;

    /// A panel showing `buttons` in a row; the buttons become its children.
    CommandBarPopup(const QList<CommandBarButton *> &buttons, QWidget *parent);
    /// A panel wrapped around `content`, which becomes its child.
    CommandBarPopup(QWidget *content, QWidget *parent);

    QList<CommandBarButton *> buttons() const { return m_buttons; }
    QWidget *content() const { return m_content; }
    /// The panel's rectangle inside the widget.
    QRect panelRect() const;
    /// The square at the top-right corner that reacts to the close button.
    QRect closeButtonRect() const;

signals:
    /// The popup was closed by its close button and is hidden.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QBoxLayout *m_layout = nullptr;
    QList<CommandBarButton *> m_buttons;
    QWidget *m_content = nullptr;
    bool m_pressedOnClose = false;
};
