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
class MediaData : public QObject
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
    /// The preview; when none is set yet, loadIcon() is asked first, and
    /// when there is still none, fallbackIcon() stands in (the icon stays null).
    virtual QIcon icon();
    virtual void setIcon(const QIcon &icon) { m_icon = icon; }
    /// Fills the icon from the thumbnail address: a blocking download in the
    /// calling thread (up to three redirects, fetchTimeoutMs() without
    /// progress), whose bytes go unchanged into the thumbnail cache under the
    /// address when they decode. Off the GUI thread the picture waits as a
    /// pending image. Nothing happens when an icon is there already.
    virtual void loadIcon();
    /// What icon() gives while the item has no preview of its own.
    virtual QIcon fallbackIcon() const;
    /// The preview for list views: icon(), except that once a download of the
    /// preview has been tried (by the search worker) it is not tried again
    /// while the view paints: the fallback stands in.
    virtual QIcon listIcon();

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
    bool m_downloadTried = false;
};

using MediaDataPtr = std::shared_ptr<MediaData>;

Q_DECLARE_METATYPE(MediaDataPtr)
