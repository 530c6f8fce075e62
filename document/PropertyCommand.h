#pragma once

#include "document/Command.h"
#include "document/ShapeListChange.h"

#include <QList>
#include <QString>
#include <QVariant>

class ShapeHost;

/// A change of one named property of a shape ("pinned", "link", "flipX",
/// "flipY"), recorded: made before the change, finished after it. With
/// setPage it also restores the page's shape order and the selection (pinning
/// moves a shape in the z order), keeping only what moved in the order.
/// Other names read as invalid and are ignored.
class PropertyCommand : public Command
{
public:
    /// The texts are shown for two seconds after undo or redo; empty for none.
    PropertyCommand(ShapePtr shape, QString propertyName, QString undoText, QString redoText);

    /// `canvas` is not owned and may be null.
    void setPage(PagePtr page, ShapeHost *canvas);
    void finish();

    void redo() override;
    void undo() override;

private:
    void apply(const QVariant &value, bool forward, const QList<ShapePtr> &selection, const QString &text);

    ShapePtr m_shape;
    QString m_propertyName;
    QVariant m_oldValue;
    QVariant m_newValue;
    PagePtr m_page;
    ShapeHost *m_canvas = nullptr;
    bool m_restoresOrder = false;
    /// Held from setPage() until finish() makes `m_order` of it.
    QList<ShapePtr> m_orderBefore;
    ShapeListChange m_order;
    QList<ShapePtr> m_selectionBefore;
    QList<ShapePtr> m_selectionAfter;
    QString m_undoText;
    QString m_redoText;
};
