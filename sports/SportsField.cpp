#include "sports/SportsField.h"

#include "document/ToolOwner.h"
#include "canvas/Canvas.h"
#include "document/Command.h"
#include "document/EraseCommand.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHooks.h"
#include "sports/GameSettingsConfig.h"
#include "sports/SportBall.h"
#include "sports/SportPlayer.h"
#include "sports/SportsFieldSettingsDialog.h"

#include <QCheckBox>
#include <QPointer>
#include <QLineEdit>

namespace {

SportsField::SettingsRunner &settingsRunner()
{
    static SportsField::SettingsRunner runner;
    return runner;
}

constexpr double kPlayerSize = 40;
constexpr double kBallSize = 24;

GameSettings settingsOfSport(int sport)
{
    GameSettings settings = *defaultGameSettings();
    settings.sport = sport;
    return settings;
}


std::shared_ptr<SportsField> fieldOf(const PagePtr &page)
{
    if (!page)
        return nullptr;
    for (const ShapePtr &shape : page->shapes()) {
        if (auto field = std::dynamic_pointer_cast<SportsField>(shape))
            return field;
    }
    return nullptr;
}

bool isPlayer(const ShapePtr &shape)
{
    return std::dynamic_pointer_cast<SportPlayer>(shape) || std::dynamic_pointer_cast<SportBall>(shape);
}

} // namespace

SportsField::SportsField(int sport, QObject *parent)
    : SportsField(settingsOfSport(sport), parent)
{
}

SportsField::SportsField(const GameSettings &settings, QObject *parent)
    : FramedShape(parent)
    , m_settings(settings)
{
    setCenter(QPointF(400, 300));
    setSize(QSizeF(800, 500));
}

SportsField::SportsField(const SportsField &other)
    : FramedShape(other)
    , m_settings(other.m_settings)
{
}

ShapePtr SportsField::clone(bool)
{
    return std::make_shared<SportsField>(*this);
}

QString SportsField::typeName() const
{
    return QStringLiteral("sportsField");
}

bool SportsField::isSyncSource() const
{
    return true;
}

void SportsField::setSettingsRunner(SettingsRunner runner)
{
    settingsRunner() = std::move(runner);
}

bool SportsField::showSettings(bool isNew)
{
    SportsFieldSettingsDialog dialog;
    dialog.homeTeamBox()->setText(m_settings.homeTeamName);
    dialog.guestTeamBox()->setText(m_settings.guestTeamName);
    dialog.showRostersBox()->setVisible(isNew);
    dialog.showRostersBox()->setChecked(false);
    const int result = settingsRunner() ? settingsRunner()(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    m_settings.homeTeamName = dialog.homeTeamBox()->text();
    m_settings.guestTeamName = dialog.guestTeamBox()->text();
    m_showTeamRosters = isNew && dialog.showRostersBox()->isChecked();
    return true;
}

QList<ShapePtr> SportsField::createPlayers(bool addToPage)
{
    // Guests on the left half, home on the right: a keeper near the goal
    // line, the others in two columns.
    const QRectF field(center() - QPointF(frameSize().width() / 2, frameSize().height() / 2), frameSize());
    QList<ShapePtr> made;
    for (int side = 0; side < 2; ++side) {
        const bool guest = side == 0;
        for (int i = 0; i < kTeamSize; ++i) {
            auto player = std::make_shared<SportPlayer>(QObject::parent());
            double x;
            double y;
            if (i == 0) {
                x = guest ? field.left() + field.width() * 0.05 : field.right() - field.width() * 0.05;
                y = field.center().y();
            } else {
                const int column = (i - 1) / 5;
                const int row = (i - 1) % 5;
                const double depth = 0.2 + 0.15 * column;
                x = guest ? field.left() + field.width() * depth : field.right() - field.width() * depth;
                y = field.top() + field.height() * (row + 1) / 6.0;
            }
            player->setCenter(QPointF(x, y));
            player->setSize(QSizeF(kPlayerSize, kPlayerSize));
            player->setTeam(guest ? 1 : 0);
            player->setMember(QUuid(), i + 1);
            made.append(player);
        }
    }
    auto ball = std::make_shared<SportBall>(m_settings.sport, QObject::parent());
    ball->setCenter(field.center());
    ball->setSize(QSizeF(kBallSize, kBallSize));
    made.append(ball);
    m_players = made;
    if (addToPage) {
        if (auto *canvas = qobject_cast<Canvas *>(ToolOwner::viewOf(this))) {
            for (const ShapePtr &shape : made)
                canvas->addShape(shape);
        }
    }
    return made;
}

QList<CommandBarButton *> SportsField::contextButtons()
{
    QList<CommandBarButton *> buttons;
    QPointer<SportsField> self(this);
    if (CommandBarButton *button = ShapeHooks::makeContextButton(QStringLiteral("ctCaptureImage"),
                                                                 canvas(), [self] {
                                                                     if (self && self->canvas())
                                                                         self->canvas()->insertScreenshot();
                                                                 }))
        buttons << button;
    buttons << FramedShape::contextButtons();
    return buttons;
}

void SportsField::syncPlayersToPage(const PagePtr &source, const PagePtr &target, const CommandPtr &command,
                                    ShapeHost *canvas)
{
    const auto sourceField = fieldOf(source);
    const auto targetField = fieldOf(target);
    if (!sourceField || !targetField || source == target || !command)
        return;
    auto change = std::make_shared<EraseCommand>(target, canvas);
    change->captureBefore();
    const QList<ShapePtr> before = target->shapes();
    for (const ShapePtr &shape : before) {
        if (isPlayer(shape))
            target->removeShape(shape);
    }
    // Players keep their place relative to the field's centre.
    const QPointF shift = targetField->boundingRect().center() - sourceField->boundingRect().center();
    const QList<ShapePtr> players = source->shapes();
    for (const ShapePtr &shape : players) {
        if (!isPlayer(shape))
            continue;
        if (ShapePtr copy = shape->clone(true)) {
            copy->moveBy(shift.x(), shift.y());
            target->addShape(copy);
        }
    }
    change->captureAfter();
    command->append(change);
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("sportsField"), [](QObject *p) -> ShapePtr {
    return std::make_shared<SportsField>(8, p);
});
} // namespace
