/*
 * Plays a video in a frame on the canvas through VLC, with controls, a still preview, a magnifier
 * and bookmarks. The player hands its frames to m_videoSource, from which the QML output, the
 * magnifier and grabImage() take them. An attached video without a preview queues a PreloadJob;
 * beginPreload() then plays it muted, mediaState() waits for the first picture, and
 * firstFrameReady() stops it and caches that picture. Each way out of a preload has to end in
 * finishPreloadJob(), or the queue goes on waiting for the job. A YouTube video has no player
 * until playbackLinkExtracted() brings its address.
 */
#include "shapes/media/Video.h"

#include "app/Edition.h"
#include "canvas/Canvas.h"
#include <QDebug>

#include "canvas/ScrollController.h"
#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/LegacyContentItem.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "document/ShapeHooks.h"
#include "document/ShapeHost.h"
#include "shapes/media/AsyncJobQueue.h"
#include "shapes/media/PreloadJob.h"
#include "shapes/media/VlcAudio.h"
#include "shapes/media/VlcInstance.h"
#include "shapes/media/VlcMedia.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include "shapes/media/VlcQmlVideoOutput.h"
#include "shapes/media/VideoFrameBuffer.h"
#include "shapes/media/YouTubeDownloader.h"
#include "shapes/media/YuvConverter.h"
#include "ui/IconSet.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {
// A negative value leaves the choice to the edition; 1 forces the sport controls on, and any other
// value from 0 up forces them off.
int sportOverride = -1;

bool sportControls()
{
    return sportOverride >= 0 ? sportOverride == 1 : edition->hasSport();
}
} // namespace

bool Video::sportControlsOn()
{
    return sportControls();
}

namespace {
// Calls `signature` on `object` when it has such a slot or invokable.
bool invokeOn(QObject *object, const char *signature, QGenericArgument argument = QGenericArgument(),
              QGenericReturnArgument result = QGenericReturnArgument())
{
    if (!object)
        return false;
    // The lookup compares text, so the signature is first brought into Qt's normal form. Signals,
    // slots and invokables are found; a name the object does not have gives -1 and the call is
    // skipped without a warning.
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    const int index = object->metaObject()->indexOfMethod(normalized.constData());
    if (index < 0)
        return false;
    const QMetaMethod method = object->metaObject()->method(index);
    // A return argument without data means that the caller wants no result. The direct connection
    // runs the method before invokeOn() returns, so a result is filled in by then and the
    // arguments are still alive.
    if (result.data())
        return method.invoke(object, Qt::DirectConnection, result, argument);
    return method.invoke(object, Qt::DirectConnection, argument);
}
} // namespace

namespace {
// The static is built on first use, so the maker can be set whatever the order in which static
// objects are initialised. It is empty until then, which annotationColor() checks.
Video::ColorPopupMaker &colorPopupMaker()
{
    static Video::ColorPopupMaker maker;
    return maker;
}
} // namespace

void Video::setColorPopupMaker(ColorPopupMaker maker)
{
    colorPopupMaker() = std::move(maker);
}

// The popup is made at the first use; later calls switch it between hidden and shown. Without a
// canvas or a maker nothing happens.
void Video::annotationColor()
{
    if (m_colorPopup) {
        m_colorPopup->setVisible(m_colorPopup->isHidden());
        return;
    }
    Canvas *c = canvas();
    if (!c || !colorPopupMaker())
        return;
    QPointer<Canvas> guardedCanvas(c);
    // The callback has to exist before the popup it hides, so it shares a pointer that is filled
    // in once the popup is made. Both QPointers turn null when their object is destroyed, and a
    // colour picked after that is ignored.
    auto popup = std::make_shared<QPointer<QWidget>>();
    QWidget *made = colorPopupMaker()(c, [guardedCanvas, popup](QColor color) {
        if (guardedCanvas)
            guardedCanvas->setLineColor(color);
        if (*popup)
            (*popup)->hide();
    });
    if (!made)
        return;
    *popup = made;
    m_colorPopup = made;
    made->move(boundingRect().topLeft().toPoint());
    made->resize(300, 190);
    made->show();
}

void Video::setSportControlsOverride(int enabled)
{
    sportOverride = enabled;
}

Video::Video(QString path, QObject *parent)
    : MediaPlayer(path, parent)
{
    setCenter(QPointF(400, 300));
    setFrameSize(QSizeF(600, 400));
    // The source comes before the player, because createPlayer() hands it the new player. With an
    // empty path there is no player yet; reading a lesson or finding a link makes it later.
    m_videoSource = new VlcQmlSource(this);
    if (!path.isEmpty())
        createPlayer();
    setupControls();
}

// The copy builds a source of its own, and a player when the location of the medium is known. The
// preview is taken over, so a copy of a video that has one needs no preload.
Video::Video(const Video &other)
    : MediaPlayer(other)
    , Scrollable()
    , m_importedVideoId(other.m_importedVideoId)
    , m_cachedFrame(other.m_cachedFrame)
    , m_cachedFrameKept(other.m_cachedFrameKept)
    , m_widthWhenFrameCached(other.m_widthWhenFrameCached)
    , m_magnifierCopy(other.m_magnifierCopy)
{
    // A copy keeps the bookmarks with strokes of its own.
    for (VideoBookmark bookmark : other.m_bookmarks) {
        // The loop variable is already a copy of the bookmark, so its strokes can be replaced
        // without touching the original's. A null stroke stays null.
        for (ShapePtr &stroke : bookmark.annotations)
            stroke = stroke ? stroke->clone(true) : nullptr;
        m_bookmarks.insert(bookmark.time, bookmark);
    }
    // The magnifier is taken over as saved JSON, not as a shape: the copy shows none, but save()
    // writes it out again. A live magnifier replaces the JSON that the original may have taken
    // from its own source.
    if (other.m_magnifierShape) {
        m_magnifierCopy = QJsonObject();
        other.m_magnifierShape->save(m_magnifierCopy, nullptr);
    }
    m_videoSource = new VlcQmlSource(this);
    if (!m_mediaLocation.isEmpty())
        createPlayer();
    setupControls();
}

