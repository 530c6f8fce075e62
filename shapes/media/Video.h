#pragma once

#include "canvas/Scrollable.h"
#include "shapes/media/MediaPlayer.h"
#include "shapes/media/VideoBookmark.h"

#include <QImage>
#include <QJsonArray>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <QSizeF>

class PreloadJob;
class VlcQmlSource;
class VlcQmlVideoOutput;

/// The video shape: plays a local file (stored in the lesson package as
/// "video<N>.<suffix>"), a video address, or an online video known by its page
/// address or id, whose playback address the YouTubeDownloader fetches when
/// first needed. Shows its picture through "qrc:/VideoPlayer.qml" (the
/// VlcVideoOutput item fed by the shape's VlcQmlSource); without a playing
/// picture it shows its cached first frame, taken by a muted preload run by the
/// AsyncJobQueue. Carries annotation strokes as children.
///
/// Annotation mode: the annotate controls make the video the canvas's focused
/// container (pausing it) with a solid or dotted dash style, restoring the
/// canvas's own style when left; the whole change is one undo step
/// (VideoBookmarkCommand appended to the canvas's annotation step). With the
/// sport controls on, every entry and exit stores a bookmark at the current
/// time: the frame, the frame with the strokes, and the strokes. Bookmarks are
/// a strip of thumbnails under the video (a tap seeks, the delete mark removes,
/// a drag scrolls it); during playback the strokes of the bookmark nearest the
/// position show while it is at most a second away. GUI thread only.
class Video : public MediaPlayer, public Scrollable
{
    Q_OBJECT

public:
    /// Control ids of the strip besides play/pause (0) and repeat (1).
    enum VideoControl {
        CaptureControl = 2,
        AnnotateControl = 3,
        AnnotateSolidControl = 4,
        AnnotateDashedControl = 5,
        AnnotationColorControl = 6,
        MuteControl = 7,
        StepBackControl = 8,
        StepForeControl = 9,
        MagnifierControl = 10,
        EmptyControl = 11,
    };

    Video(QString path, QObject *parent = nullptr);
    Video(const Video &other);
    ~Video() override;

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool clipsChildren() const override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void loadLegacy(LegacyContentItem &item) override;
    QQuickItem *quickItem() override;
    void attachQuickItem() override;
    std::shared_ptr<Tool> interactionTool(QPointF point, ShapePtr self) override;
    QList<CommandBarButton *> contextButtons() override;
    int controlButtonCount() const override;
    QImage grabImage() override;
    /// The frame on show; without one (a copy on a page not shown yet, a
    /// video not played) the cached frame, else the thumbnail, so that page
    /// thumbnails and exports show the video.
    void updateSnapshot() override;
    QPixmap toPixmap() override;
    void setOpacity(double opacity) override;
    /// Also takes a new cached frame while playing, unless the stored one was
    /// taken at this width or wider.
    void invalidateTexture() override;
    const QPixmap &texture() override;

    // MediaPlayer
    bool tapContent(QPointF point, ShapePtr self) override;
    void createPlayer() override;
    void playPause(bool userAction) override;
    void volumeChanged() override;
    void paintControl(int id, QPainter *painter, QRectF rect) override;
    void activateControl(int id, ShapePtr self) override;
    void setupControls() override;
    void setBackground(const QString &background) override;

    /// Asks the link extractor for the playback address of an online video.
    void findPlaybackLink(const QString &videoId, const QString &background);
    /// Writes the video's address (or imported video id) to the log when its
    /// playback failed.
    void logIfUnloaded() const;
    /// Queues a preload of the first frame when one is needed.
    void startPreload();
    /// The preload itself (run by the job): plays muted until the first frame.
    /// A video whose playback has begun meanwhile is not preloaded (the job
    /// ends at once); a play asked for during the preload takes its playback
    /// over (playPause).
    void beginPreload();
    /// Ends a preload that ran past its limit: stops the player, restores the
    /// volume and ends the job.
    void endPreload();
    void firstFrameReady();
    void cacheFrame();

