#pragma once

#include <QObject>

#include <functional>

class QWidget;

/// Keeps a full-window overlay (curtain, spotlight, ruler) on its parent's
/// whole rectangle: the overlay takes the parent's rect() now and again after
/// every resize of the parent, then `resized` runs (to keep content inside).
/// A lesson opened on a board of another size therefore still covers the
/// whole window. Owned by the overlay (its Qt child). GUI thread only.
class OverlayGeometry : public QObject
{
public:
    OverlayGeometry(QWidget *overlay, std::function<void()> resized = {});

    /// Sets the overlay to its parent's rectangle (nothing without parent).
    void follow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_overlay;
    std::function<void()> m_resized;
};
