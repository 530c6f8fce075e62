/*
 * Plays one sound through the player inherited from MediaPlayer and moves it to and from JSON and
 * the lesson package. A shape built with a path gets its player at once, while one built empty
 * waits for load() to set the location and create it. The QML item is made on the first request
 * that finds a host with a QML context, and the context buttons act on the same player and repeat
 * flag.
 */
#include "shapes/media/Audio.h"

#include "document/ArchiveContext.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHooks.h"
#include "document/ShapeHost.h"
#include "shapes/media/VlcMedia.h"
#include "shapes/media/VlcMediaPlayer.h"

#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QWidget>

Audio::Audio(QString path, QObject *parent)
    : MediaPlayer(path, parent)
{
    // An empty path, as the factory passes it, leaves the shape without a player until load(), so
    // other methods must allow for a null m_player.
    if (!path.isEmpty())
        createPlayer();
    setupControls();
}

Audio::Audio(const Audio &other)
    : MediaPlayer(other)
{
    // The copy creates a player of its own for the same location; playback is not shared with the
    // original.
    if (!m_mediaLocation.isEmpty())
        createPlayer();
    setupControls();
}

Audio::~Audio()
{
    if (m_player) {
        // Disconnected before stop(), so that the state change caused by stopping does not call
        // into a shape that is being destroyed.
        disconnect(m_media.get(), &VlcMedia::stateChanged, this, &MediaPlayer::mediaState);
        m_player->stop();
    }
}

ShapePtr Audio::clone(bool deep)
{
    auto copy = std::make_shared<Audio>(*this);
    if (deep)
        for (const ShapePtr &child : children())
            copy->addChild(child->clone(true), false);
    return copy;
}

QString Audio::typeName() const
{
    return QStringLiteral("audio");
}

int Audio::controlButtonCount() const
{
    return int(m_controls.size()) + Shape::controlButtonCount();
}

void Audio::save(QJsonObject &json, ArchiveContext *archive)
{
    MediaPlayer::save(json, archive);
    // An address is saved as it stands and adds no package entry. The format is left out here, so
    // load() reads it back as an empty string.
    if (isAddress(m_mediaLocation)) {
        json.insert(QStringLiteral("audio"), m_mediaLocation);
        json.insert(QStringLiteral("source"), m_sourceLocation);
        json.insert(QStringLiteral("thumbnailUrl"), m_background);
        return;
    }
    ArchiveContext *context = archive;
    int unused = 0;
    // Package entries are numbered by the archive's own counter; without an archive a local zero
    // stands in, so no null pointer is followed.
    const QString entry = writeMediaEntry(archive, QStringLiteral("audio"), context ? context->audioEntryCount : unused);
    json.insert(QStringLiteral("audio"), entry);
    json.insert(QStringLiteral("source"), m_sourceLocation);
    json.insert(QStringLiteral("format"), m_format);
}

void Audio::load(const QJsonObject &json, ArchiveContext *archive)
{
    MediaPlayer::load(json, archive);
    m_format = json.value(QStringLiteral("format")).toString();
    m_sourceLocation = json.value(QStringLiteral("source")).toString();
    m_background = json.value(QStringLiteral("thumbnailUrl")).toString();
    const QString audio = json.value(QStringLiteral("audio")).toString();
    // A package entry plays from a temporary copy in the program's own
    // temporary folder (not the working directory).
    m_mediaLocation = isAddress(audio) ? audio : extractEntry(archive, audio);
    // Comes last because the player needs the location worked out above.
    createPlayer();
}

QQuickItem *Audio::quickItem()
{
    if (QQuickItem *item = existingQuickItem())
        return item;
    ShapeHost *h = host();
    QQmlContext *context = h ? h->rootContext() : nullptr;
    // Nothing is kept on this early return, so a later call, once the shape has a host, can still
    // create the item.
    if (!context)
        return nullptr;
    QQmlComponent component(context->engine(), QUrl(QStringLiteral("qrc:/AudioPlayer.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.create(context));
    if (!item)
        return nullptr;
    adoptQuickItem(item);
    item->setProperty("background", m_background);
    item->setProperty("errorMessage", m_errorMessage);
    return item;
}

QList<CommandBarButton *> Audio::contextButtons()
{
    QList<CommandBarButton *> buttons;
    QWidget *parentWidget = host() ? host()->widget() : nullptr;
    // Buttons follow the order of m_controls, and an id other than these two yields none. The
    // buttons of the base class come after them.
    for (int id : m_controls) {
        CommandBarButton *button = nullptr;
        if (id == PlayPauseControl) {
            button = ShapeHooks::makeContextButton(QStringLiteral("ctPlay"), parentWidget,
                                                   [this] { togglePauseMode(nullptr); });
            ShapeHooks::setContextButtonState(button, QStringLiteral("ctPause"), QString(), [this] {
                // The player is tested first because a shape without a location has none.
                return m_player && m_player->state() == Vlc::Playing;
            });
        } else if (id == RepeatControl) {
            button = ShapeHooks::makeContextButton(QStringLiteral("video_repeat"), parentWidget,
                                                   [this] { toggleRepeatMode(); });
            ShapeHooks::setContextButtonState(button, QStringLiteral("video_repeat"), QStringLiteral("green"),
                                              [this] { return m_repeat; });
        }
        if (button)
            buttons.append(button);
    }
    buttons += MediaPlayer::contextButtons();
    return buttons;
}

namespace {
[[maybe_unused]] const ShapeFactory::Registration registration(QStringLiteral("audio"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Audio>(QString(), p);
});
} // namespace
