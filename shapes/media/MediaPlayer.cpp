/*
 * Drives one libvlc player and medium from the shape's controls, draws the control strip and the
 * two bars, and moves the media in and out of lesson packages. A tap or a button ends in
 * playPause(), slider drags end in seekFromSlider() or volumeFromSlider(), and the end of the
 * medium comes back through mediaState(). Setting a location does not by itself give a shape that
 * plays: createPlayer() has to run first, and most handlers do nothing without a player. Saving
 * chooses its source by comparing the media location with the temporary file and the kept entry,
 * so these three must stay in step.
 */
#include "shapes/media/MediaPlayer.h"

#include "canvas/SliderController.h"
#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/ShapeHost.h"
#include "shapes/media/VlcAudio.h"
#include "shapes/media/VlcInstance.h"
#include "shapes/media/VlcMedia.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "ui/IconSet.h"
#include "ui/Utilities.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimerEvent>
#include <QTransform>

// Only records where the media lies. No player is made here, so a shape built this way stays
// silent until createPlayer() runs, whereas setSource() does both.
MediaPlayer::MediaPlayer(const QString &source, QObject *parent)
    : Container(parent)
{
    setCenter(QPointF(400, 300));
    setFrameSize(QSizeF(160, 120));
    if (!source.isEmpty()) {
        m_mediaLocation = source;
        m_sourceLocation = source;
        m_format = QFileInfo(source).suffix();
        placeFile();
    }
}

void MediaPlayer::placeFile()
{
    // Written by the first save; the lesson then keeps the bytes even when
    // the file goes.
    m_keptEntry = isAddress(m_mediaLocation) || m_mediaLocation.isEmpty()
        ? nullptr
        : std::make_shared<KeptEntry>(KeptEntry::Location{});
}

// The temporary file and the kept entry are shared with the original, not duplicated, so both
// shapes can play and save the same extracted media. The background, the repeat flag and the
// control list start at their defaults.
MediaPlayer::MediaPlayer(const MediaPlayer &other)
    : Container(other)
    , m_mediaLocation(other.m_mediaLocation)
    , m_sourceLocation(other.m_sourceLocation)
    , m_format(other.m_format)
    , m_temporaryFile(other.m_temporaryFile)
    , m_keptEntry(other.m_keptEntry)
    , m_thumbnail(other.m_thumbnail)
    , m_thumbnailKept(other.m_thumbnailKept)
{
}

MediaPlayer::~MediaPlayer()
{
    // The medium goes before the player that plays it; the temporary file
    // (removed from disk) after both.
    m_media.reset();
    m_player.reset();
    m_temporaryFile.reset();
}

bool MediaPlayer::isAddress(const QString &location)
{
    return location.startsWith(QLatin1String("http"));
}

QString MediaPlayer::safeSuffix(const QString &format)
{
    // Static, so the pattern is built once. "mp4" comes back as it is; "m4/a" or an empty format
    // gives an empty string.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return pattern.match(format).hasMatch() ? format : QString();
}

QString MediaPlayer::temporaryFilePath() const
{
    return m_temporaryFile ? m_temporaryFile->fileName() : QString();
}

// Creates the player and the medium for the current location but opens nothing: the first
// playPause() hands the medium to the player.
void MediaPlayer::createPlayer()
{
    const bool local = !isAddress(m_mediaLocation);
    m_player = std::make_unique<VlcMediaPlayer>(vlcInstance);
    m_player->audio()->setVolume(100);
    m_media = std::make_unique<VlcMedia>(m_mediaLocation, local, vlcInstance);
    connect(m_media.get(), &VlcMedia::stateChanged, this, &MediaPlayer::mediaState);
    // The timer lives as long as the shape, so a second call must not start another one;
    // timerEvent() knows only this one id.
    if (m_timerId == 0)
        m_timerId = startTimer(1000, Qt::CoarseTimer);
}

