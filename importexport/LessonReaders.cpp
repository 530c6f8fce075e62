/*
 * Maps a lesson file to a reader by its suffix and runs that reader against the window's lesson.
 * readLessonFile() asks lessonReaderFor(), which searches the list built by lessonReaders(), and
 * then calls read() on the match. Each reader wraps one loader or importer and copies its outcome
 * into a LessonReadResult. Exceptions are turned into failed results in readLessonFile(), so the
 * readers themselves do no catching.
 */
#include "importexport/LessonReaders.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "importexport/LessonImporter.h"
#include "importexport/SvgImporter.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

namespace {

// A free function has no QObject context, so the translation context is given by hand; changing
// the string would detach the existing translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("LessonReaders", text);
}

class PackageReader : public LessonReader
{
public:
    QStringList suffixes() const override { return {QStringLiteral("klp")}; }
    LessonReadResult read(const QString &path, const LessonReadTarget &target) const override
    {
        LessonReadResult result;
        result.ok = target.lesson->load(path, &result.error, &result.unshown);
        return result;
    }
};

class EarlierPackageReader : public LessonReader
{
public:
    QStringList suffixes() const override { return {QStringLiteral("klx")}; }
    LessonReadResult read(const QString &path, const LessonReadTarget &target) const override
    {
        LessonReadResult result;
        LessonImporter importer(target.lesson, target.canvas, target.screen);
        // Success also needs at least one page in the lesson, so an import that reports true but
        // leaves the lesson empty counts as failed.
        result.ok = importer.importLessonPackage(path) && target.lesson->pageCount() > 0;
        result.error = importer.errorString();
        result.tooLarge = importer.isTooLarge();
        return result;
    }
};

class WhiteboardPackageReader : public LessonReader
{
public:
    QStringList suffixes() const override { return {QStringLiteral("iwb"), QStringLiteral("notebook")}; }
    LessonReadResult read(const QString &path, const LessonReadTarget &target) const override
    {
        LessonReadResult result;
        SvgImporter importer(target.lesson, target.canvas, target.board);
        // The path arrives with its original letter case, so the comparison ignores case:
        // "Unit.IWB" goes to importIwb(), while another suffix goes to importNotebook().
        const bool iwb = QFileInfo(path).suffix().compare(QLatin1String("iwb"), Qt::CaseInsensitive) == 0;
        result.ok = iwb ? importer.importIwb(path) : importer.importNotebook(path);
        result.error = importer.errorString();
        result.notImported = importer.notImported();
        return result;
    }
};

} // namespace

// The readers are function-local statics built on the first call, so the pointers in the list stay
// valid for callers to keep. A new format has to be added to this list to be found.
const QList<const LessonReader *> &lessonReaders()
{
    static const PackageReader package;
    static const EarlierPackageReader earlier;
    static const WhiteboardPackageReader whiteboard;
    static const QList<const LessonReader *> readers{&package, &earlier, &whiteboard};
    return readers;
}

const LessonReader *lessonReaderFor(const QString &path)
{
    // Only the part after the last dot counts, lowered to match suffixes(): "week.2.KLX" gives
    // "klx".
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const LessonReader *reader : lessonReaders()) {
        if (reader->suffixes().contains(suffix))
            return reader;
    }
    return nullptr;
}

LessonReadResult readLessonFile(const QString &path, const LessonReadTarget &target)
{
    const LessonReader *reader = lessonReaderFor(path);
    // The readers use target.lesson without checking it, so a null lesson has to be stopped here.
    if (!reader || !target.lesson) {
        LessonReadResult result;
        result.error = tr("Files of this kind are not lessons.");
        return result;
    }
    try {
        return reader->read(path, target);
    } catch (const std::exception &e) {
        // A fresh result starts with ok false, so filling in the error is enough to report
        // failure.
        LessonReadResult result;
        result.error = QString::fromLocal8Bit(e.what());
        return result;
    } catch (const QString &message) {
        // The package importers throw their message when a package is broken.
        LessonReadResult result;
        result.error = message;
        return result;
    }
}
