#include "collaboration/MobileCollabSharedFile.h"

#include <QMimeDatabase>

MobileCollabSharedFile::MobileCollabSharedFile(const QByteArray &bytes)
    : m_bytes(bytes)
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    m_mimeType = type.name();
    const QString suffix = type.preferredSuffix();
    m_fileName = suffix.isEmpty() ? m_id : m_id + QLatin1Char('.') + suffix;
}