Video::~Video()
{
    if (m_preloadJob)
        emit m_preloadJob->canceled(m_preloadJob);
    if (m_player) {
        // Cut off before stop(), so that a state change brought about by stopping does not run
        // mediaState() on a shape that is being destroyed.
        disconnect(m_media.get(), &VlcMedia::stateChanged, this, &MediaPlayer::mediaState);
        m_player->stop();
    }
    // The output was given a pointer to the source, so it has to let go of it before the source is
    // deleted below.
    if (m_videoOutput)
        m_videoOutput->setSource(nullptr);
    m_videoOutput = nullptr;
    // The source stops its player and takes its callbacks back before the
    // base deletes the medium and the player.
    delete m_videoSource;
    m_videoSource = nullptr;
}

// The copy constructor takes the video itself; the children are cloned here, and only when a deep
// copy is asked for.
ShapePtr Video::clone(bool deep)
{
    auto copy = std::make_shared<Video>(*this);
    if (deep)
        for (const ShapePtr &child : children())
            copy->addChild(child->clone(true), false);
    return copy;
}

QString Video::typeName() const
{
    return QStringLiteral("video");
}

bool Video::clipsChildren() const
{
    return true;
}

// EmptyControl entries are counted as well: the sport set gives 12 and the plain one 5, to which
// the shape's own buttons are added.
int Video::controlButtonCount() const
{
    return int(m_controls.size()) + Shape::controlButtonCount();
}

// The preview serves as the texture. It is null until a frame has been cached, read from a lesson
// or copied from another video.
const QPixmap &Video::texture()
{
    return m_cachedFrame;
}

// The set is picked when this runs; a later change of the override leaves the list of an existing
// video as it is.
void Video::setupControls()
{
    if (sportControls())
        m_controls = {CaptureControl, AnnotateSolidControl, AnnotateDashedControl, AnnotationColorControl,
                      RepeatControl, MuteControl, EmptyControl, StepBackControl, PlayPauseControl,
                      StepForeControl, MagnifierControl, EmptyControl};
    else
        m_controls = {PlayPauseControl, RepeatControl, CaptureControl, AnnotateControl, MuteControl};
}

// Runs again for a new medium, such as a link that has just been found, so an item that already
// exists is connected here as well as in quickItem().
void Video::createPlayer()
{
    MediaPlayer::createPlayer();
    m_videoSource->setPlayer(m_player.get());
    if (m_player)
        connect(m_player.get(), &VlcMediaPlayer::positionChanged, this, &Video::positionChanged);
    // Nothing of this medium has been seen yet, so the steps of the first frame in mediaState()
    // are due again.
    m_firstFrameDone = false;
    if (QQuickItem *item = existingQuickItem()) {
        m_videoOutput = item->property("output").value<VlcQmlVideoOutput *>();
        if (m_videoOutput)
            m_videoOutput->setSource(m_videoSource);
        // Until playback has started the item shows the preview, when there is one. playPause()
        // and beginPreload() take it away again.
        if (!m_playbackStarted && !m_cachedFrame.isNull()) {
            item->setProperty("showCachedFrame", true);
            refreshImageId();
        }
    }
}

void Video::setBackground(const QString &background)
{
    MediaPlayer::setBackground(background);
}

