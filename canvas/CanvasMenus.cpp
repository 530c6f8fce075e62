// Canvas: the popups it shows (the hold menus its menu maker makes, the
// text editor's menu and the account menu), and the log of the page's unplayable videos. The
// canvas keeps one open popup at a time; any press on it closes the popup.

#include "canvas/Canvas.h"
#include "canvas/PointerRouter.h"

#include "document/Page.h"
#include "document/Shape.h"
#include "ui/Menu.h"

#include <QDebug>

namespace {

Canvas::ContextMenuMaker &contextMenuMaker()
{
    static Canvas::ContextMenuMaker maker;
    return maker;
}

Canvas::TextMenuMaker &textMenuMaker()
{
    static Canvas::TextMenuMaker maker;
    return maker;
}

Canvas::VideoLogger &videoLogger()
{
    static Canvas::VideoLogger logger;
    return logger;
}

} // namespace

void Canvas::setContextMenuMaker(ContextMenuMaker maker)
{
    contextMenuMaker() = std::move(maker);
}

QWidget *Canvas::makeContextMenu(ShapePtr shape, QPoint point)
{
    return contextMenuMaker() ? contextMenuMaker()(this, std::move(shape), point) : nullptr;
}

QWidget *Canvas::createCanvasMenu()
{
    return contextMenuMaker() ? contextMenuMaker()(this, nullptr, QPoint()) : nullptr;
}

QWidget *Canvas::createShapeMenu(ShapePtr shape, QPoint pos)
{
    if (!shape || !contextMenuMaker())
        return nullptr;
    return contextMenuMaker()(this, std::move(shape), pos);
}

void Canvas::setTextMenuMaker(TextMenuMaker maker)
{
    textMenuMaker() = std::move(maker);
}

void Canvas::setVideoLogger(VideoLogger logger)
{
    videoLogger() = std::move(logger);
}

QWidget *Canvas::createTextMenu(QWidget *editor)
{
    if (!textMenuMaker())
        return nullptr;
    return textMenuMaker()(editor, m_mainWindow ? m_mainWindow : this);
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
    if (!m_page || !videoLogger())
        return;
    const QList<ShapePtr> shapes = m_page->shapes();
    for (const ShapePtr &shape : shapes) {
        if (shape)
            videoLogger()(shape);
    }
}
