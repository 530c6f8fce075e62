#pragma once

#include "document/Container.h"
#include "shapes/media/VlcCommon.h"

#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

class KeptEntry;
class QTemporaryFile;
class VlcMedia;
class VlcMediaPlayer;

/// The base of the shapes that play sound or video through libvlc (Audio,
/// Video): one player and one medium on the process-wide VlcInstance, the
/// media's location, source and format, a thumbnail, the control strip (play
/// or pause, repeat, and what a subclass adds), a volume bar along the top
/// edge and a position bar along the bottom edge, both dragged with a slider
/// tool. A 1000 ms timer repaints the bars while the media plays and the shape
/// is selected. Made only as an Audio or a Video. GUI thread only.
class MediaPlayer : public Container
{
    Q_OBJECT

public:
    /// Control ids of the strip that this class draws and handles.
    enum Control { PlayPauseControl = 0, RepeatControl = 1 };

    MediaPlayer(const QString &source, QObject *parent = nullptr);
    /// Copies the locations, format and thumbnail; no player, no repeat.
    MediaPlayer(const MediaPlayer &other);
    ~MediaPlayer() override;

    void paint(QPainter *painter) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void removedFromPage() override;
    void paintDecorations(QPainter *painter) override;
    bool tap(QPointF point, ShapePtr self) override;
    bool pinnedTap(QPointF point, ShapePtr self) override;
    std::shared_ptr<Tool> interactionTool(QPointF point, ShapePtr self) override;
    void pauseMedia() override;
    bool needsOwnItem() const override { return true; }

    virtual bool tapContent(QPointF point, ShapePtr self);
    virtual void createPlayer();
    /// Starts, pauses or resumes; `userAction` is set for a user's tap.
    virtual void playPause(bool userAction);
    virtual void volumeChanged();
    virtual void paintControl(int id, QPainter *painter, QRectF rect);
    virtual void activateControl(int id, ShapePtr self);
    virtual void setupControls();

    /// Sets the location to play (and the source) and makes the player.
    void setSource(const QString &source);
    virtual void setBackground(const QString &background);
    QString background() const { return m_background; }
    void seekFromSlider(double value);
    void volumeFromSlider(double value);

    QPixmap &thumbnail() { return m_thumbnail; }
    VlcMediaPlayer *player() const { return m_player.get(); }
    VlcMedia *media() const { return m_media.get(); }
    QString mediaLocation() const { return m_mediaLocation; }
    QString sourceLocation() const { return m_sourceLocation; }
    QString format() const { return m_format; }
    bool isRepeat() const { return m_repeat; }
    bool isPlaybackStarted() const { return m_playbackStarted; }
    bool isLinkPending() const { return m_linkPending; }
    const std::vector<int> &controls() const { return m_controls; }
    QString errorMessage() const { return m_errorMessage; }
    /// The temporary copy of a package entry being played, empty when none.
    QString temporaryFilePath() const;

    /// Whether a media location is a web address (it starts with "http",
    /// case-sensitive); anything else is a local file.
    static bool isAddress(const QString &location);
    /// `format` when it is a safe file suffix (1 to 10 letters or digits),
    /// else empty: it goes into temporary file names.
    static QString safeSuffix(const QString &format);

public slots:
    virtual void mediaState(Vlc::State state);
    virtual void togglePauseMode(ContainerPtr sharedPtr);
    void toggleRepeatMode();

protected:
    void timerEvent(QTimerEvent *event) override;

    /// Saves the local media file as the package entry "<prefix><N>.<suffix>"
    /// (`counter` is N, raised by one), stored without compression. Media
    /// taken from a package whose copy cannot be read (refused when the
    /// lesson was read, or gone) are copied unchanged from that package; so
    /// is a placed file gone from disk that a save wrote before. Only a
    /// placed file that is gone and was never saved gives an empty entry
    /// and a save warning. Returns the entry name.
    QString writeMediaEntry(ArchiveContext *archive, const QString &prefix, int &counter);
    /// The media location names a file placed on the page (or an address):
    /// the shape starts a kept entry of its own, in no package yet.
    void placeFile();
    /// Streams the package entry `entry` of the lesson being read into a
    /// temporary file (unique name, suffix from `format` when safe, in the
    /// program's private temporary folder, shared with copies of the shape)
    /// and returns its path; empty when the reader refused the entry (then
    /// kept for the next save and reported to the teacher) or it is missing.
    QString extractEntry(ArchiveContext *archive, const QString &entry);
    /// "The video “clip.mp4”", for the teacher.
    QString describedAs(const QString &entry) const;
    /// A temporary file of this shape filled with `bytes`; returns its path.
    QString writeTemporaryFile(const QByteArray &bytes);
    /// The bounding rectangle test with the rotation undone.
    bool containsUnrotated(QPointF point) const;
    QPointF unrotated(QPointF point) const;

    std::unique_ptr<VlcMedia> m_media;
    std::unique_ptr<VlcMediaPlayer> m_player;
    bool m_playbackStarted = false;
    bool m_linkPending = false;
    QString m_mediaLocation;
    QString m_sourceLocation;
    QString m_format;
    /// Shared with copies of the shape, removed from disk with the last.
    std::shared_ptr<QTemporaryFile> m_temporaryFile;
    /// The package entry the media came from, copied as it is when the
    /// temporary file cannot be (refused, or gone).
    std::shared_ptr<KeptEntry> m_keptEntry;
    QPixmap m_thumbnail;
    /// What the lesson file holds of a thumbnail its reader refused.
    std::shared_ptr<KeptEntry> m_thumbnailKept;
    QString m_background;
    int m_timerId = 0;
    QString m_errorMessage;
    bool m_repeat = false;
    std::vector<int> m_controls;
};