// Makes the item at the first request and returns the same one afterwards. The result is null
// without a QML context from the host or when the QML does not load; as nothing is adopted then,
// the next call tries again.
QQuickItem *Video::quickItem()
{
    if (QQuickItem *item = existingQuickItem())
        return item;
    ShapeHost *h = host();
    QQmlContext *context = h ? h->rootContext() : nullptr;
    if (!context)
        return nullptr;
    // The registration comes before the QML is loaded, since the output property is read back
    // below as this type.
    VlcQmlVideoOutput::registerQmlType();
    QQmlComponent component(context->engine(), QUrl(QStringLiteral("qrc:/VideoPlayer.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.create(context));
    if (!item) {
        qWarning().noquote() << "VideoPlayer.qml:" << component.errorString();
        return nullptr;
    }
    m_videoOutput = item->property("output").value<VlcQmlVideoOutput *>();
    if (m_videoOutput)
        m_videoOutput->setSource(m_videoSource);
    adoptQuickItem(item);
    // A magnifier read with the video, still inside it, shows in its item.
    if (m_magnifierShape && magnifierIsChild())
        if (QQuickItem *magnifier = m_magnifierShape->quickItem())
            magnifier->setParentItem(item);
    // Brings the new item up to date with what happened before it existed: a link search under way
    // shows its animation and a failed one its message.
    item->setProperty("background", m_background);
    item->setProperty("animationVisible", m_extractingLink);
    item->setProperty("errorMessage", m_errorMessage);
    if (!m_playbackStarted && !m_cachedFrame.isNull()) {
        item->setProperty("showCachedFrame", true);
        refreshImageId();
    }
    return item;
}

void Video::attachQuickItem()
{
    MediaPlayer::attachQuickItem();
    // The link of a YouTube video is looked for when its item is attached, but only if there is no
    // preview to show. With a preview the search waits until the user plays the video.
    if (m_linkPending && m_cachedFrame.isNull()) {
        findPlaybackLink(m_importedVideoId, QString());
        m_linkPending = false;
    }
    startPreload();
}

void Video::playPause(bool userAction)
{
    // A press during the link search is dropped, not remembered: the search goes on as it was
    // started.
    if (m_extractingLink)
        return;
    // The link has not been asked for yet. It is asked for now, and m_playAfterLink lets
    // playbackLinkExtracted() start the playback once the address is known.
    if (m_linkPending) {
        findPlaybackLink(m_importedVideoId, QString());
        m_linkPending = false;
        m_playAfterLink = true;
    }
    if (QQuickItem *item = existingQuickItem()) {
        item->setProperty("showCachedFrame", false);
        item->setProperty("background", QString());
    }
    // Strokes are cleared for a play by the user. playbackLinkExtracted() passes false, so a
    // playback begun by the program leaves them alone.
    if (userAction)
        clearAnnotations();
    // A play asked for while the muted preload plays takes that playback over:
    // it goes on with its sound, instead of being paused now and stopped at
    // its first frame.
    if (m_preloading && m_player) {
        takeOverPreload();
        return;
    }
    MediaPlayer::playPause(userAction);
}

void Video::togglePauseMode(ContainerPtr sharedPtr)
{
    // Play while annotating leaves annotation mode first and takes the
    // strokes out of view.
    Canvas *c = canvas();
    if (c && sharedPtr && c->focusedContainer() == sharedPtr)
        toggleAnnotationMode(sharedPtr, false, true, c->dashStyle());
    MediaPlayer::togglePauseMode(sharedPtr);
}

// The strip gets the tap first; a tap inside the frame then toggles the playback. False tells the
// caller that the tap hit neither.
bool Video::tapContent(QPointF point, ShapePtr self)
{
    if (tapStrip(point, self))
        return true;
    if (!frameContains(point))
        return false;
    playPause(true);
    return true;
}

// Finds out how the wait for a first picture ends: a playing medium with a video track is looked
// at again after a second, while one with sound only or an error ends the preload at once.
// m_firstFrameDone keeps this to one run, until createPlayer() or beginPreload() resets it.
void Video::mediaState(Vlc::State state)
{
    if (state == Vlc::Playing && m_player) {
        if (m_player->videoTrackCount() > 0) {
            if (QQuickItem *item = existingQuickItem())
                item->setProperty("background", QString());
            if (!m_firstFrameDone) {
                // Set when the wait begins, not when the picture comes: Playing may be reported
                // again, after a pause for instance, and must not start a second timer. The timer
                // is bound to this object and does not fire once the video is destroyed.
                m_firstFrameDone = true;
                QTimer::singleShot(1000, this, [this] { afterFirstFrame(); });
            }
        } else if (!m_firstFrameDone) {
            qInfo("only audio available");
            m_firstFrameDone = true;
            // A medium without a picture must not go on playing muted.
            if (m_preloading)
                endPreload();
            else
                finishPreloadJob();
        }
    }
    // A medium that stops before its first frame came ends the wait (a preload
    // is then stopped without a picture, as before).
    if (m_frameWait && state != Vlc::Playing && state != Vlc::Opening && state != Vlc::Buffering) {
        // The connection is cut first, so that a frame arriving late does not run
        // firstFrameReady() a second time.
        stopWaitingForAFrame();
        firstFrameReady();
    }
    if (state == Vlc::Error) {
        // An address that cannot be played is reported by logIfUnloaded.
        if (isAddress(m_mediaLocation))
            m_playbackFailed = true;
        // An error before the first picture ends the job now, instead of leaving the queue to wait
        // for its time limit. A later error finds the flag set and has no preload to end.
        if (!m_firstFrameDone) {
            m_firstFrameDone = true;
            if (m_preloading)
                endPreload();
            else
                finishPreloadJob();
        }
    }
    MediaPlayer::mediaState(state);
}

void Video::finishPreloadJob()
{
    if (!m_preloadJob)
        return;
    PreloadJob *job = m_preloadJob;
    // Cleared before the signal goes out, so that a slot calling back into this video finds no job
    // and cannot end it twice.
    m_preloadJob = nullptr;
    // A job that still waits for its turn (the first frame came from a
    // playback of the user's) leaves the queue: the queue takes no end from a
    // job it has not started, and the job would hold it once its turn came.
    if (AsyncJobQueue::instance()->isQueued(job))
        emit job->canceled(job);
    else
        emit job->finished(job);
}

// m_playbackStarted is still true from beginPreload(), so the running playback simply becomes the
// user's. The preload set the volume to 0; it comes back unless the user has muted the video.
void Video::takeOverPreload()
{
    stopWaitingForAFrame();
    m_preloading = false;
    if (!m_muted)
        m_player->audio()->setVolume(100);
    finishPreloadJob();
}

// Called at the queue's time limit through PreloadJob::timeOut(), and by mediaState() for a medium
// without a picture or with an error. Outside a preload the player is left running and only the
// job is finished.
void Video::endPreload()
{
    stopWaitingForAFrame();
    if (m_preloading && m_player) {
        m_playbackStarted = false;
        m_player->stop();
        // beginPreload() turned the volume down to 0; without this the next playback would be
        // silent.
        m_player->audio()->setVolume(100);
        repaint();
    }
    m_preloading = false;
    finishPreloadJob();
}

void Video::afterFirstFrame()
{
    // A slow computer may present the first frame later than a second after
    // the playback began: the picture (and a preload's end) waits for it, so
    // that the preview is not lost. The preload job's own limit bounds the wait.
    stopWaitingForAFrame();
    // Waiting makes sense only while the player is still playing and has presented nothing. In the
    // other cases no wait is set up and firstFrameReady() runs right away with what there is.
    if (m_player && m_videoSource && m_videoSource->framesPresented() == 0 && m_player->state() == Vlc::Playing) {
        m_frameWait = connect(m_videoSource, &VlcQmlSource::frameReady, this, [this] {
            stopWaitingForAFrame();
            firstFrameReady();
        });
        return;
    }
    firstFrameReady();
}

void Video::stopWaitingForAFrame()
{
    if (m_frameWait) {
        disconnect(m_frameWait);
        m_frameWait = {};
    }
}

void Video::firstFrameReady()
{
    // The native size is read while the picture is still up (stopping ends it);
    // the last frame has the same size.
    QSize native = m_player ? m_player->videoSize() : QSize();
    if (native.isEmpty())
        if (VlcYUVVideoFramePtr frame = m_videoSource->frame())
            native = QSize(frame->width, frame->height);
    if (m_preloading) {
        m_playbackStarted = false;
        m_player->stop();
        m_player->audio()->setVolume(100);
        repaint();
        m_preloading = false;
    }
    finishPreloadJob();
    // An imported scale is a factor of the native size, which is known only now: 1280 by 720 at
    // 0.5 gives a frame of 640 by 360. Setting the scale to zero afterwards keeps later playbacks
    // from resizing the frame again. While the native size is unknown the scale is kept for
    // another try.
    if (!m_importedScale.isEmpty() && m_player) {
        if (!native.isEmpty()) {
            setFrameSize(QSizeF(native.width() * m_importedScale.width(), native.height() * m_importedScale.height()));
            if (existingQuickItem())
                updateQuickItem(false);
            geometryChanged();
            m_importedScale = QSizeF(0, 0);
        }
    }
    // The preview stays unless the frame is now wider than m_widthWhenFrameCached. With 600 there,
    // a frame 500 wide keeps it and one 800 wide takes a new one.
    if (!m_cachedFrame.isNull() && m_widthWhenFrameCached >= int(boundingRect().width()))
        return;
    cacheFrame();
}

// A grab without a picture leaves the earlier preview in place.
void Video::cacheFrame()
{
    if (!m_player)
        return;
    const QImage image = grabImage();
    if (!image.isNull())
        m_cachedFrame = QPixmap::fromImage(image);
}

// The item's output is asked when there is one, otherwise the source itself, so that a video
// without an item can give a picture too. The image is null as long as no frame has come.
QImage Video::grabImage()
{
    VlcYUVVideoFramePtr frame = m_videoOutput ? m_videoOutput->frame() : m_videoSource->frame();
    if (!frame)
        return QImage();
    return VideoFrameBuffer::convert(frame);
}

// Takes the first picture to be had: the live frame if the item lies in a parent item, then the
// preview, then the thumbnail. When all are missing the old snapshot stays.
void Video::updateSnapshot()
{
    QImage frame;
    if (QQuickItem *item = existingQuickItem(); item && item->parentItem())
        frame = grabImage();
    if (frame.isNull() && !m_cachedFrame.isNull())
        frame = m_cachedFrame.toImage();
    if (frame.isNull() && !thumbnail().isNull())
        frame = thumbnail().toImage();
    if (!frame.isNull())
        setSnapshot(frame);
}

// Gives the live frame or a null pixmap; it does not fall back on the preview as updateSnapshot()
// does.
QPixmap Video::toPixmap()
{
    return QPixmap::fromImage(grabImage());
}

// The preview is renewed here only while the video plays, by the same test of widths as in
// firstFrameReady().
void Video::invalidateTexture()
{
    MediaPlayer::invalidateTexture();
    if (!m_player || m_player->state() != Vlc::Playing)
        return;
    if (!m_cachedFrame.isNull() && m_widthWhenFrameCached >= int(boundingRect().width()))
        return;
    cacheFrame();
}

void Video::setOpacity(double opacity)
{
    if (QQuickItem *item = existingQuickItem())
        item->setProperty("videoOpacity", opacity);
    for (const ShapePtr &child : children())
        child->setOpacity(opacity);
}

// Does nothing without a player, once a first frame was seen, with a preview at hand or with a job
// under way, so attaching the item repeatedly does not queue a second job.
void Video::startPreload()
{
    if (!m_player || m_firstFrameDone || !m_cachedFrame.isNull() || m_preloadJob)
        return;
    m_preloadJob = new PreloadJob(this);
    AsyncJobQueue::instance()->enqueue(m_preloadJob);
}

void Video::beginPreload()
{
    // A video that plays already (its play was asked for while the job
    // waited) is not preloaded: it keeps its playback and its sound, and the
    // first frame is taken from that playback.
    if (m_playbackStarted) {
        finishPreloadJob();
        return;
    }
    m_firstFrameDone = false;
    if (QQuickItem *item = existingQuickItem())
        item->setProperty("showCachedFrame", false);
    // Without a player no state change will ever report an end, so the job is finished here;
    // otherwise it would hold its place until the time limit.
    if (!m_player) {
        finishPreloadJob();
        return;
    }
    m_preloading = true;
    m_player->openOnly(m_media.get());
    // Silenced between opening and playing, so that the preload is not heard. endPreload(),
    // firstFrameReady() or takeOverPreload() turns the sound up again.
    m_player->audio()->setVolume(0);
    m_player->play();
    // The preload counts as a started playback while it runs. Stopping it sets the flag back,
    // while a playback taken over by the user keeps it.
    m_playbackStarted = true;
}

void Video::findPlaybackLink(const QString &videoId, const QString &background)
{
    qInfo().noquote() << "Video::findPlaybackLink " + videoId;
    // Set before the request is made, so that an answer arriving at once can clear it. It stays
    // set until playbackLinkExtracted() or playbackLinkError() is called, and playPause() does
    // nothing in the meantime.
    m_extractingLink = true;
    setBackground(background);
    if (QQuickItem *item = existingQuickItem())
        item->setProperty("animationVisible", true);
    m_importedVideoId = videoId;
    YouTubeDownloader::instance()->requestPlaybackLink(videoId, this);
}

void Video::playbackLinkExtracted(QString link)
{
    m_extractingLink = false;
    if (QQuickItem *item = existingQuickItem())
        item->setProperty("animationVisible", false);
    m_mediaLocation = link;
    m_sourceLocation = link;
    createPlayer();
    // A play pressed before the address was known is carried out now. Without one, only the
    // preview is fetched.
    if (m_playAfterLink) {
        m_playAfterLink = false;
        playPause(false);
    } else {
        startPreload();
    }
}

// The message is also kept in m_errorMessage, for an item made later and for logIfUnloaded(). The
// play that waited for the link is given up.
void Video::playbackLinkError(QString error)
{
    m_extractingLink = false;
    m_playAfterLink = false;
    if (QQuickItem *item = existingQuickItem()) {
        item->setProperty("animationVisible", false);
        item->setProperty("errorMessage", error);
    }
    m_errorMessage = error;
}

// Writes the YouTube id, or the source location for a video without one, after a failed link
// search or an address that did not play. A local file that fails is not written, because
// mediaState() sets the flag for addresses alone.
void Video::logIfUnloaded() const
{
    const bool failed = m_playbackFailed || !m_errorMessage.isEmpty();
    if (failed)
        qInfo().noquote() << (m_importedVideoId.isEmpty() ? sourceLocation() : m_importedVideoId);
}

// The volume before muting is remembered and put back: 70 becomes 0 and then 70 again. Without a
// player the state does not change.
void Video::toggleMute()
{
    if (!m_player)
        return;
    if (m_muted) {
        m_player->audio()->setVolume(m_volumeBeforeMute);
        m_muted = false;
    } else {
        m_volumeBeforeMute = m_player->audio()->volume();
        m_player->audio()->setVolume(0);
        m_muted = true;
    }
}

// A change of the volume ends the mute, so the next toggleMute() mutes again and remembers the new
// volume instead of restoring the old one.
void Video::volumeChanged()
{
    m_muted = false;
}

void Video::stepBack()
{
    if (!m_player)
        return;
    // Held at the start: from 20, a step of 33 back leads to 0 and not to -13.
    m_player->setTime(std::max(0, m_player->time() - 33));
}

void Video::stepFore()
{
    if (!m_player || !m_media)
        return;
    int target = m_player->time() + 33;
    const int length = m_player->length();
    // Held at the end once the length is known: with a length of 1000, a step from 980 leads to
    // 1000 and not to 1013. A length of 0 or less sets no limit.
    if (length > 0)
        target = std::min(target, length);
    m_player->setTime(target);
}

void Video::paintControl(int id, QPainter *painter, QRectF rect)
{
    Canvas *c = canvas();
    // True while this video is the container being annotated. It implies a canvas, which is why
    // the cases below may read the dash style without a check of their own.
    const bool focused = c && c->focusedContainer().get() == this;
    switch (id) {
    case CaptureControl:
        drawIcon(painter, ctCaptureImageIcon, rect);
        break;
    case AnnotateControl:
        drawIcon(painter, focused ? ctSolidLineGreenIcon : ctSolidLineIcon, rect);
        break;
    case MuteControl:
        drawIcon(painter, m_muted ? videoMuteRedIcon : videoMuteIcon, rect);
        break;
    case StepBackControl:
        drawIcon(painter, videoStepBackIcon, rect);
        break;
    case StepForeControl:
        drawIcon(painter, videoStepForeIcon, rect);
        break;
    case MagnifierControl:
        drawIcon(painter, ctMagnifyingGlassIcon, rect);
        break;
    case AnnotateSolidControl: {
        const bool on = focused && c->dashStyle() == 1;
        drawIcon(painter, on ? sportAnnotateSolidGreenIcon : sportAnnotateSolidIcon, rect,
                 on ? QColor(Qt::green) : QColor(Qt::gray));
        break;
    }
    case AnnotateDashedControl: {
        const bool on = focused && c->dashStyle() == 3;
        drawIcon(painter, on ? sportAnnotateDashedGreenIcon : sportAnnotateDashedIcon, rect,
                 on ? QColor(Qt::green) : QColor(Qt::gray));
        break;
    }
    case AnnotationColorControl:
        drawIcon(painter, formatColorIcon, rect, QColor(Qt::gray));
        break;
    case EmptyControl:
        break;
    // Play, repeat and other ids not handled above are drawn by the base; activateControl() hands
    // them on in the same way.
    default:
        MediaPlayer::paintControl(id, painter, rect);
    }
}

void Video::activateControl(int id, ShapePtr self)
{
    Canvas *c = canvas();
    switch (id) {
    case CaptureControl:
        captureImage();
        break;
    case AnnotateControl:
    case AnnotateSolidControl:
        if (c)
            toggleAnnotationMode(std::dynamic_pointer_cast<Container>(self), true, false, Qt::SolidLine);
        break;
    case AnnotateDashedControl:
        // The dashed control draws with Qt::DotLine, whose value is 3; paintControl() and
        // contextButtons() compare with that number to show it as on. The solid one uses
        // Qt::SolidLine, which is 1. A change of style here needs the same change there.
        if (c)
            toggleAnnotationMode(std::dynamic_pointer_cast<Container>(self), true, false, Qt::DotLine);
        break;
    case MuteControl:
        toggleMute();
        break;
    case StepBackControl:
        stepBack();
        break;
    case StepForeControl:
        stepFore();
        break;
    case MagnifierControl:
        toggleMagnifier();
        break;
    case AnnotationColorControl:
        annotationColor();
        break;
    case EmptyControl:
        break;
    default:
        MediaPlayer::activateControl(id, self);
    }
}

QList<CommandBarButton *> Video::contextButtons()
{
    // Indexed by the control id, so the order has to follow the ids, with MagnifierControl as the
    // last. A new control needs its name at the matching place.
    static const char *const names[] = {"ctPlay",          "video_repeat",        "ctCaptureImage",
                                        "ctSolidLine",     "sport_annotate_solid", "sport_annotate_dashed",
                                        "format_color",    "video_mute",          "video_step_back",
                                        "video_step_fore", "ctMagnifyingGlass"};
    QList<CommandBarButton *> buttons;
    QWidget *parentWidget = host() ? host()->widget() : nullptr;
    // A button may outlive the video, so its handlers hold this pointer and check it each time
    // they run.
    QPointer<Video> self(this);
    for (int id : m_controls) {
        // An id without a name in the table makes no button; this keeps the access below within
        // the array.
        if (id < 0 || id > MagnifierControl)
            continue;
        CommandBarButton *button =
            ShapeHooks::makeContextButton(QString::fromLatin1(names[id]), parentWidget, [self, id] {
                if (!self)
                    return;
                // The handlers below need the owning shared pointer, which is looked up among the
                // shapes of the current page. It stays null when the video is not directly on that
                // page.
                ShapePtr me;
                if (Canvas *c = self->canvas())
                    if (PagePtr page = c->page())
                        for (const ShapePtr &shape : page->shapes())
                            if (shape.get() == self.data())
                                me = shape;
                // Play goes through togglePauseMode() with the shared pointer, so that annotation
                // mode is left before the playback changes.
                if (id == PlayPauseControl)
                    self->togglePauseMode(std::dynamic_pointer_cast<Container>(me));
                else
                    self->activateControl(id, me);
            });
        if (!button)
            continue;
        // The active look: play shows pause while playing, the toggles their colour.
        auto focused = [self] {
            // Worked out whenever the button asks for its state, not once when it is made, so it
            // follows the focus as it moves.
            Canvas *c = self ? self->canvas() : nullptr;
            return c && c->focusedContainer().get() == self.data();
        };
        switch (id) {
        case PlayPauseControl:
            ShapeHooks::setContextButtonState(button, QStringLiteral("ctPause"), QString(), [self] {
                return self && self->player() && self->player()->state() == Vlc::Playing;
            });
            break;
        case RepeatControl:
            ShapeHooks::setContextButtonState(button, QStringLiteral("video_repeat"), QStringLiteral("green"),
                                              [self] { return self && self->isRepeat(); });
            break;
        case AnnotateControl:
            ShapeHooks::setContextButtonState(button, QStringLiteral("ctSolidLine"), QStringLiteral("green"), focused);
            break;
        case AnnotateSolidControl:
            // The focus is tested first, because it also ensures that the video and its canvas
            // exist before the dash style is read.
            ShapeHooks::setContextButtonState(button, QStringLiteral("sport_annotate_solid"), QStringLiteral("green"),
                                              [self, focused] { return focused() && self->canvas()->dashStyle() == 1; });
            break;
        case AnnotateDashedControl:
            ShapeHooks::setContextButtonState(button, QStringLiteral("sport_annotate_dashed"), QStringLiteral("green"),
                                              [self, focused] { return focused() && self->canvas()->dashStyle() == 3; });
            break;
        case MuteControl:
            ShapeHooks::setContextButtonState(button, QStringLiteral("video_mute"), QStringLiteral("red"),
                                              [self] { return self && self->isMuted(); });
            break;
        default:
            break;
        }
        buttons.append(button);
    }
    buttons += MediaPlayer::contextButtons();
    return buttons;
}

void Video::save(QJsonObject &json, ArchiveContext *archive)
{
    MediaPlayer::save(json, archive);
    // A local medium is written into the archive and the name of its entry is stored, whereas an
    // address is stored as text. load() tells the two apart by the same isAddress() test on the
    // "video" value.
    if (!isAddress(m_mediaLocation)) {
        ArchiveContext *context = archive;
        // The entry counter belongs to the archive; without an archive a local one takes its
        // place.
        int unused = 0;
        const QString entry = writeMediaEntry(archive, QStringLiteral("video"), context ? context->videoEntryCount : unused);
        json.insert(QStringLiteral("video"), entry);
        json.insert(QStringLiteral("source"), m_sourceLocation);
        json.insert(QStringLiteral("format"), m_format);
    } else {
        json.insert(QStringLiteral("video"), m_mediaLocation);
        json.insert(QStringLiteral("source"), m_sourceLocation);
    }
    if (!m_importedVideoId.isEmpty())
        json.insert(QStringLiteral("importedVideoId"), m_importedVideoId);
    if (!m_importedScale.isEmpty()) {
        json.insert(QStringLiteral("importedScaleWidth"), m_importedScale.width());
        json.insert(QStringLiteral("importedScaleHeight"), m_importedScale.height());
    }
    // The kept entry alone is enough to write the key, so that what load() kept is not lost by
    // saving when there is no picture.
    if (!m_cachedFrame.isNull() || m_cachedFrameKept)
        json.insert(QStringLiteral("cachedFrame"), writeArchiveImage(archive, m_cachedFrame, m_cachedFrameKept));
    if (m_widthWhenFrameCached > 0)
        json.insert(QStringLiteral("widthWhenFrameCached"), m_widthWhenFrameCached);
    // A live magnifier is saved as it is now. Without one, the JSON taken over by the copy
    // constructor is passed on unchanged.
    if (m_magnifierShape) {
        QJsonObject magnifier;
        m_magnifierShape->save(magnifier, archive);
        json.insert(QStringLiteral("magnifier"), magnifier);
    } else if (!m_magnifierCopy.isEmpty()) {
        json.insert(QStringLiteral("magnifier"), m_magnifierCopy);
    }
    QJsonArray bookmarks;
    for (const VideoBookmark &bookmark : qAsConst(m_bookmarks))
        bookmarks.append(bookmark.toJson(archive));
    json.insert(QStringLiteral("bookmarks"), bookmarks);
}

void Video::load(const QJsonObject &json, ArchiveContext *archive)
{
    MediaPlayer::load(json, archive);
    m_format = json.value(QStringLiteral("format")).toString();
    m_sourceLocation = json.value(QStringLiteral("source")).toString();
    const QString video = json.value(QStringLiteral("video")).toString();
    m_mediaLocation = isAddress(video) ? video : extractEntry(archive, video);
    if (json.contains(QStringLiteral("importedScaleWidth")))
        m_importedScale = QSizeF(json.value(QStringLiteral("importedScaleWidth")).toDouble(),
                                 json.value(QStringLiteral("importedScaleHeight")).toDouble());
    if (json.contains(QStringLiteral("cachedFrame")))
        readArchiveImage(archive, m_cachedFrame, json.value(QStringLiteral("cachedFrame")), &m_cachedFrameKept);
    if (json.contains(QStringLiteral("widthWhenFrameCached")))
        m_widthWhenFrameCached = json.value(QStringLiteral("widthWhenFrameCached")).toInt();
    m_importedVideoId = json.value(QStringLiteral("importedVideoId")).toString();
    // With a YouTube id no player is made from the stored address. The pending flag leaves it to
    // attachQuickItem() or playPause() to ask for a link.
    if (m_importedVideoId.isEmpty())
        createPlayer();
    else
        m_linkPending = true;
    if (json.contains(QStringLiteral("magnifier"))) {
        // The cast gives null when the factory has no such type or makes something other than a
        // framed shape; the saved magnifier is then left out and the video loads without it.
        if (auto shape = std::dynamic_pointer_cast<FramedShape>(createShapeOfType(QStringLiteral("videoMagnifier")))) {
            shape->setParent(parent());
            shape->load(json.value(QStringLiteral("magnifier")).toObject(), archive);
            m_magnifierShape = shape;
            // The magnifier is reached by the names of its methods, without its class being known
            // here. Renaming one of them still compiles, but invokeOn() would then do nothing.
            invokeOn(shape.get(), "setSource(VlcQmlSource*)", Q_ARG(VlcQmlSource *, m_videoSource));
            invokeOn(shape.get(), "setVideoScale(double)", Q_ARG(double, 2.5));
            updateMagnifierGeometry();
        }
    }
    // Emptied first, since inserting replaces only a bookmark of the same time and the others
    // would stay.
    m_bookmarks.clear();
    const QJsonArray bookmarks = json.value(QStringLiteral("bookmarks")).toArray();
    for (const QJsonValue &value : bookmarks) {
        // Of two bookmarks of one time the later is kept.
        const VideoBookmark bookmark = VideoBookmark::fromJson(value.toObject(), parent(), archive);
        m_bookmarks.insert(bookmark.time, bookmark);
    }
}

void Video::loadLegacy(LegacyContentItem &item)
{
    MediaPlayer::loadLegacy(item);
    const QStringList parts = item.content.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QString url;
    // The content is a list of properties separated by semicolons; the first that begins with Url
    // gives the address.
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1String("Url"))) {
            url = LegacyContentItem::propertyValue(part);
            break;
        }
    }
    if (item.type == QLatin1String("ONLINE_VIDEO")) {
        m_mediaLocation = url;
        m_sourceLocation = url;
        m_format = QFileInfo(url).suffix();
        // A player is made, or a link marked as pending, only when singlePackage is set. Otherwise
        // the data alone is taken over.
        if (item.singlePackage)
            createPlayer();
    } else if (item.type == QLatin1String("YOUTUBE")) {
        // The id is what follows the last slash: "a/b/xyz" gives "xyz". An address without a slash
        // is taken whole.
        const int slash = url.lastIndexOf(QLatin1Char('/'));
        m_importedVideoId = slash >= 0 ? url.mid(slash + 1) : url;
        if (item.singlePackage)
            m_linkPending = true;
    } else {
        m_mediaLocation = writeTemporaryFile(item.fileData);
        if (item.singlePackage)
            createPlayer();
        setFrameSize(QSizeF(320, 240));
    }
    if (frameSize().isEmpty())
        setFrameSize(QSizeF(320, 240));
    // Applied by firstFrameReady() when the native size is known; until then the frame size set
    // above stands.
    m_importedScale = QSizeF(item.scaleX, item.scaleY);
    for (const QString &part : item.extraParams.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1String("alpha"))) {
            QString value = part;
            // What is left is read as a decimal number and cut to a whole one: "alpha=127.9" gives
            // 127. Text that is no number gives 0.
            value.remove(QStringLiteral("alpha="));
            setAlpha(int(value.toDouble()));
        }
    }
}

