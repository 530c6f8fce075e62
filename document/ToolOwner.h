#pragma once

#include <QObject>

class Canvas;
class ShapeHost;

/// The QObject parent of the shapes and tools a view shows, in place of the
/// view itself: a plain object owned by the view (its only ToolOwner child).
///
/// A view that is a widget must not have its shapes as QObject children: Qt
/// walks a widget's whole child list on every paint, so with thousands of
/// shapes each repaint of a few pixels grows with the page. Tools still reach
/// their view through the owner (hostOf, canvasOf, Shape::host()); a tool made
/// with the view as its parent lands under the owner (parentFor, used by the
/// Tool constructor). Never deletes a tool: the view orphans them first.
/// GUI thread only.
class ToolOwner : public QObject
{
    Q_OBJECT

public:
    /// Becomes a child of `host` (the view's QObject, a ShapeHost).
    explicit ToolOwner(QObject *host);

    /// The parent a tool asked to live under `parent` gets: the owner of
    /// `parent` when it has one, else `parent` itself.
    static QObject *parentFor(QObject *parent);
    /// The view a tool or shape is shown on (through its owner or its direct
    /// parent), or null.
    static ShapeHost *hostOf(const QObject *tool);
    /// The canvas of hostOf(tool), or null.
    static Canvas *canvasOf(const QObject *tool);
    /// The QObject of that view (the canvas widget), or null.
    static QObject *viewOf(const QObject *tool);
};
