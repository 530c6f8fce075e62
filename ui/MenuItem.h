#pragma once

#include <QWidget>

#include <functional>

class QSvgRenderer;
class QTouchEvent;

/// One entry of a Menu: a white text label, or an icon on a white disc, that
/// runs its action when tapped or clicked.
///
/// A tap fires once, on the release of the first finger that lifts; further
/// fingers of the same touch and the mouse events the system makes from the
/// touch are ignored. clicked() is emitted before the action runs, so the menu
/// is already closed while the action runs. GUI thread; owned by its Qt parent
/// (the menu, through its layout).
class MenuItem : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    /// A text item sized to its label.
    MenuItem(const QString &text, Action action, QWidget *parent);
    /// An icon item; `icon` is not owned and must outlive the item. The
    /// creator gives the item its size.
    MenuItem(QSvgRenderer *icon, Action action, QWidget *parent);

    QSvgRenderer *icon() const { return m_icon; }

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void touchEvent(QTouchEvent *event);
    void fire();

    Action m_action;
    QSvgRenderer *m_icon = nullptr;
    // Set once the current touch has fired the item; cleared by the next TouchBegin.
    bool m_firedThisTouch = false;
};