void Video::setScrollOffset(double offset)
{
    if (offset == m_scrollOffset)
        return;
    // The strip never starts right of the video's left edge.
    m_scrollOffset = std::min(0.0, offset);
    updateAdorner();
}

// The scrolling interface speaks of heights, but the strip scrolls sideways, so this and the next
// two methods return widths. The width of the bookmarks is used until m_contentExtent is set.
double Video::contentHeight() const
{
    return m_contentExtent > 0 ? m_contentExtent : bookmarkStripWidth();
}

double Video::viewportHeight() const
{
    return boundingRect().width();
}

// The header takes its share of the width: with a video 600 wide and a header of 40, contents
// wider than 560 scroll.
double Video::visibleHeight() const
{
    return viewportHeight() - m_headerHeight;
}

std::shared_ptr<Tool> Video::interactionTool(QPointF point, ShapePtr self)
{
    // The bookmark strip under the video scrolls sideways when it is wider
    // than the video; also before a player exists.
    const QPointF local = toFrame(point);
    const QRectF frame = boundingRect();
    // The strip is the band of stripHeight directly below the frame, as wide as the video. The
    // point is tested in frame coordinates, so this also holds for a rotated video.
    if (contentHeight() > visibleHeight() && local.y() >= frame.height() && local.y() <= frame.height() + stripHeight
        && local.x() >= 0 && local.x() <= frame.width())
        return std::make_shared<ScrollController>(this, point, false, true);
    if (!m_player)
        return nullptr;
    return MediaPlayer::interactionTool(point, self);
}

