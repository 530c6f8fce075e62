#pragma once

#include <QIcon>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

/// One result of an online search or one entry of a content source (a web
/// page, picture, audio file or podcast episode, document, video).
///
/// A small immutable record of texts and addresses plus one mutable preview
/// icon. Held only through MediaDataPtr, never with a Qt parent; a QObject so
/// that a worker thread can hand it to the GUI thread with moveToThread. Used
/// by one thread at a time.
///
/// Views never wait for the network: icon() answers at once. The search
/// worker loads each preview on its own thread before it hands the item on
/// (loadIcon()); an item that reaches a view without one is filled in later
/// by ThumbnailFetcher.
class MediaData : public QObject, public std::enable_shared_from_this<MediaData>
{
    Q_OBJECT

public:
    explicit MediaData(const QUrl &thumbnailUrl);

    /// The text shown for the item.
    virtual QString title() const = 0;
    /// The address of the item's content.
    virtual QUrl contentUrl() const = 0;
    /// Where the preview picture can be downloaded; may be empty.
    virtual QUrl thumbnailUrl() const { return m_thumbnailUrl; }
    /// The preview as views show it: the item's own (a pending picture
    /// becomes it on the GUI thread), else fallbackIcon(). Never downloads.
    /// On the GUI thread, an item held by a MediaDataPtr whose preview was
    /// never looked for asks ThumbnailFetcher once; the picture comes later
    /// as a pending picture, and the fetcher's pictureReady() tells the views.
    virtual QIcon icon();
    /// The item's own preview, null while it has none; never fetches.
    QIcon ownIcon();
    virtual void setIcon(const QIcon &icon) { m_icon = icon; }
    /// Fills the icon from the thumbnail address: a blocking download in the
    /// calling thread, for worker threads (fetchThumbnail()). Off the GUI
    /// thread the picture waits as a pending image. Nothing happens when an
    /// icon or a pending picture is there already.
    virtual void loadIcon();
    /// What icon() gives while the item has no preview of its own.
    virtual QIcon fallbackIcon() const;

    /// Whether the preview has been looked for (by loadIcon() or the search
    /// worker's thumbnail step, or asked of the fetcher): views do not ask again.
    bool pictureTried() const { return m_pictureTried; }
    void setPictureTried() { m_pictureTried = true; }

    /// Blocking, on the calling thread (not the GUI thread's business): the
    /// picture at url, of http(s) only, following up to three redirects
    /// (never from https down to http). A transfer that goes without
    /// progress for thumbnailTimeoutMs(), runs past HttpRequest::callDeadlineMs()
    /// or whose thread is asked to stop gives nothing, as do an error status,
    /// more than maxThumbnailBytes and bytes that are no picture. A picture's
    /// bytes go unchanged into the thumbnail cache under the address.
    static QImage fetchThumbnail(const QUrl &url);
    /// The largest preview taken, in bytes.
    static constexpr qint64 maxThumbnailBytes = 16 * 1024 * 1024;

    /// How long a thumbnail download may go without progress, in ms.
    static int thumbnailTimeoutMs();
    static void setThumbnailTimeoutMs(int milliseconds);

    /// A picture for the icon, made off the GUI thread (where no pixmap may
    /// be made): icon() turns it into the icon on the GUI thread, on first use.
    void setPendingImage(const QImage &image) { m_pendingImage = image; }
    bool hasPendingImage() const { return !m_pendingImage.isNull(); }

protected:
    bool hasIcon() const { return !m_icon.isNull(); }
    /// Makes the icon of a pending picture when called on the GUI thread.
    void takePendingImage();

private:
    QUrl m_thumbnailUrl;
    QIcon m_icon;
    QImage m_pendingImage;
    bool m_pictureTried = false;
};

using MediaDataPtr = std::shared_ptr<MediaData>;

Q_DECLARE_METATYPE(MediaDataPtr)
