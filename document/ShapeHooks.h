#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class CommandBarButton;
class MobileCollabSharedFile;
class QWidget;

/// What the shape base makes through the folders above document/, which
/// document/ does not include: the touch buttons of a shape's context bar
/// (mainwindow/) and the files shapes offer to a collaboration session
/// (collaboration/). The owning folder installs its maker from a static
/// registration object in its own source when the library loads; until one
/// is installed the shape gets none (no button, no shared file).
/// GUI thread only.
namespace ShapeHooks {

/// Makes a context button named `name` (its command id, which also names its
/// icon) as a child of `parent` (may be null), calling `clicked` on each click.
using ContextButtonMaker =
    std::function<CommandBarButton *(const QString &name, QWidget *parent, std::function<void()> clicked)>;
void setContextButtonMaker(ContextButtonMaker maker);
/// Null without a maker.
CommandBarButton *makeContextButton(const QString &name, QWidget *parent, std::function<void()> clicked);

/// Makes a context button as above that shows as active (its icon recoloured
/// `activeColour`) while `active` answers true, as the annotation button of
/// an annotated shape does while the shape is in annotation mode.
using ToggleButtonMaker = std::function<CommandBarButton *(const QString &name, QWidget *parent,
                                                           std::function<void()> clicked, const QString &activeColour,
                                                           std::function<bool()> active)>;
void setToggleButtonMaker(ToggleButtonMaker maker);
/// Null without a maker.
CommandBarButton *makeToggleButton(const QString &name, QWidget *parent, std::function<void()> clicked,
                                   const QString &activeColour, std::function<bool()> active);

/// Makes the shared file of `bytes` with the web `link` phones open instead
/// (empty: none).
using SharedFileMaker = std::function<std::shared_ptr<MobileCollabSharedFile>(const QByteArray &bytes,
                                                                              const QString &link)>;
void setSharedFileMaker(SharedFileMaker maker);
/// Null without a maker.
std::shared_ptr<MobileCollabSharedFile> makeSharedFile(const QByteArray &bytes, const QString &link);

/// Gives a context button made by the maker its active look: the icon
/// ":/icons/svg/<activeName>.svg" recoloured `color` ("white" when empty), shown
/// while `active` answers true.
using ContextButtonStateSetter = std::function<void(CommandBarButton *button, const QString &activeName,
                                                    const QString &color, std::function<bool()> active)>;
void setContextButtonStateSetter(ContextButtonStateSetter setter);
/// Nothing without a setter or a button.
void setContextButtonState(CommandBarButton *button, const QString &activeName, const QString &color,
                           std::function<bool()> active);

} // namespace ShapeHooks
