// Shape links, full screen, context buttons, sharing and the interaction tool.

#include "document/Shape.h"

#include "canvas/Canvas.h"
#include "canvas/ThumbnailDragDrop.h"
#include "collaboration/MobileCollabSharedFile.h"
#include "document/LambdaCommand.h"
#include "document/LinkOpener.h"
#include "document/Page.h"
#include "mainwindow/CommandBarButton.h"
#include "ui/Utilities.h"

#include <QDebug>
#include <QPointer>
#include <QQuickItem>

void Shape::activateLink()
{
    if (m_link.isEmpty())
        return;
    Canvas *c = canvas();
    QUrl url;
    QString path;
    int pageIndex = -1;
    switch (LinkOpener::classify(m_link, &url, &path, &pageIndex)) {
    case LinkOpener::Kind::Page:
        if (!c)
            return;
        if (pageIndex < 0 || (c->pageCount() >= 0 && pageIndex >= c->pageCount())) {
            qWarning() << "Ignoring page link to a page that does not exist:" << m_link;
            return;
        }
        emit c->requestNavigation(pageIndex);
        return;
    case LinkOpener::Kind::File:
        if (!LinkOpener::isSafeLocalFile(path)) {
            qWarning() << "Refusing to open linked file (missing, or a program or script):" << path;
            return;
        }
        if (!LinkOpener::confirmFile(path, c))
            return;
        LinkOpener::open(QUrl::fromLocalFile(path));
        if (c)
            emit c->requestMinimize();
        return;
    case LinkOpener::Kind::Web:
        LinkOpener::open(url);
        if (c)
            emit c->requestMinimize();
        return;
    case LinkOpener::Kind::Refused:
        qWarning() << "Refusing to open link with an unsupported scheme:" << m_link;
        return;
    }
}

void Shape::toggleFullScreen()
{
    Canvas *c = canvas();
    if (!c)
        return;
    PagePtr page = c->page();
    // The command keeps a shape of the page alive while it sits on the
    // history; any other shape is reached through a guard.
    std::function<void()> enter;
    std::function<void()> exit;
    if (ShapePtr self = page ? page->findShape(this) : nullptr) {
        enter = [self, page] { self->enterFullScreen(page); };
        exit = [self, page] { self->exitFullScreen(page); };
    } else {
        QPointer<Shape> guard(this);
        enter = [guard, page] {
            if (guard)
                guard->enterFullScreen(page);
        };
        exit = [guard, page] {
            if (guard)
                guard->exitFullScreen(page);
        };
    }
    CommandPtr command = m_fullScreen ? std::make_shared<LambdaCommand>(exit, enter, c, QString(), QString())
                                      : std::make_shared<LambdaCommand>(enter, exit, c, QString(), QString());
    c->executeCommand(command);
}

void Shape::enterFullScreen(PagePtr page)
{
    Canvas *c = canvas();
    if (page && page->fullScreenShape() && page->fullScreenShape().get() != this)
        page->fullScreenShape()->toggleFullScreen();

    m_fullScreen = true;
    m_restoreAngle = m_angle;
    const QPointF centre = boundingRect().center();
    rotateBy(-m_angle, centre.x(), centre.y());
    m_restorePosition = centre;

    const QRectF area = c ? QRectF(c->rect()) : QRectF();
    const QPointF target = area.center();
    moveCenterTo(target);
    if (scalesUniformlyInFullScreen()) {
        const QRectF b = boundingRect();
        const double w = area.width() / b.width();
        const double h = area.height() / b.height();
        const double s = fullScreenCovers() ? std::max(w, h) : std::min(w, h);
        m_restoreScale = 1 / s;
        scaleBy(s, target.x(), target.y());
    } else {
        m_restoreSize = boundingRect().size();
        setSize(area.size());
    }

    if (c && m_quickItem && page && page == c->page()) {
        if (QQuickItem *background = c->fullScreenBackground()) {
            background->setZ(m_quickItem->z() - 0.1);
            background->setVisible(true);
        }
    }
    invalidateTexture();
    if (page)
        page->setFullScreenShape(this);
    if (c) {
        emit c->fullScreenToggled();
        c->redraw();
    }
}

void Shape::exitFullScreen(PagePtr page)
{
    Canvas *c = canvas();
    if (page && page->fullScreenShape() && page->fullScreenShape().get() != this)
        page->fullScreenShape()->toggleFullScreen();

    m_fullScreen = false;
    if (c && page && page == c->page()) {
        if (QQuickItem *background = c->fullScreenBackground())
            background->setVisible(false);
    }
    const QPointF p = m_restorePosition;
    moveCenterTo(p);
    rotateBy(m_restoreAngle - m_angle, p.x(), p.y());
    if (scalesUniformlyInFullScreen())
        scaleBy(m_restoreScale, p.x(), p.y());
    else
        setSize(m_restoreSize);

    invalidateTexture();
    if (page)
        page->setFullScreenShape(static_cast<Shape *>(nullptr));
    if (c) {
        emit c->fullScreenToggled();
        c->redraw();
    }
}

QList<CommandBarButton *> Shape::contextButtons()
{
    QList<CommandBarButton *> buttons;
    if (!m_link.isEmpty())
        buttons << makeContextButton(QStringLiteral("btnLink"), this, &Shape::activateLink);
    if (canGoFullScreen())
        buttons << makeContextButton(QStringLiteral("ctFullscreen"), this, &Shape::toggleFullScreen);
    return buttons;
}

CommandBarButton *Shape::makeContextButton(const QString &name, Shape *shape, void (Shape::*action)())
{
    auto *button = new CommandBarButton(name, qobject_cast<QWidget *>(shape->parent()));
    button->setIcon(QStringLiteral(":/icons/svg/%1.svg").arg(name));
    QObject::connect(button, &CommandBarButton::clicked, shape, action);
    return button;
}

std::shared_ptr<MobileCollabSharedFile> Shape::createSharedFile()
{
    auto file = std::make_shared<MobileCollabSharedFile>(pixmapToBytes(toPixmap(), "PNG"));
    if (m_link.startsWith(QLatin1String("http")))
        file->setLink(m_link);
    return file;
}

std::shared_ptr<Tool> Shape::interactionTool(QPointF, ShapePtr self)
{
    Canvas *c = canvas();
    if (c && c->isActivityRunning())
        return std::make_shared<ThumbnailDragDrop>(self, c);
    return nullptr;
}
