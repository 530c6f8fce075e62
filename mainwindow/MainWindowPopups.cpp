// The lesson window's context popups (the buttons of a shape shown full
// screen, and of a selected shape that reaches beyond the canvas) and the
// canvas reactions around them: annotation mode, filling the view with a
// picture, and the video chat shape.

#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "collaboration/VideoChat.h"
#include "document/Page.h"
#include "document/Shape.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"
#include "shapes/media/Image.h"
#include "ui/Utilities.h"

namespace {
// A selection within this much of the canvas edges needs no off-screen popup.
constexpr int kOffScreenMargin = 32;
// The off-screen popup keeps this far inside the canvas.
constexpr int kOffScreenInset = 20;
} // namespace

CommandBarPopup *MainWindow::fullScreenPopup() const
{
    return m_fullScreenPopup;
}

CommandBarPopup *MainWindow::offScreenPopup() const
{
    return m_offScreenPopup;
}

void MainWindow::updateFullScreen()
{
    if (!m_canvas || !m_canvas->page() || !m_commandBar)
        return;
    const ShapePtr shape = m_canvas->page()->fullScreenShape();
    if (shape) {
        // Only one of the two popups is wanted at a time: this one goes now, and
        // updateOffScreenBar returns early while m_fullScreenPopup is set.
        hideOffScreenPopup();
        m_commandBar->hide();
        if (m_fullScreenPopup)
            m_fullScreenPopup->deleteLater();
        auto *popup = new CommandBarPopup(shape->contextButtons(), this);
        popup->setFlat(true);
        m_fullScreenPopup = popup;
        // QRect::bottom() is y plus height minus 1: with the canvas at y 0, 600 high, and a popup
        // 50 high, the popup lands at y 549.
        popup->move(0, m_canvas->geometry().bottom() - popup->height());
        popup->show();
        popup->raise();
        // The shape may be gone by the time its popup has slid out.
        const std::weak_ptr<Shape> weak = shape;
        connect(popup, &CommandBarPopup::closed, this, [weak] {
            if (const ShapePtr full = weak.lock())
                full->toggleFullScreen();
        });
        return;
    }
    // The bar comes back only when full screen had hidden it: a bar that
    // split screen hides stays hidden through page changes.
    if (m_fullScreenPopup) {
        showCommandBar();
        m_fullScreenPopup->deleteLater();
    }
    // Must be cleared before the call below, which does nothing while a full screen popup is set.
    m_fullScreenPopup = nullptr;
    if (m_canvas->selectedShapes().size() == 1)
        updateOffScreenBar(m_canvas->selectedShapes().first()->outerRect());
}

void MainWindow::updateOffScreenBar(QRectF selectionBounds)
{
    if (m_fullScreenPopup || !m_canvas)
        return;
    const QList<ShapePtr> &selection = m_canvas->selectedShapes();
    const int n = selection.size();
    // Shrinking the bounds lets a selection overhang by up to 32: a left edge at -20 becomes 12
    // and lies inside the canvas, one at -40 becomes -8 and brings up the popup.
    const QRect inner = selectionBounds.toRect().adjusted(kOffScreenMargin, kOffScreenMargin, -kOffScreenMargin,
                                                          -kOffScreenMargin);
    if (m_offScreenPopup) {
        // While the popup's own shape has the focus, the popup stays as it is, whatever the bounds
        // or the selection.
        if (m_offScreenShape && m_canvas->focusedContainer() == m_offScreenShape)
            return;
        if (n != 1) {
            hideOffScreenPopup();
            return;
        }
        if (selection.first() == m_offScreenShape) {
            if (m_canvas->rect().contains(inner))
                hideOffScreenPopup();
            else
                placeOffScreenPopup(inner);
            return;
        }
        // Another shape is selected now. The popup was built from the old shape's buttons, so it
        // is dropped, not moved, and a new one is made below if needed.
        hideOffScreenPopup();
    }
    if (n != 1 || m_canvas->rect().contains(inner))
        return;
    showOffScreenPopup(selection.first());
    if (m_offScreenPopup)
        placeOffScreenPopup(inner);
}

