#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

/// A file offered to the phones of a collaboration session: its bytes with
/// the MIME type, identifier and file name derived from them, and an optional
/// web link that phones open instead. Held by shared pointer.
class MobileCollabSharedFile
{
public:
    explicit MobileCollabSharedFile(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    QString mimeType() const { return m_mimeType; }
    QString id() const { return m_id; }
    /// The identifier with the suffix of the MIME type ("<id>.png").
    QString fileName() const { return m_fileName; }
    QString link() const { return m_link; }
    void setLink(const QString &link) { m_link = link; }

private:
    QByteArray m_bytes;
    QString m_mimeType;
    QString m_id;
    QString m_fileName;
    QString m_link;
};
