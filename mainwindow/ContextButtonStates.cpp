// Installs the active look of the shapes' context buttons (document/ makes the
// buttons through ShapeHooks and cannot include this folder).

#include "document/ShapeHooks.h"
#include "mainwindow/CommandBarButton.h"

namespace {

[[maybe_unused]] const bool buttonStatesInstalled = [] {
    ShapeHooks::setContextButtonStateSetter([](CommandBarButton *button, const QString &activeName,
                                               const QString &color, std::function<bool()> active) {
        const QString path = QStringLiteral(":/icons/svg/%1.svg").arg(activeName);
        if (color.isEmpty())
            button->setActiveIcon(path);
        else
            button->setActiveIcon(path, color);
        button->setActivePredicate(std::move(active));
    });
    return true;
}();

} // namespace
