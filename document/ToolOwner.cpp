#include "document/ToolOwner.h"

#include "document/ShapeHost.h"

ToolOwner::ToolOwner(QObject *host)
    : QObject(host)
{
    setObjectName(QStringLiteral("toolOwner"));
}

QObject *ToolOwner::parentFor(QObject *parent)
{
    if (!parent || qobject_cast<ToolOwner *>(parent))
        return parent;
    // The owner is one of the view's few direct children (the shapes are not).
    ToolOwner *owner = parent->findChild<ToolOwner *>(QString(), Qt::FindDirectChildrenOnly);
    return owner ? owner : parent;
}

QObject *ToolOwner::viewOf(const QObject *tool)
{
    QObject *parent = tool ? tool->parent() : nullptr;
    if (qobject_cast<ToolOwner *>(parent))
        return parent->parent();
    return parent;
}

ShapeHost *ToolOwner::hostOf(const QObject *tool)
{
    return dynamic_cast<ShapeHost *>(viewOf(tool));
}

Canvas *ToolOwner::canvasOf(const QObject *tool)
{
    ShapeHost *host = hostOf(tool);
    return host ? host->canvas() : nullptr;
}
