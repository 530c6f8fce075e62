// Canvas: the popups it shows (the hold menus and the text editor's menu its
// services make, the account menu), where they may lie, and the log of the
// page's unplayable videos. The canvas keeps one open popup at a time; any
// press on it closes the popup.

#include "canvas/Canvas.h"

#include "canvas/CanvasServices.h"
#include "canvas/PointerRouter.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "ui/Menu.h"

#include <QDebug>

QWidget *Canvas::makeContextMenu(ShapePtr shape, QPoint point)
{
    return m_services->contextMenu(this, std::move(shape), point);
}

QWidget *Canvas::createCanvasMenu()
{
    return m_services->contextMenu(this, nullptr, QPoint());
}

QWidget *Canvas::createShapeMenu(ShapePtr shape, QPoint pos)
{
    if (!shape)
        return nullptr;
    return m_services->contextMenu(this, std::move(shape), pos);
}

QWidget *Canvas::createTextMenu(QWidget *editor)
{
    return m_services->textMenu(editor, m_mainWindow ? m_mainWindow : this);
}

QRect Canvas::popupArea() const
{
    QRect area = m_services->popupArea(this) & rect();
    // A canvas reaching past its window (a lesson window of a split screen)
    // shows only the part inside it.
    if (const QWidget *top = window(); top != this)
        area &= QRect(mapFrom(top, QPoint(0, 0)), top->size());
    return area.isEmpty() ? rect() : area;
}

QPoint Canvas::fitPopup(QPoint point, QSize size) const
{
    const QRect area = popupArea();
    if (point.x() + size.width() > area.x() + area.width())
        point.setX(area.x() + area.width() - size.width());
    if (point.y() + size.height() > area.y() + area.height())
        point.setY(area.y() + area.height() - size.height());
    return point;
}

void Canvas::showAsOpenMenu(QWidget *menu, QPoint point)
{
    m_router->m_openMenu = menu;
    if (auto *asMenu = qobject_cast<Menu *>(menu)) {
        connect(asMenu, &Menu::closed, this, [this, asMenu] {
            if (m_router->m_openMenu == asMenu)
                m_router->m_openMenu = nullptr;
        });
    }
    point = fitPopup(point, menu->size());
    QWidget *parent = menu->parentWidget();
    menu->move(parent && parent != this && parent->isAncestorOf(this) ? mapTo(parent, point) : point);
    menu->show();
    menu->raise();
}

void Canvas::showTextMenu(QWidget *editor, QPoint pos)
{
    closeOpenMenu();
    if (!editor)
        return;
    QWidget *menu = createTextMenu(editor);
    if (!menu)
        return;
    showAsOpenMenu(menu, mapFromGlobal(editor->mapToGlobal(pos)));
}

void Canvas::showAccountMenu(Menu *menu)
{
    closeOpenMenu();
    if (!menu)
        return;
    const QPoint corner = menu->parentWidget() ? menu->parentWidget()->geometry().topRight() : QPoint();
    menu->setParent(this);
    showAsOpenMenu(menu, corner);
}

void Canvas::logUnloadedVideos()
{
    qInfo().noquote() << "following YouTube videos not loaded:";
    if (!m_page)
        return;
    const QList<ShapePtr> shapes = m_page->shapes();
    for (const ShapePtr &shape : shapes) {
        if (shape)
            m_services->logUnloadedVideo(shape);
    }
}
