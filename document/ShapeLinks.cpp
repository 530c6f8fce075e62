// Shape links, full screen, context buttons, sharing and the interaction tool.

#include "document/Shape.h"

#include "document/ToolOwner.h"
#include "document/LambdaCommand.h"
#include "document/LinkOpener.h"
#include "document/Page.h"
#include "document/ShapeHooks.h"
#include "document/ShapeHost.h"
#include "ui/Utilities.h"

#include <QDebug>
#include <QPointer>
#include <QQuickItem>
#include <QWidget>

void Shape::activateLink()
{
    if (m_link.isEmpty())
        return;
    ShapeHost *c = host();
    int pageIndex = -1;
    if (LinkOpener::classify(m_link, nullptr, nullptr, &pageIndex) == LinkOpener::Kind::Page) {
        if (!c)
            return;
        // Page indices count from 0: with 5 pages, 4 is accepted and 5 is refused. A count of -1
        // (no document) skips the upper check, so only negative indices are refused then.
        if (pageIndex < 0 || (c->pageCount() >= 0 && pageIndex >= c->pageCount())) {
            qWarning() << "Ignoring page link to a page that does not exist:" << m_link;
            return;
        }
        c->navigateToPage(pageIndex);
        return;
    }
    // The window is minimised only once the link has really opened outside; any other outcome
    // leaves it as it is. Without a host the link is still tried, with no parent widget.
    if (LinkOpener::openOutside(m_link, c ? c->widget() : nullptr) == LinkOpener::Outcome::Opened && c)
        c->minimizeForExternalViewer();
}

void Shape::toggleFullScreen()
{
    ShapeHost *c = host();
    if (!c)
        return;
    PagePtr page = c->page();
    // The command keeps a shape of the page alive while it sits on the
    // history; any other shape is reached through a guard.
    std::function<void()> enter;
    std::function<void()> exit;
    // The lambdas take the page as it is now, so undo and redo act on that page even when another
    // one is shown by then.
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
    // The present state decides the direction: a shape already in full screen gets leaving as the
    // step and entering as its undo.
    CommandPtr command = m_fullScreen ? std::make_shared<LambdaCommand>(exit, enter, c->widget(), QString(), QString())
                                      : std::make_shared<LambdaCommand>(enter, exit, c->widget(), QString(), QString());
    c->executeCommand(command);
}

void Shape::enterFullScreen(PagePtr page)
{
    ShapeHost *c = host();
    // A page records one full-screen shape, so another one leaves through its own toggle before
    // this one takes over.
    if (page && page->fullScreenShape() && page->fullScreenShape().get() != this)
        page->fullScreenShape()->toggleFullScreen();

    m_fullScreen = true;
    m_restoreAngle = m_angle;
    const QPointF centre = boundingRect().center();
    // Turned upright first, because the bounds of a rotated shape are larger than the shape and
    // would give a wrong scale below. Turning about the centre keeps the centre valid as the
    // restore position.
    rotateBy(-m_angle, centre.x(), centre.y());
    m_restorePosition = centre;

    const QRectF area = c ? QRectF(c->widget()->rect()) : QRectF();
    const QPointF target = area.center();
    moveCenterTo(target);
    if (scalesUniformlyInFullScreen()) {
        const QRectF b = boundingRect();
        const double w = area.width() / b.width();
        const double h = area.height() / b.height();
        // A 400 x 300 shape on a 1920 x 1080 area has ratios 4.8 and 3.6: fitting takes 3.6 (1440
        // x 1080), covering takes 4.8 (1920 x 1440, cut off at the edges). The inverse is kept for
        // the way back.
        const double s = fullScreenCovers() ? std::max(w, h) : std::min(w, h);
        m_restoreScale = 1 / s;
        scaleBy(s, target.x(), target.y());
    } else {
        m_restoreSize = boundingRect().size();
        setSize(area.size());
    }

    if (c && m_quickItem && page && page == c->page()) {
        if (QQuickItem *background = c->fullScreenBackground()) {
            // Just under the shape's item, so that the background hides siblings with a lower z
            // but not the shape itself.
            background->setZ(m_quickItem->z() - 0.1);
            background->setVisible(true);
        }
    }
    invalidateTexture();
    if (page)
        page->setFullScreenShape(this);
    if (c) {
        c->reportFullScreenToggled();
        c->redraw();
    }
}

void Shape::exitFullScreen(PagePtr page)
{
    ShapeHost *c = host();
    if (page && page->fullScreenShape() && page->fullScreenShape().get() != this)
        page->fullScreenShape()->toggleFullScreen();

    m_fullScreen = false;
    if (c && page && page == c->page()) {
        if (QQuickItem *background = c->fullScreenBackground())
            background->setVisible(false);
    }
    const QPointF p = m_restorePosition;
    moveCenterTo(p);
    // Turns by the difference, not by the stored angle: entered at 30 degrees and since turned to
    // 10, it rotates by 20.
    rotateBy(m_restoreAngle - m_angle, p.x(), p.y());
    // scalesUniformlyInFullScreen() must answer as it did on entering, since only the matching one
    // of m_restoreScale and m_restoreSize was set then.
    if (scalesUniformlyInFullScreen())
        scaleBy(m_restoreScale, p.x(), p.y());
    else
        setSize(m_restoreSize);

    invalidateTexture();
    if (page)
        page->setFullScreenShape(static_cast<Shape *>(nullptr));
    if (c) {
        c->reportFullScreenToggled();
        c->redraw();
    }
}

QList<CommandBarButton *> Shape::contextButtons()
{
    QList<CommandBarButton *> buttons;
    if (!m_link.isEmpty()) {
        if (CommandBarButton *button = makeContextButton(QStringLiteral("btnLink"), this, &Shape::activateLink))
            buttons << button;
    }
    if (canGoFullScreen()) {
        if (CommandBarButton *button = makeContextButton(QStringLiteral("ctFullscreen"), this, &Shape::toggleFullScreen))
            buttons << button;
    }
    return buttons;
}

CommandBarButton *Shape::makeContextButton(const QString &name, Shape *shape, void (Shape::*action)())
{
    // A button may outlive its shape; the guard then turns a click into nothing.
    QPointer<Shape> guard(shape);
    return ShapeHooks::makeContextButton(name, qobject_cast<QWidget *>(ToolOwner::viewOf(shape)), [guard, action] {
        if (guard)
            (guard.data()->*action)();
    });
}

std::shared_ptr<MobileCollabSharedFile> Shape::createSharedFile()
{
    // Only a link starting with lower-case "http" (so "https" too) goes along with the PNG; page
    // links and others are left out.
    return ShapeHooks::makeSharedFile(pixmapToBytes(toPixmap(), "PNG"),
                                      m_link.startsWith(QLatin1String("http")) ? m_link : QString());
}

std::shared_ptr<Tool> Shape::interactionTool(QPointF, ShapePtr self)
{
    ShapeHost *c = host();
    if (c && c->isActivityRunning())
        return c->activityDragTool(self);
    return nullptr;
}