    VlcQmlSource *videoSource() const { return m_videoSource; }
    QString importedVideoId() const { return m_importedVideoId; }
    bool isExtractingLink() const { return m_extractingLink; }
    bool isMuted() const { return m_muted; }
    bool isPreloading() const { return m_preloading; }
    bool isFirstFrameDone() const { return m_firstFrameDone; }
    PreloadJob *preloadJob() const { return m_preloadJob; }
    const QPixmap &cachedFrame() const { return m_cachedFrame; }
    QSizeF importedScale() const { return m_importedScale; }

    /// The magnifier over this video (made by toggleMagnifier or load), null when none.
    std::shared_ptr<FramedShape> magnifier() const { return m_magnifierShape; }
    void updateMagnifierGeometry();
    void removeMagnifierFromPage();
    ShapePtr takeChildAt(QPointF point, ShapePtr self) override;
    bool acceptsDrop(ShapePtr dragged) override;
    bool drop(ShapePtr dragged) override;
    double distanceTo(QPointF point) const override;
    void geometryChanged() override;
    QRectF frameRect() const override;
    void paintAdorner(QPainter *painter) override;
    /// Stored strokes that are not shown move, turn and scale with the video.
    void moveBy(double dx, double dy) override;
    void rotateBy(double angle, double cx, double cy) override;
    void scaleBy(double factor, double cx, double cy) override;

    // --- Annotation and bookmarks ---
    static constexpr double stripHeight = 42;
    /// Stores the bookmark at `time` (replacing one of that time) from the
    /// current picture and `children`; clears the strokes when asked; calls
    /// `done` once stored. False, with nothing stored or called, without a
    /// player, a quick item or a picture.
    bool storeBookmark(bool clearAnnotations, const QList<ShapePtr> &children, int time,
                       std::function<void()> done);
    /// The time of the bookmark whose thumbnail holds `point` (a canvas
    /// point), or -1; `onDelete` tells whether it lies on the delete mark.
    int bookmarkAt(QPointF point, bool *onDelete = nullptr) const;
    VideoBookmarks bookmarkState() const { return m_bookmarks; }
    /// Puts bookmarks and strokes back; a time of 0 or more pauses the video
    /// there and shows `children` as its strokes.
    void applyBookmarkState(const VideoBookmarks &bookmarks, const QList<ShapePtr> &children, int time);
    /// Width of the whole strip (56 per bookmark for the default height).
    double bookmarkStripWidth() const;
    /// Thumbnail rectangle of the `index`th bookmark (canvas pixels, unrotated).
    QRectF bookmarkRect(int index) const;
    int currentBookmarkTime() const { return m_currentBookmarkTime; }
    int savedDashStyle() const { return m_savedDashStyle; }
    /// "62:05" for 3 725 000 ms: minutes are not wrapped into hours.
    static QString bookmarkLabel(int time);

    /// Makes the annotation colour popup over `canvas`: a colour picker in a
    /// command-bar popup (both of folders above this one) that calls `picked`
    /// with each colour chosen. Installed by the lesson window.
    using ColorPopupMaker = std::function<QWidget *(QWidget *canvas, std::function<void(QColor)> picked)>;
    static void setColorPopupMaker(ColorPopupMaker maker);
    QWidget *colorPopup() const { return m_colorPopup; }

    /// Sport controls in the strip; by default the edition's sport switch.
    static void setSportControlsOverride(int enabled);
    /// The sport switch as the video reads it: its controls, and bookmarks
    /// stored on every annotation toggle.
    static bool sportControlsOn();

