#include "importexport/LessonImporter.h"

#include "shapes/ink/Text.h"

#include <quazip/quazip.h>

#include <QFileInfo>

namespace {

struct LegacyImportContext {
    bool importingPackage = false;
    QuaZip *package = nullptr;
    QString lessonFolder;
};

LegacyImportContext &context()
{
    static LegacyImportContext value;
    return value;
}

[[maybe_unused]] const bool textQueryInstalled = [] {
    // Width-only and height-only resizes of auto-size text boxes rescale
    // their fonts while a legacy package is read.
    Text::setLegacyPackageQuery([] { return LessonImporter::legacyPackage() != nullptr; });
    return true;
}();

} // namespace

LessonImporter::LessonImporter(Document *document, Canvas *canvas, QSize boardSize)
    : m_document(document)
    , m_canvas(canvas)
    , m_boardSize(boardSize)
{
}

LessonImporter::LessonImporter(QSize boardSize)
    : LessonImporter(nullptr, nullptr, boardSize)
{
}

bool LessonImporter::lessonsAvailable() const
{
    return false;
}

void LessonImporter::importLessons(const QString &)
{
    context().importingPackage = false;
}

bool LessonImporter::importingLegacyPackage()
{
    return context().importingPackage;
}

QuaZip *LessonImporter::legacyPackage()
{
    return context().package;
}

QString LessonImporter::legacyLessonFolder()
{
    return context().lessonFolder;
}

LessonImporter::PackageScope::PackageScope(QuaZip *package)
{
    context().package = package;
}

LessonImporter::PackageScope::~PackageScope()
{
    context().package = nullptr;
}

bool LessonImporter::importLessonPackage(const QString &path)
{
    context().importingPackage = true;
    if (!QFileInfo(path).isFile()) {
        m_error = tr("The lesson “%1” does not exist.").arg(path);
        return false;
    }
    QuaZip package(path);
    if (!package.open(QuaZip::mdUnzip)) {
        m_error = tr("“%1” is not a lesson package of the earlier program.").arg(path);
        return false;
    }
    if (!package.setCurrentFile(QStringLiteral("lesson.s3db"))
        && !package.setCurrentFile(QStringLiteral("lessons.main.s3db"))) {
        m_error = tr("“%1” holds no lesson of the earlier program.").arg(path);
        return false;
    }
    {
        PackageScope scope(&package);
        // Reading the package's lesson database comes with the legacy import.
    }
    package.close();
    m_error = tr("Lessons of the earlier program (“%1”) cannot be opened by this version.").arg(path);
    return false;
}