// Three cases, tested in this order: a medium that has ended is opened again, one already started
// is toggled, and a fresh one is opened and played. The ended case must come first, because
// m_playbackStarted is still true then and the call would otherwise be a mere toggle.
void MediaPlayer::playPause(bool)
{
    if (!m_player)
        return;
    if (m_player->state() == Vlc::Ended) {
        m_player->open(m_media.get());
        return;
    }
    if (m_playbackStarted) {
        m_player->togglePause();
        return;
    }
    if (!m_player->currentMedia())
        m_player->openOnly(m_media.get());
    m_player->play();
    m_playbackStarted = true;
}

void MediaPlayer::volumeChanged()
{
}

// Repeat is done by calling playPause() at the end of the medium, which reopens it when the player
// also reports Ended. The repaint brings the icon and the bars up to date, since the timer
// repaints only while playing.
void MediaPlayer::mediaState(Vlc::State state)
{
    if (state != Vlc::Ended)
        return;
    if (m_repeat)
        playPause(true);
    repaint();
}

void MediaPlayer::togglePauseMode(ContainerPtr)
{
    playPause(true);
}

void MediaPlayer::toggleRepeatMode()
{
    m_repeat = !m_repeat;
}

// The order here is the order of the strip from left to right; paintDecorations() draws by it and
// tap() turns a button index into a control id with it.
void MediaPlayer::setupControls()
{
    m_controls = {PlayPauseControl, RepeatControl};
}

void MediaPlayer::setSource(const QString &source)
{
    m_mediaLocation = source;
    m_sourceLocation = source;
    m_format = QFileInfo(source).suffix();
    placeFile();
    createPlayer();
}

void MediaPlayer::setBackground(const QString &background)
{
    m_background = background;
    // Without an item yet the value is only remembered; an empty background is stored but not
    // passed on to an existing item.
    if (existingQuickItem() && !background.isEmpty())
        setPropertyValue(QStringLiteral("background"), background);
}

void MediaPlayer::seekFromSlider(double value)
{
    // The slider counts in percent and the player in fractions of the length: 25 becomes 0.25.
    if (m_player)
        m_player->setPosition(float(value / 100.0));
}

void MediaPlayer::volumeFromSlider(double value)
{
    if (!m_player)
        return;
    // The fraction is cut off, not rounded: 49.9 sets 49.
    m_player->audio()->setVolume(int(value));
    volumeChanged();
}

void MediaPlayer::timerEvent(QTimerEvent *event)
{
    // Timers started elsewhere on this object belong to the base class and must still reach it.
    if (event->timerId() != m_timerId) {
        Container::timerEvent(event);
        return;
    }
    if (m_player && m_player->state() == Vlc::Playing && host() && host()->isSelected(this))
        repaint();
}

QPointF MediaPlayer::unrotated(QPointF point) const
{
    // Turns the point back around the frame's centre, so that callers can compare it with the
    // upright rectangle. For a 160 by 120 frame centred on (400, 300) and turned a quarter turn,
    // (400, 375) lands 75 to the side of the centre, which is inside, although it lies below the
    // upright frame's bottom edge at 360.
    return rotationTransform(-angle(), boundingRect().center().x(), boundingRect().center().y()).map(point);
}

bool MediaPlayer::containsUnrotated(QPointF point) const
{
    return boundingRect().contains(unrotated(point));
}

void MediaPlayer::paint(QPainter *painter)
{
    // The snapshot is painted before the size test, so a tiny frame is still exported; the normal
    // painting then follows as well.
    if (isExporting())
        paintSnapshot(painter);
    const QRectF frame = boundingRect();
    if (frame.width() < 5 || frame.height() < 5)
        return;
    // The thumbnail stands in only while there is no player. Its rotation is confined by save()
    // and restore(), so that Container::paint() starts from the painter state it was given.
    if (!m_player && !m_thumbnail.isNull()) {
        painter->save();
        if (angle() != 0)
            rotatePainter(painter, angle(), frame.center().x(), frame.center().y());
        painter->drawPixmap(frame.toRect(), m_thumbnail);
        painter->restore();
    }
    Container::paint(painter);
}