void MainWindow::showOffScreenPopup(ShapePtr shape)
{
    if (!shape)
        return;
    const QList<CommandBarButton *> buttons = shape->contextButtons();
    if (buttons.isEmpty())
        return;
    auto *popup = new CommandBarPopup(buttons, this);
    popup->setDetached(true);
    popup->setFlat(true);
    m_offScreenPopup = popup;
    m_offScreenShape = std::move(shape);
    // A popup that has been replaced may still report closed later; the comparison keeps it from
    // taking down its successor.
    connect(popup, &CommandBarPopup::closed, this, [this, popup] {
        if (m_offScreenPopup == popup)
            hideOffScreenPopup();
    });
}

void MainWindow::placeOffScreenPopup(QRect inner)
{
    if (!m_offScreenPopup || !m_canvas)
        return;
    const QRect area = m_canvas->rect().adjusted(kOffScreenInset, kOffScreenInset, -kOffScreenInset, -kOffScreenInset);
    const QPoint position = fitPopupPosition(QPoint(inner.left(), inner.bottom() - m_offScreenPopup->height()),
                                             m_offScreenPopup->size(), area, 0);
    // The position was worked out in canvas coordinates, but the popup is a child of the window.
    // It is shown only here, once it has its place.
    m_offScreenPopup->move(m_canvas->mapTo(this, position));
    m_offScreenPopup->show();
    m_offScreenPopup->raise();
}

void MainWindow::hideOffScreenPopup()
{
    // deleteLater(), because this also runs from the popup's own closed signal.
    if (m_offScreenPopup)
        m_offScreenPopup->deleteLater();
    m_offScreenPopup = nullptr;
    m_offScreenShape.reset();
}

void MainWindow::canvasContainerFocused(ContainerPtr oldFocused)
{
    if (!m_canvas)
        return;
    if (m_activeToolKind != 1)
        toggleSolidLinesTool(QStringLiteral("draw_pencil"));
    if (m_commandBar)
        m_commandBar->update();
    const PagePtr page = m_canvas->page();
    // The rest is only for focus that has left a container and gone to no other. A container no
    // longer on the page is not selected either.
    if (!oldFocused || !page || m_canvas->focusedContainer())
        return;
    const ShapePtr container = oldFocused;
    if (!page->shapes().contains(container))
        return;
    m_canvas->deselectAll();
    if (!container->isPinned())
        m_canvas->selectShape(container, false);
    // This comes after the pencil step at the top, so the Select tool has the last word once the
    // focus is gone.
    m_activeToolKind = 0;
    m_canvas->setToolMode(ToolMode::Select);
    emit buttonActivated(nullptr);
    CommandBarButton::clearActiveCommand();
    if (m_commandBar)
        m_commandBar->update();
}

QRectF MainWindow::viewportArea() const
{
    QRectF rect = m_canvas ? QRectF(m_canvas->rect()) : QRectF();
    if (m_commandBar) {
        // Edge 1 takes the bar's height off the top and edge 3 off the bottom; other edges leave
        // the area whole. With a canvas 700 high and a bar of 60, edge 3 gives a bottom of 640.
        if (m_commandBar->edge() == 1)
            rect.setTop(rect.top() + m_commandBar->height());
        else if (m_commandBar->edge() == 3)
            rect.setBottom(rect.bottom() - m_commandBar->height());
    }
    return rect;
}

void MainWindow::fillViewport(Image *image)
{
    if (!image || !m_canvas)
        return;
    const QRectF rect = image->contentRectForFrame(viewportArea());
    image->moveCenterTo(rect.center());
    image->scaleToFit(rect.size().toSize());
    m_canvas->updateShape(image);
}

void MainWindow::insertVideoChat()
{
    if (!m_canvas || !m_canvas->page())
        return;
    auto chat = std::make_shared<VideoChat>(m_canvas.data());
    chat->setBoundingRect(QRectF(0, 0, 800, 600));
    // Centre (400, 300) puts the 800 by 600 shape's top left corner at (0, 0), whatever the size
    // of the canvas.
    chat->moveCenterTo(400, 300);
    m_canvas->addShape(chat);
    m_canvas->updateShape(chat);
}
