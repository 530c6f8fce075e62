/*
 * Gives a news entry its picture from the shared NewsPictures store instead of downloading it.
 * icon() and loadIcon() take what the store already holds, and deliverPictureTo() covers a card
 * made while the picture is still loading.
 */
#include "online/NewsEntryData.h"

#include "online/WebPageSummary.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QThread>

NewsEntryData::NewsEntryData(const QString &title, const QString &summary, const QUrl &thumbnailUrl,
                             const QUrl &contentUrl, const NewsPicturesPtr &pictures)
    : WebPageData(1, title, summary, thumbnailUrl, contentUrl, QUrl(), QString())
    , m_pictures(pictures)
{
}

QIcon NewsEntryData::icon()
{
    // Asks the store on each call until a picture is there, so one that arrives later shows at the
    // next painting.
    loadIcon();
    const QIcon own = ownIcon();
    return own.isNull() ? fallbackIcon() : own;
}

void NewsEntryData::loadIcon()
{
    if (!m_pictures || hasIcon() || hasPendingImage())
        return;
    const QImage picture = m_pictures->image(thumbnailUrl().toString());
    if (picture.isNull())
        return;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        setIcon(QIcon(QPixmap::fromImage(picture)));
    else
        setPendingImage(picture);
}

QIcon NewsEntryData::fallbackIcon() const
{
    // A null icon means still loading; the default picture appears only once loading is over or
    // there is nothing to load.
    return isPictureLoading() ? QIcon() : WebPageData::fallbackIcon();
}

bool NewsEntryData::isPictureLoading() const
{
    return m_pictures && !thumbnailUrl().isEmpty()
        && m_pictures->state(thumbnailUrl().toString()) == NewsPictures::State::Loading;
}

void NewsEntryData::deliverPictureTo(const std::shared_ptr<WebPageSummary> &card)
{
    if (!card || !isPictureLoading())
        return;
    const QString url = thumbnailUrl().toString();
    // The handler gets copies and never uses this entry, which may be gone by then.
    const NewsPicturesPtr pictures = m_pictures;
    // Taken from the base class because the entry's own fallbackIcon() is null during loading.
    const QIcon fallback = WebPageData::fallbackIcon();
    const std::weak_ptr<WebPageSummary> target = card;
    // The handler needs its own connection to end it, but connect() returns that only after the
    // handler is made, hence the shared holder.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        pictures.get(), &NewsPictures::finished, card.get(),
        [pictures, url, fallback, target, connection](const QString &arrived, bool ok) {
            // The store reports other pictures through the same signal.
            if (arrived != url)
                return;
            QObject::disconnect(*connection);
            const std::shared_ptr<WebPageSummary> shape = target.lock();
            if (!shape)
                return;
            const QImage picture = ok ? pictures->image(url) : QImage();
            shape->setThumbnail(picture.isNull() ? fallback.pixmap(pictureSize()) : QPixmap::fromImage(picture));
            shape->update(true);
            shape->repaint();
        });
}
