#pragma once

#include "canvas/CanvasServices.h"

#include <functional>

/// What the lesson window makes for its canvases (and the desktop overlay's):
/// the hold menus of mainwindow/CanvasMenus, the text editors' touch menu,
/// the command bar's crop popup, the log line of a video that cannot play,
/// the style popup, where popups may lie (beside the command bar of the
/// canvas's window), the editors' file browser and format bar
/// (LessonDialogServices), and the lock screen's PIN dialog, which the start screen
/// (above the lesson window) installs. One instance for the whole process;
/// it holds no state of a window. GUI thread only.
class LessonCanvasServices : public CanvasServices
{
public:
    static LessonCanvasServices &instance();

    QWidget *contextMenu(Canvas *canvas, ShapePtr shape, QPoint point) override;
    QWidget *textMenu(QWidget *editor, QWidget *parent) override;
    QWidget *cropPopup(Canvas *canvas, const QList<PopupButton> &buttons, QWidget *parent,
                       std::function<void()> closed) override;
    void logUnloadedVideo(const ShapePtr &shape) override;
    QWidget *stylePopup(Canvas *canvas) override;
    QDialog *lockScreen() override;
    /// Leaves out the command bar of the canvas's lesson window.
    QRect popupArea(const Canvas *canvas) override;
    /// LessonDialogServices::instance().
    DialogServices &dialogs() override;

    /// Makes the lock screen's PIN dialog; null: no lock screen.
    using LockScreenMaker = std::function<QDialog *()>;
    void setLockScreenMaker(LockScreenMaker maker) { m_lockScreenMaker = std::move(maker); }

private:
    LockScreenMaker m_lockScreenMaker;
};
