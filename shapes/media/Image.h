#pragma once

#include "document/Container.h"

#include <QByteArray>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class Canvas;
class KeptEntry;
class QBuffer;
class QMovie;
class QImage;
template <typename T> class QFutureWatcher;

/// A picture shape showing a pixmap in its frame (canvas pixels), optionally
/// animated (a GIF played by a QMovie for the shape's whole life). Keeps the
/// encoded file it came from, so that the lesson stores those bytes
/// unchanged; its children are annotations drawn over the picture.
///
/// Lesson entries: "image%1.<suffix>" (the picture number every picture
/// writer of a save shares); a picture without encoded bytes is stored as PNG
/// under ".png", an animation under ".gif". An entry the lesson reader
/// refused (over the picture limits, damaged, a zip bomb) is not held in
/// memory: the shape keeps where it lies, saves copy it unchanged, and the
/// teacher is told when the lesson opens. GUI thread only.
///
/// Resolution: a still picture with encoded bytes is decoded only as large as
/// it can be shown (displayBox(), the screen's size in device pixels), so a
/// 12 MP photo holds a few megabytes of pixels instead of 48. naturalSize()
/// is always the full picture's size (the frame is made from it); when a
/// painter needs more pixels than the decoded picture has, the picture is
/// decoded again at that size, up to the full size: for the scene's texture
/// (the frame scaled past the screen) on a worker thread, the smaller picture
/// shown meanwhile; for an export painter (a magnified export) at once.
/// toPixmap() and erasing decode the full picture for the moment they need
/// it and keep nothing of it.
///
/// A picture made with Decoding::InBackground has its frame at once (from
/// the size its header declares) and shows a placeholder while a worker
/// thread decodes it; pictureDecoded() tells the outcome on the GUI thread.
class Image : public Container
{
    Q_OBJECT

public:
    /// When the pixels of a picture made from encoded bytes are decoded.
    enum class Decoding { Now, InBackground };

    Image(QPixmap picture, QObject *parent);
    Image(QPixmap picture, Canvas *canvas);
    /// `data`: the encoded file of the picture (may be empty); `source`: the
    /// path or address it came from, whose suffix names its format.
    Image(QPixmap picture, QObject *parent, QByteArray data, QString source);
    /// Reads the file at `path`; with `animated` plays it as a movie.
    Image(const QString &path, bool animated, QObject *parent);
    /// A still picture from its encoded file `data` (kept unchanged for the
    /// lesson), decoded for display; `source` names its format. Decoded now,
    /// the picture is null when the bytes do not decode. In the background,
    /// bytes whose header declares no size within the picture limits are
    /// decoded now instead (and so refused at once).
    Image(QByteArray data, QString source, QObject *parent, Decoding decoding = Decoding::Now);
    Image(const Image &other);
    ~Image() override;

    ShapePtr clone(bool deep) override;
    QString typeName() const override;
    bool clipsChildren() const override;
    /// A picture always shows through its own item.
    bool needsOwnItem() const override;
    void paint(QPainter *painter) override;
    void paintContent(QPainter *painter) override;
    void paintDecorations(QPainter *painter) override;
    bool canFlip() const override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void loadLegacy(LegacyContentItem &item) override;
    std::optional<QList<ShapePtr>> erase(QVector<QPointF> path, double width) override;
    bool tap(QPointF point, ShapePtr self) override;
    QPixmap toPixmap() override;
    void requestPixmap(QSize size, std::function<void(QPixmap)> callback) override;
    QList<CommandBarButton *> contextButtons() override;
    int controlButtonCount() const override;

    /// Whether save() and load() handle the picture entry (the sports shapes,
    /// which build their pictures themselves, answer false).
    virtual bool storesPicture() const;

