#include "online/MediaData.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QThread>

MediaData::MediaData(const QUrl &thumbnailUrl)
    : m_thumbnailUrl(thumbnailUrl)
{
}

QIcon MediaData::icon()
{
    takePendingImage();
    if (m_icon.isNull() && m_pendingImage.isNull()) {
        loadIcon();
        takePendingImage();
    }
    return m_icon;
}

void MediaData::takePendingImage()
{
    if (m_pendingImage.isNull() || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    m_icon = QIcon(QPixmap::fromImage(m_pendingImage));
    m_pendingImage = QImage();
}
