#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <QVector>

#include <map>

/// The geometry of a shape as an undo command records it. Each kind of shape
/// fills the fields it uses (framed shapes centre and size, ink its points and
/// paths, containers one state per child). Held by shared pointer.
struct ShapeState
{
    QPointF centre;
    QSizeF size;
    double angle = 0;
    /// The line width, which scaling changes with the geometry; negative
    /// when not recorded.
    double lineWidth = -1;
    QVector<QPointF> points;
    QList<QVariant> pointData;
    QRectF rectangle;
    QPainterPath path;
    QPainterPath secondPath;
    std::map<ShapePtr, std::shared_ptr<ShapeState>> childStates;
};
