#include "online/DocumentData.h"

#include "ui/IconSet.h"

DocumentData::DocumentData(const QUrl &contentUrl, const QString &name)
    : MediaData(QUrl()),
      m_contentUrl(contentUrl),
      m_name(name)
{
}

QIcon DocumentData::fallbackIcon() const
{
    return filePdfIcon ? *filePdfIcon : QIcon();
}