void MediaPlayer::paintControl(int id, QPainter *painter, QRectF rect)
{
    if (id == PlayPauseControl) {
        const bool playing = m_player && m_player->state() == Vlc::Playing;
        drawIcon(painter, playing ? ctPauseIcon : ctPlayIcon, rect);
    } else if (id == RepeatControl) {
        drawIcon(painter, m_repeat ? videoRepeatGreenIcon : videoRepeatIcon, rect);
    }
}

void MediaPlayer::paintDecorations(QPainter *painter)
{
    const QRectF frame = boundingRect();
    if (frame.width() < 5 || frame.height() < 5 || (!m_player && !m_linkPending))
        return;
    painter->save();
    if (angle() != 0)
        rotatePainter(painter, angle(), frame.center().x(), frame.center().y());
    const int size = controlButtonSize();
    QRectF button = controlButtonRect();
    for (int id : m_controls) {
        paintControl(id, painter, button);
        button.translate(size + controlButtonMargin(), 0);
    }
    // After the loop `button` stands one slot past this class's last control, which is where the
    // remaining buttons of the strip continue.
    paintControlButtons(painter, int(button.x()), int(button.y()));

    if (m_playbackStarted && m_player) {
        // The knobs reach k beyond the 4 pixel bar on both sides, which makes them about as high
        // as they are wide: for a size of 40, k is 8, the height 4 + 16 = 20 and the width 40 / 2
        // = 20.
        const int k = size / 4 - 2;
        const QColor track(QStringLiteral("#696969"));
        const QColor fill(QStringLiteral("#008ab8"));
        // Volume along the top edge.
        const QRectF top(frame.left(), frame.top(), frame.width(), 4);
        painter->fillRect(top, track);
        // Volume is in percent of the frame's width: with the left edge at 320, a width of 160 and
        // volume 50, the bar ends at 400.
        const double volumeEnd = frame.left() + frame.width() * m_player->audio()->volume() / 100.0;
        painter->fillRect(QRectF(top.left(), top.top(), volumeEnd - top.left(), top.height()), fill);
        const QRectF volumeKnob(volumeEnd - size / 4, top.top() - k, size / 2, top.height() + 2 * k);
        drawIcon(painter, volumeBlackIcon, volumeKnob.adjusted(-2, -2, 2, 2));
        // Position along the bottom edge.
        const QRectF bottom(frame.left(), frame.bottom() - 4, frame.width(), 4);
        painter->fillRect(bottom, track);
        double position = m_player->position();
        // A position outside 0 to 1 is shown as the start, so the bar and its knob stay on the
        // frame.
        if (position < 0 || position > 1)
            position = 0;
        const double positionEnd = frame.left() + frame.width() * position;
        painter->fillRect(QRectF(bottom.left(), bottom.top(), positionEnd - bottom.left(), bottom.height()), fill);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawEllipse(QRectF(positionEnd - size / 4, bottom.top() - k, size / 2, bottom.height() + 2 * k));
    }
    painter->restore();
}

// The strip is asked before the content, so a button wins where both could answer. While a link is
// pending and there is no player, only the strip reacts.
bool MediaPlayer::tap(QPointF point, ShapePtr self)
{
    if (!m_player && !m_linkPending)
        return false;
    const int index = controlButtonAt(point, controlButtonCount());
    if (index >= 0) {
        // Indices below the size of m_controls are this class's strip; higher ones go on with the
        // index counted over the whole strip, not reduced by m_controls.
        if (index < int(m_controls.size()))
            activateControl(m_controls[size_t(index)], self);
        else
            activateControlButton(index);
        return true;
    }
    if (m_player && tapContent(point, self))
        return true;
    return false;
}

