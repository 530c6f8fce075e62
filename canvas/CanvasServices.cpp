/*
 * Supplies the fallback half of CanvasServices: a null-object implementation shared through
 * none(), and the defaults popupArea() and dialogs(), which an implementation inherits unless it
 * overrides them.
 */
#include "canvas/CanvasServices.h"

#include "canvas/Canvas.h"
#include "ui/DialogServices.h"

namespace {

class NoCanvasServices : public CanvasServices
{
public:
    QWidget *contextMenu(Canvas *, ShapePtr, QPoint) override { return nullptr; }
    QWidget *textMenu(QWidget *, QWidget *) override { return nullptr; }
    QWidget *cropPopup(Canvas *, const QList<PopupButton> &, QWidget *, std::function<void()>) override
    {
        return nullptr;
    }
    void logUnloadedVideo(const ShapePtr &) override {}
    QWidget *stylePopup(Canvas *) override { return nullptr; }
    QDialog *lockScreen() override { return nullptr; }
};

} // namespace

CanvasServices::~CanvasServices() = default;

QRect CanvasServices::popupArea(const Canvas *canvas)
{
    return canvas ? canvas->rect() : QRect();
}

DialogServices &CanvasServices::dialogs()
{
    return DialogServices::none();
}

CanvasServices &CanvasServices::none()
{
    // Built on the first call and then shared by every caller, which works because the class holds
    // no state.
    static NoCanvasServices services;
    return services;
}