    // Scrollable: the bookmark strip scrolls sideways.
    double scrollOffset() const override { return m_scrollOffset; }
    void setScrollOffset(double offset) override;
    double contentHeight() const override;
    double viewportHeight() const override;
    double visibleHeight() const override;
    double headerHeight() const override { return m_headerHeight; }
    QPointF mapToContent(QPointF point) const override { return mapToLocal(point); }
    void setContentExtent(double extent) { m_contentExtent = extent; }
    void setHeaderHeight(double height) { m_headerHeight = height; }

public slots:
    void playbackLinkExtracted(QString link);
    void playbackLinkError(QString error);
    void mediaState(Vlc::State state) override;
    void togglePauseMode(ContainerPtr sharedPtr) override;
    /// Enters or leaves annotation mode, or changes the dash style while
    /// annotating (Qt pen style numbers, 1 solid, 3 dotted).
    void toggleAnnotationMode(ContainerPtr sharedPtr, bool togglePause, bool clearAnnotations, int dashStyle);
    /// Shows the strokes of the bookmark nearest the player's time while it
    /// is at most 1000 ms away.
    void positionChanged(float position);
    void toggleMute();
    void stepBack();
    void stepFore();
    /// Set when the player could not play the video's address.
    bool playbackFailed() const { return m_playbackFailed; }
    void setPlaybackFailed(bool failed) { m_playbackFailed = failed; }

    void toggleMagnifier();
    void annotationColor();

protected:
    // The playback the bookmarks need, overridable so that tests can drive
    // them without libvlc.
    virtual bool hasPlayback() const;
    virtual bool isPlaying() const;
    virtual int playbackTime() const;
    /// Toggles the pause of a playing video.
    virtual void pausePlayback();
    /// Pauses and seeks to `time` milliseconds.
    virtual void seekPaused(int time);
    /// Seeks to `time` milliseconds without changing play or pause.
    virtual void seekTo(int time);

private:
    bool tapStrip(QPointF point, ShapePtr self);
    void showStrokes(const QList<ShapePtr> &strokes);
    void refreshStrip();

    // The magnifier is reached by its slots' names (instruments/ lies above
    // this folder): setSource(VlcQmlSource*), setVideoScale(double),
    // setChildShape(bool), isChildShape(), setVideoSize(QSizeF),
    // setVideoCenter(QPointF), setVideoRotation(double). A member it lacks is
    // skipped.
    bool magnifierIsChild() const;
    void setMagnifierChild(bool child);
    QPointF toFrame(QPointF point) const;

    void finishPreloadJob();
    // Makes the preload's playback the user's: the preload ends where it is,
    // the sound comes back and the job ends; the first frame is still taken.
    void takeOverPreload();
    // A second after playback began: the first frame's work once a frame has
    // been presented (at once when one has).
    void afterFirstFrame();
    void stopWaitingForAFrame();

    bool m_firstFrameDone = false;
    // Set while the first frame's work waits for a frame to be presented.
    QMetaObject::Connection m_frameWait;
    bool m_preloading = false;
    bool m_extractingLink = false;
    bool m_playAfterLink = false;
    VlcQmlSource *m_videoSource = nullptr;
    VlcQmlVideoOutput *m_videoOutput = nullptr;
    QSizeF m_importedScale;
    QString m_importedVideoId;
    bool m_muted = false;
    int m_volumeBeforeMute = 0;
    VideoBookmarks m_bookmarks;
    int m_savedDashStyle = 1;
    int m_currentBookmarkTime = -1;
    std::shared_ptr<FramedShape> m_magnifierShape;
    bool m_magnifierChild = true;
    /// A copy's record of the source's magnifier (a copy makes no magnifier
    /// of its own): written under "magnifier" when the copy is saved, as the
    /// lesson saver saves copies.
    QJsonObject m_magnifierCopy;
    PreloadJob *m_preloadJob = nullptr;
    QPointer<QWidget> m_colorPopup;
    QPixmap m_cachedFrame;
    /// What the lesson file holds of a frame its reader refused.
    std::shared_ptr<KeptEntry> m_cachedFrameKept;
    int m_widthWhenFrameCached = 0;
    double m_scrollOffset = 0;
    double m_contentExtent = 0;
    double m_headerHeight = 0;
    bool m_playbackFailed = false;
};