// The magnifier itself is asked. m_magnifierChild is the answer when there is no magnifier or it
// lacks the method, because invokeOn() then leaves the value untouched.
bool Video::magnifierIsChild() const
{
    bool child = m_magnifierChild;
    if (m_magnifierShape)
        invokeOn(m_magnifierShape.get(), "isChildShape()", QGenericArgument(), Q_RETURN_ARG(bool, child));
    return child;
}

void Video::setMagnifierChild(bool child)
{
    m_magnifierChild = child;
    invokeOn(m_magnifierShape.get(), "setChildShape(bool)", Q_ARG(bool, child));
}

// Turns the point back around the centre of the frame, then counts from its top left corner. For
// an unrotated frame at (100, 200), the page point (150, 260) becomes (50, 60).
QPointF Video::toFrame(QPointF point) const
{
    const QRectF frame = boundingRect();
    return rotationTransform(-angle(), frame.center().x(), frame.center().y()).map(point) - frame.topLeft();
}

// The magnifier is told the geometry and does not ask for it here, so this has to run after each
// change as well as for a new magnifier.
void Video::updateMagnifierGeometry()
{
    if (!m_magnifierShape)
        return;
    invokeOn(m_magnifierShape.get(), "setVideoCenter(QPointF)", Q_ARG(QPointF, center()));
    invokeOn(m_magnifierShape.get(), "setVideoRotation(double)", Q_ARG(double, angle()));
    invokeOn(m_magnifierShape.get(), "setVideoSize(QSizeF)", Q_ARG(QSizeF, frameSize()));
}

