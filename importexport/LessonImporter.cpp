#include "importexport/LessonImporter.h"

#include <QFileInfo>

namespace {
bool singlePackageSwitch = false;
}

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
}

bool LessonImporter::singlePackage()
{
    return singlePackageSwitch;
}

bool LessonImporter::importLessonPackage(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        m_error = tr("The lesson “%1” does not exist.").arg(path);
        return false;
    }
    m_error = tr("Lessons of the earlier program (“%1”) cannot be opened by this version.").arg(path);
    return false;
}