// No strip is tested here: a tap anywhere in the rotated frame plays or pauses.
bool MediaPlayer::pinnedTap(QPointF point, ShapePtr)
{
    if ((!m_player && !m_linkPending) || !containsUnrotated(point))
        return false;
    playPause(true);
    return true;
}

bool MediaPlayer::tapContent(QPointF point, ShapePtr)
{
    if (!containsUnrotated(point))
        return false;
    playPause(true);
    return true;
}

void MediaPlayer::activateControl(int id, ShapePtr self)
{
    if (id == PlayPauseControl)
        togglePauseMode(std::dynamic_pointer_cast<Container>(self));
    else if (id == RepeatControl)
        toggleRepeatMode();
}

// Only the height of the point in the unrotated frame counts. With the top at 240 and the bottom
// at 360, 220 to 270 drags the volume and 330 to 380 the position. In a frame 60 or less in height
// the bands meet, and the volume wins because it is tested first.
std::shared_ptr<Tool> MediaPlayer::interactionTool(QPointF point, ShapePtr)
{
    if (!m_player)
        return nullptr;
    const QPointF local = unrotated(point);
    const QRectF frame = boundingRect();
    if (local.y() >= frame.top() - 20 && local.y() <= frame.top() + 30) {
        auto slider = std::make_shared<SliderController>(this);
        connect(slider.get(), &SliderController::valueChanged, this, &MediaPlayer::volumeFromSlider);
        return slider;
    }
    if (local.y() >= frame.bottom() - 30 && local.y() <= frame.bottom() + 20) {
        auto slider = std::make_shared<SliderController>(this);
        connect(slider.get(), &SliderController::valueChanged, this, &MediaPlayer::seekFromSlider);
        return slider;
    }
    return nullptr;
}

void MediaPlayer::removedFromPage()
{
    // The state is tested because togglePause() on a paused medium would set it playing.
    if (m_player && m_player->state() == Vlc::Playing)
        m_player->togglePause();
}

void MediaPlayer::pauseMedia()
{
    if (m_player && m_player->state() == Vlc::Playing)
        m_player->togglePause();
}

void MediaPlayer::save(QJsonObject &json, ArchiveContext *archive)
{
    Container::save(json, archive);
    // A thumbnail refused by the reader leaves no pixmap but a kept entry, and must be written too
    // or it would be lost with this save. The media itself is not stored here; that is
    // writeMediaEntry().
    if (!m_thumbnail.isNull() || m_thumbnailKept)
        json.insert(QStringLiteral("thumbnail"), writeArchiveImage(archive, m_thumbnail, m_thumbnailKept));
}

void MediaPlayer::load(const QJsonObject &json, ArchiveContext *archive)
{
    Container::load(json, archive);
    if (json.contains(QStringLiteral("thumbnail")))
        readArchiveImage(archive, m_thumbnail, json.value(QStringLiteral("thumbnail")), &m_thumbnailKept);
}

