/*
 * Gives each shared item its MIME type and a unique download name, and registers the maker through
 * which shapes create items from bytes and a link.
 */
#include "collaboration/MobileCollabSharedFile.h"

#include "document/ShapeHooks.h"

#include <QMimeDatabase>
#include <QUuid>

namespace {

// Shapes offer their files through this maker (document/ does not include collaboration/).
[[maybe_unused]] const bool sharedFilesRegistered = [] {
    ShapeHooks::setSharedFileMaker([](const QByteArray &bytes, const QString &link) {
        auto file = std::make_shared<MobileCollabSharedFile>(bytes);
        file->setLink(link);
        return file;
    });
    return true;
}();

} // namespace

MobileCollabSharedFile::MobileCollabSharedFile(const QByteArray &bytes)
    : m_data(bytes)
{
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    m_mimeType = type.name();
    name(type.preferredSuffix());
}

MobileCollabSharedFile MobileCollabSharedFile::fromFile(const QString &filePath)
{
    MobileCollabSharedFile file;
    file.m_filePath = filePath;
    // MatchExtension judges by the file name alone, so the file is not opened here, unlike the
    // constructor, which inspects the content.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension);
    file.m_mimeType = type.name();
    file.name(type.preferredSuffix());
    return file;
}

void MobileCollabSharedFile::name(const QString &suffix)
{
    // A new UUID on each call, so offering the same content twice gives two different names. The
    // Id128 form has no braces or dashes.
    m_id = QUuid::createUuid().toString(QUuid::Id128);
    m_fileName = QStringLiteral("SendToClient%1.%2").arg(m_id, suffix);
}
