#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class Canvas;
class DialogServices;
class QDialog;
class QWidget;

/// What a canvas needs of the window that shows it and that it cannot make
/// itself: its popups know shape kinds and the command bar of folders above
/// the canvas. The lesson window hands its canvases an implementation
/// (mainwindow/LessonCanvasServices); a canvas without one (a test's, an
/// importer's) uses none(), which makes nothing: its holds, text holds and
/// crops then open nothing. GUI thread only.
class CanvasServices
{
public:
    virtual ~CanvasServices();

    /// The hold menu of `shape` held at `point` (canvas pixels), or of the
    /// empty canvas for null; null: no menu.
    virtual QWidget *contextMenu(Canvas *canvas, ShapePtr shape, QPoint point) = 0;
    /// The touch menu ("Copy", "Cut", "Paste") of a text editor, a child of
    /// `parent`; null: none.
    virtual QWidget *textMenu(QWidget *editor, QWidget *parent) = 0;
    /// One button of a popup: the command's name and what a press runs.
    struct PopupButton
    {
        QString name;
        std::function<void()> clicked;
    };
    /// A popup of the crop buttons of `canvas` (made as its children), a
    /// child of `parent`, that calls `closed` when its close button closes
    /// it; null: none.
    virtual QWidget *cropPopup(Canvas *canvas, const QList<PopupButton> &buttons, QWidget *parent,
                               std::function<void()> closed) = 0;
    /// Writes a line for a video shape of the page that cannot play (any
    /// other shape: nothing).
    virtual void logUnloadedVideo(const ShapePtr &shape) = 0;
    /// The style popup wired to `canvas`; the caller owns it. Null: none.
    virtual QWidget *stylePopup(Canvas *canvas) = 0;
    /// The PIN dialog of the lock screen; the caller owns it. Null: none.
    virtual QDialog *lockScreen() = 0;
    /// The part of `canvas` (canvas pixels) that its popups may cover: the
    /// canvas less what its window lays over the canvas's edges (the lesson
    /// window's command bar). The canvas's whole rectangle unless overridden.
    virtual QRect popupArea(const Canvas *canvas);
    /// What the editors the canvas's shapes open take from the window (the
    /// file browser, the format bar, the modal runner); DialogServices::none()
    /// unless overridden.
    virtual DialogServices &dialogs();

    /// Services that make nothing.
    static CanvasServices &none();
};