void Video::geometryChanged()
{
    MediaPlayer::geometryChanged();
    updateMagnifierGeometry();
}

// Ends the selection, the page entry and the canvas item of a free magnifier. m_magnifierShape
// still holds the shape, so drop() can go on to place it inside the video.
void Video::removeMagnifierFromPage()
{
    Canvas *c = canvas();
    if (!c || !m_magnifierShape)
        return;
    c->deselectShape(m_magnifierShape);
    if (PagePtr page = c->page())
        page->removeShape(m_magnifierShape);
    c->detachQuickItem(m_magnifierShape.get());
}

void Video::toggleMagnifier()
{
    if (!canvas())
        return;
    // What a copy took of its source's magnifier gives way to the user's choice.
    m_magnifierCopy = QJsonObject();
    if (m_magnifierShape) {
        // The source belongs to this video, while the shape may live on with another holder, so
        // the source is taken away first.
        invokeOn(m_magnifierShape.get(), "setSource(VlcQmlSource*)", Q_ARG(VlcQmlSource *, nullptr));
        // One inside the video hangs on the video's item and is simply unhooked; a free one has to
        // leave the page and the canvas.
        if (magnifierIsChild()) {
            if (m_magnifierShape->hasQuickItem())
                m_magnifierShape->quickItem()->setParentItem(nullptr);
        } else {
            removeMagnifierFromPage();
        }
        m_magnifierShape.reset();
        m_magnifierChild = true;
        return;
    }
    auto shape = std::dynamic_pointer_cast<FramedShape>(createShapeOfType(QStringLiteral("videoMagnifier")));
    if (!shape)
        return;
    shape->setParent(parent());
    m_magnifierShape = shape;
    m_magnifierChild = true;
    invokeOn(shape.get(), "setSource(VlcQmlSource*)", Q_ARG(VlcQmlSource *, m_videoSource));
    invokeOn(shape.get(), "setVideoScale(double)", Q_ARG(double, 2.5));
    updateMagnifierGeometry();
    // Inside the video the centre counts from the frame's corner, so half the frame size is the
    // middle: (300, 200) for a frame of 600 by 400.
    shape->setCenter(QPointF(frameSize().width() / 2, frameSize().height() / 2));
    if (QQuickItem *own = existingQuickItem())
        if (QQuickItem *item = shape->quickItem())
            item->setParentItem(own);
}

