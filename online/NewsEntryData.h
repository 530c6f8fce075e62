#pragma once

#include "online/NewsPictures.h"
#include "online/WebPageData.h"

#include <memory>

class WebPageSummary;

/// A news entry handed to the board (content type 1): a web page item
/// whose picture comes from the news page's NewsPictures, never from a
/// download of its own on the calling thread.
///
/// While the picture is still on its way the item has no icon at all (the
/// shape maker then shows its grey placeholder) and deliverPictureTo() puts
/// the picture on the card once it arrives, or the feed icon when it does
/// not come. GUI thread.
class NewsEntryData : public WebPageData
{
public:
    NewsEntryData(const QString &title, const QString &summary, const QUrl &thumbnailUrl, const QUrl &contentUrl,
                  const NewsPicturesPtr &pictures);

    /// The picture the news page loaded, else the fallback; never asks the
    /// shared thumbnail fetcher, since the page's own loader brings it.
    QIcon icon() override;
    /// Takes the picture when it is loaded; starts no download.
    void loadIcon() override;
    /// None while the picture is loading, else the feed icon.
    QIcon fallbackIcon() const override;

    /// Whether the entry's picture is still being loaded.
    bool isPictureLoading() const;
    /// When the picture is still loading: gives it to `card` (thumbnail,
    /// texture and repaint) once it arrives, the feed icon when it fails.
    /// Nothing when the card is gone by then.
    void deliverPictureTo(const std::shared_ptr<WebPageSummary> &card);

    /// The size the placeholder and the feed icon are drawn at on a card.
    static QSize pictureSize() { return QSize(120, 80); }

private:
    NewsPicturesPtr m_pictures;
};
