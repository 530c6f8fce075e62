#pragma once

#include <QByteArray>
#include <QString>

/// An item offered to the phones of a collaboration session: either bytes held
/// in memory or a local file served on request, with its MIME type, a fresh
/// identifier (32 hexadecimal digits), the file name phones ask for
/// ("SendToClient<id>.<suffix>") and an optional web link sent alongside.
/// Held by shared pointer; read from the web server's thread, so it is not
/// changed once offered.
class MobileCollabSharedFile
{
public:
    /// An item carrying its bytes; the MIME type comes from the content.
    explicit MobileCollabSharedFile(const QByteArray &bytes);

    /// An item whose bytes are read from the local file at `filePath` when a
    /// phone asks; the MIME type comes from the path.
    static MobileCollabSharedFile fromFile(const QString &filePath);

    const QByteArray &data() const { return m_data; }
    const QByteArray &bytes() const { return m_data; }
    QString mimeType() const { return m_mimeType; }
    QString id() const { return m_id; }
    QString fileName() const { return m_fileName; }
    QString filePath() const { return m_filePath; }

    /// The web link offered with the item; empty for none.
    QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    QString link() const { return m_url; }
    void setLink(const QString &link) { m_url = link; }

    /// Whether the item has something to download (bytes or a file).
    bool hasContent() const { return !m_data.isEmpty() || !m_filePath.isEmpty(); }

private:
    MobileCollabSharedFile() = default;
    void name(const QString &suffix);

    QByteArray m_data;
    QString m_mimeType;
    QString m_id;
    QString m_fileName;
    QString m_url;
    QString m_filePath;
};
