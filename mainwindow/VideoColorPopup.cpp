// The annotation colour popup of video shapes: a colour list picker in a
// command-bar popup (shapes/media cannot include this folder or sports/).

#include "mainwindow/CommandBarPopup.h"
#include "shapes/media/Video.h"
#include "sports/ColorListPicker.h"

namespace {

[[maybe_unused]] const bool videoColorInstalled = [] {
    Video::setColorPopupMaker([](QWidget *canvas, std::function<void(QColor)> picked) -> QWidget * {
        auto *picker = new ColorListPicker(canvas);
        auto *popup = new CommandBarPopup(picker, canvas);
        popup->setDetached(true);
        QObject::connect(picker, &ColorListPicker::colorChanged, popup, std::move(picked));
        return popup;
    });
    return true;
}();

} // namespace