ShapePtr Video::takeChildAt(QPointF point, ShapePtr self)
{
    Canvas *c = canvas();
    // Only a magnifier inside the video is taken out; its frame is in the
    // video's own coordinates. One free on the page is a page shape of its own.
    if (c && m_magnifierShape && magnifierIsChild() && m_magnifierShape->boundingRect().contains(toFrame(point))) {
        // The magnifier stops being a child before it gets its new centre, which is now a point of
        // the page.
        setMagnifierChild(false);
        m_magnifierShape->setCenter(point);
        if (PagePtr page = c->page())
            page->addShape(m_magnifierShape);
        c->selectShape(m_magnifierShape, true);
        return m_magnifierShape;
    }
    (void)self;
    return MediaPlayer::takeChildAt(point, self);
}

bool Video::acceptsDrop(ShapePtr dragged)
{
    return dragged && dragged == m_magnifierShape;
}

bool Video::drop(ShapePtr dragged)
{
    if (!dragged || dragged != m_magnifierShape || !canvas())
        return false;
    // Taken off the page before it is hung into the video, because this also detaches its item
    // from the canvas; the other way round, the new parent would be lost again.
    removeMagnifierFromPage();
    // From page coordinates into the video's own, where its item now lies.
    m_magnifierShape->setCenter(toFrame(m_magnifierShape->boundingRect().center()));
    setMagnifierChild(true);
    if (m_magnifierShape->hasQuickItem()) {
        QQuickItem *item = m_magnifierShape->quickItem();
        item->setParentItem(existingQuickItem());
        // setCenter leaves the item where it was on the page.
        m_magnifierShape->updateQuickItem(true);
    }
    // The video took it: the drag is no page move to undo.
    return true;
}

double Video::distanceTo(QPointF point) const
{
    // A magnifier inside the video counts as the video, also where it sticks
    // out of the frame; a free one is hit as a page shape of its own.
    if (canvas() && m_magnifierShape && magnifierIsChild()
        && m_magnifierShape->boundingRect().contains(toFrame(point)))
        return 0;
    return MediaPlayer::distanceTo(point);
}

namespace {
// Runs during static initialisation and makes "video" known to the factory. The shape it makes is
// empty, to be filled by load() or loadLegacy().
[[maybe_unused]] const ShapeFactory::Registration videoRegistration(QStringLiteral("video"), [](QObject *p) -> ShapePtr {
    return std::make_shared<Video>(QString(), p);
});
} // namespace