    /// The picture as decoded for display (see the class note: perhaps
    /// smaller than naturalSize()).
    QPixmap picture() const { return m_picture; }
    /// True while the first, background decode runs (the picture is null
    /// meanwhile); a larger decode for an enlarged frame does not count.
    bool isDecoding() const { return m_decoding != nullptr && !m_upgrading; }
    /// Size in pixels of the full picture (of the current movie frame for an
    /// animation); empty without a picture.
    QSize naturalSize() const;
    /// The full-resolution picture: the displayed one when it is already
    /// full size, otherwise decoded again from the encoded bytes.
    QPixmap fullPicture() const;
    /// Makes sure the displayed picture has at least `pixels` (device pixels
    /// of the size it is drawn at), up to the full size, decoding it again
    /// now when it has fewer.
    void ensureResolution(QSize pixels);
    /// The same without waiting: a worker thread decodes the larger picture,
    /// which replaces the shown one (and the texture) when it is ready.
    void requestResolution(QSize pixels);

    /// The size, in device pixels, up to which pictures are decoded for
    /// display: the largest screen's size times its device pixel ratio, or
    /// what setDisplayBox() set.
    static QSize displayBox();
    /// Overrides displayBox() (an invalid size returns to the screens).
    static void setDisplayBox(QSize box);
    void setPicture(const QPixmap &picture);
    void setPixmap(const QPixmap &picture) { setPicture(picture); }
    QByteArray encodedData() const { return m_encodedData; }
    /// Upper-case suffix naming the encoded data's format ("PNG", "JPG"), or
    /// empty; only letters and digits.
    QString format() const { return m_format; }
    bool isAnimated() const { return m_movie != nullptr; }
    QMovie *movie() const { return m_movie.get(); }

    /// Plays the bytes in `buffer` (owned from now on) as an animation; an
    /// invalid animation is dropped and the picture stays as it was.
    bool startMovie(std::unique_ptr<QBuffer> buffer);
    /// Frame size becomes the picture's (the movie frame's) natural size
    /// scaled into `box`, aspect kept; nothing for an empty natural size.
    void scaleToFit(QSize box);
    /// Fetches a picture from the web (through the installed fetcher) and
    /// shows it when it decodes; a failed or empty answer changes nothing.
    void loadFromUrl(const QUrl &url);

    /// Fetches `url` and calls `done` with the body (empty on failure) on the
    /// GUI thread, unless `context` is gone by then. online/ installs it.
    using UrlFetcher = std::function<void(const QUrl &url, QObject *context, std::function<void(QByteArray)> done)>;
    static void setUrlFetcher(UrlFetcher fetcher);

    /// The format suffix for a path or address: its suffix when it is 1 to 10
    /// letters or digits (query and fragment of an address left out), upper
    /// case; empty otherwise.
    static QString formatOf(const QString &source);

signals:
    /// A background decode ended: `ok` false when the bytes did not decode
    /// (the picture stays null). GUI thread.
    void pictureDecoded(bool ok);

private:
    void stopMovie();
    QPixmap decode(const QByteArray &bytes, const QString &hint) const;
    /// Decodes `m_encodedData` into `m_picture` fitted into `box` (the
    /// display box when invalid) and sets `m_naturalSize`.
    void decodeForDisplay(const QString &hint, QSize box = QSize());
    /// Whether `m_picture` holds fewer pixels than the full picture.
    bool isReduced() const;
    /// Starts decoding `m_encodedData` on a worker thread; false when its
    /// header declares no size within the limits (nothing started).
    bool startBackgroundDecode();
    /// Decodes `m_encodedData` fitted into `box` on a worker thread; an
    /// `upgrade` replaces the shown picture only when it is larger.
    void startDecodeJob(QSize box, bool upgrade);
    /// The box to decode into for at least `pixels`, with room to grow;
    /// invalid when the decoded picture already has them.
    QSize resolutionBox(QSize pixels) const;
    /// Forgets a running background decode (its result is dropped).
    void cancelDecode();

    QPixmap m_picture;
    QSize m_naturalSize;
    QFutureWatcher<QImage> *m_decoding = nullptr;
    bool m_upgrading = false;
    QSize m_upgradeBox;
    std::unique_ptr<QMovie> m_movie;
    std::unique_ptr<QBuffer> m_movieBuffer;
    QByteArray m_encodedData;
    QString m_format;
    QString m_source;
    /// The package entry this picture was refused from, kept as it was.
    std::shared_ptr<KeptEntry> m_keptEntry;
    bool m_keptAnimated = false;
};
