#pragma once

#include "document/FramedShape.h"
#include "document/Tool.h"

#include <QPainter>
#include <QStringList>

/// A framed shape for the rendering tests: a filled rectangle of one colour
/// that counts how often it is painted and logs its paint calls.
class ProbeShape : public FramedShape
{
public:
    ProbeShape(QColor colour, QRectF frame, QObject *parent, QStringList *log = nullptr)
        : FramedShape(parent)
        , m_colour(colour)
        , m_log(log)
    {
        setCenter(frame.center());
        setSize(frame.size());
    }

    ShapePtr clone(bool) override { return nullptr; }
    QString typeName() const override { return QStringLiteral("probe"); }

    void paintContent(QPainter *painter) override { painter->fillRect(boundingRect(), m_colour); }

    void paint(QPainter *painter) override
    {
        ++paints;
        if (m_log)
            m_log->append(QStringLiteral("paint"));
        if (Tool::isExporting() || !hasQuickItem())
            paintContent(painter);
    }

    void paintSelection(QPainter *painter) override
    {
        if (m_log)
            m_log->append(QStringLiteral("selection"));
        FramedShape::paintSelection(painter);
    }

    /// A sync source (as a sports field is) paints its decorations as a
    /// magenta square over its top-left corner.
    void setSyncSource(bool syncSource) { m_syncSource = syncSource; }
    bool isSyncSource() const override { return m_syncSource; }
    void paintDecorations(QPainter *painter) override
    {
        if (m_syncSource)
            painter->fillRect(QRectF(boundingRect().topLeft(), QSizeF(20, 20)), Qt::magenta);
        else
            FramedShape::paintDecorations(painter);
    }

    /// A new colour; the shape's picture changes.
    void setColour(QColor colour)
    {
        m_colour = colour;
        update(true);
    }

    int paints = 0;

private:
    QColor m_colour;
    QStringList *m_log;
    bool m_syncSource = false;
};
