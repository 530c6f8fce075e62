#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QPoint>

#include <functional>

class Canvas;
class MenuItem;
class QWidget;

/// The hold menus of the lesson window's canvas: the canvas menu of a hold on
/// empty canvas and the hold menu of a shape, whose items depend on the kind
/// of shape, the selection, the shape's flags and the edition. It lives here
/// because it knows every shape kind; the canvas asks for its menus through
/// the maker this class installs when the library loads (with the text menu,
/// the crop popup and the video log, which need classes above the canvas).
///
/// Menus are children of the canvas's lesson window (the canvas itself
/// without one) and are not shown yet. Every item keeps the shape it acts on
/// alive while the menu exists. GUI thread only.
class CanvasMenus
{
public:
    /// The canvas menu: only "Stop activity" while the activity runs, else
    /// "Background", "Paste", "Lock screen", "Minimize", "Exit Kelpa".
    static QWidget *createCanvasMenu(Canvas *canvas);
    /// The hold menu of `shape` held at `pos` (canvas pixels); null for a shape
    /// that shows none, and for a menu that would hold no item (a sports
    /// field while no activity runs).
    static QWidget *createShapeMenu(Canvas *canvas, ShapePtr shape, QPoint pos);

    /// Whether the edition offers the sports feature set (the edition's answer
    /// unless a test installs another).
    using SportsQuery = std::function<bool()>;
    static void setSportsQuery(SportsQuery query);
    static bool sportsOffered();

private:
    static QList<MenuItem *> standardItems(Canvas *canvas, const ShapePtr &shape);
    static QWidget *makeMenu(Canvas *canvas, const QList<MenuItem *> &items);
};