QString MediaPlayer::writeMediaEntry(ArchiveContext *archive, const QString &prefix, int &counter)
{
    // Media taken out of a package: the temporary copy, or (refused, so no
    // copy) the entry itself. A placed file: the file, or (gone) what the
    // lesson file it was last saved to holds of it.
    const bool fromEntry =
        m_keptEntry && (m_mediaLocation.isEmpty() || (m_temporaryFile && m_mediaLocation == m_temporaryFile->fileName()));
    // With no location the kept entry's name supplies the suffix. For prefix "video", counter 3
    // and a location ending in ".mp4" the name is "video3.mp4", and the counter leaves as 4.
    const QString suffix =
        QFileInfo(m_mediaLocation.isEmpty() && fromEntry ? m_keptEntry->location().name : m_mediaLocation).suffix();
    const QString name = QStringLiteral("%1%2.%3").arg(prefix).arg(counter).arg(suffix);
    ++counter;
    ArchiveContext *context = archive;
    // The name is formed and the counter raised even when no package is being written, so the
    // caller gets a name in either case.
    if (!context || context->mode() != ArchiveContext::Mode::Writing)
        return name;
    QFile file(m_mediaLocation);
    if (!m_mediaLocation.isEmpty() && QFileInfo(m_mediaLocation).isFile() && file.open(QIODevice::ReadOnly)) {
        ArchiveContext::WrittenEntry written;
        // Once the bytes are in the package, the kept entry is told its new name. Only a placed
        // file also passes on what was written, since its kept entry began with an empty location.
        if (context->writeEntry(name, &file, 0, &written) && m_keptEntry) {
            if (fromEntry)
                context->keptEntryStored(m_keptEntry, name);
            else
                context->keptEntryStored(m_keptEntry, name, written);
        }
        return name;
    }
    // Reached when the file cannot be read. A placed file that no save has stored yet has a kept
    // entry in no package, and so falls through to the warning.
    if (m_keptEntry && m_keptEntry->isInPackage()) {
        context->writeKeptEntry(m_keptEntry, name, describedAs(m_keptEntry->location().name));
        return name;
    }
    // The lesson still saves; the teacher learns which file was missing.
    context->warn(tr("The media file %1 was not found; it is saved empty.").arg(m_mediaLocation));
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    context->writeEntry(name, &empty, 0);
    return name;
}

QString MediaPlayer::describedAs(const QString &entry) const
{
    // An address or a missing source gives no file name to show, so the entry name is used;
    // "/media/clip.mp4" is shown as "clip.mp4".
    const QString label = m_sourceLocation.isEmpty() || isAddress(m_sourceLocation)
        ? entry
        : QFileInfo(m_sourceLocation).fileName();
    return typeName() == QLatin1String("audio") ? tr("The sound “%1”").arg(label) : tr("The video “%1”").arg(label);
}

QString MediaPlayer::writeTemporaryFile(const QByteArray &bytes)
{
    const QString suffix = safeSuffix(m_format);
    // QTemporaryFile replaces the XXXXXX with a unique part, and the suffix after it survives:
    // "XXXXXX.mp4" keeps its ".mp4".
    const QString folderTemplate = tempFilePath(suffix.isEmpty() ? QStringLiteral("XXXXXX") : QStringLiteral("XXXXXX.") + suffix);
    if (folderTemplate.isEmpty())
        return QString();
    auto file = std::make_unique<QTemporaryFile>(folderTemplate);
    if (!file->open())
        return QString();
    // On a short write the local owner deletes the partial file, and m_temporaryFile stays what it
    // was.
    if (file->write(bytes) != bytes.size()) {
        return QString();
    }
    file->close();
    // Only this shape's share of an earlier file is dropped; copies holding it keep it on disk.
    // The caller has to put the returned path into m_mediaLocation, as writeMediaEntry() compares
    // the two.
    m_temporaryFile = std::move(file);
    return m_temporaryFile->fileName();
}

QString MediaPlayer::extractEntry(ArchiveContext *archive, const QString &entry)
{
    // Cleared first, so that an early return leaves no entry from an earlier location to be saved.
    m_keptEntry.reset();
    ArchiveContext *context = archive;
    if (!context || context->mode() != ArchiveContext::Mode::Reading || entry.isEmpty())
        return QString();
    // Streamed to disk: a long video costs no memory.
    ArchiveContext::Extracted taken = context->extractEntry(entry, safeSuffix(m_format));
    // Taken over before the file is checked: for a refused entry this is all that remains, and
    // with an empty media location writeMediaEntry() copies the entry from it.
    m_keptEntry = taken.kept;
    if (!taken.file) {
        context->noteUnshown(describedAs(entry), ArchiveContext::describe(taken.failure));
        return QString();
    }
    m_temporaryFile = std::move(taken.file);
    return m_temporaryFile->fileName();
}
