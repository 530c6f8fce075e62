#include "importexport/SvgImporter.h"

#include <quazip/quazip.h>

#include <stdexcept>

SvgImporter::SvgImporter(Document *document)
    : m_document(document)
{
}

bool SvgImporter::importIwb(const QString &path)
{
    return importPackage(path, QStringLiteral("IWB"));
}

bool SvgImporter::importNotebook(const QString &path)
{
    return importPackage(path, QStringLiteral("Notebook"));
}

bool SvgImporter::importPackage(const QString &path, const QString &kind)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        throw std::runtime_error(QStringLiteral("%1 is not a readable %2 package").arg(path, kind).toStdString());
    zip.close();
    m_error = tr("%1 packages cannot be opened by this version.").arg(kind);
    return false;
}
