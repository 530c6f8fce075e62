#include "instruments/OverlayGeometry.h"

#include <QEvent>
#include <QWidget>

OverlayGeometry::OverlayGeometry(QWidget *overlay, std::function<void()> resized)
    : QObject(overlay)
    , m_overlay(overlay)
    , m_resized(std::move(resized))
{
    if (QWidget *parent = overlay->parentWidget())
        parent->installEventFilter(this);
}

void OverlayGeometry::follow()
{
    QWidget *parent = m_overlay->parentWidget();
    if (!parent)
        return;
    m_overlay->setGeometry(parent->rect());
    if (m_resized)
        m_resized();
}

bool OverlayGeometry::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_overlay->parentWidget())
        follow();
    return false;
}
