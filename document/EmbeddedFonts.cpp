/*
 * Carries a lesson's fonts through a save and a load. During a save the register functions collect
 * fonts in the ArchiveContext; writeEmbeddedFonts then maps them to files, writes the bytes and
 * lists what was written. A load reads that list back, installs the families that the font
 * database lacks and remembers their bytes in a process-wide registry behind a mutex. A later save
 * takes from this registry the families that have no font file. Registering has to come before
 * writeEmbeddedFonts, which empties the collection.
 */
#include "document/EmbeddedFonts.h"

#include "app/Platform.h"
#include "document/ArchiveContext.h"
#include "document/DeviceCopy.h"
#include "app/FontFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QThread>

namespace {

const QString kFontFolder = QStringLiteral("fonts/");
const QString kFamilyListName = QStringLiteral("family_files.json");
// The family list is a small JSON object; anything larger is not ours.
constexpr qint64 kMaxFamilyListSize = 4LL * 1024 * 1024;

// Fonts installed from lessons: family -> files, kept for re-embedding.
struct LessonFontRegistry {
    QMutex mutex;
    QHash<QString, QList<InstalledLessonFont>> families;
};

LessonFontRegistry &lessonFontRegistry()
{
    static LessonFontRegistry registry;
    return registry;
}

void rememberLessonFont(const QString &family, const InstalledLessonFont &font)
{
    LessonFontRegistry &registry = lessonFontRegistry();
    const QMutexLocker locker(&registry.mutex);
    registry.families[family].append(font);
}

ArchiveContext *runningOperation(ArchiveContext *context, ArchiveContext::Mode mode)
{
    // Null and a context of the other mode both give null, so that one test in each caller covers
    // them.
    return context && context->mode() == mode ? context : nullptr;
}

// Entry names of one save: a second file of the same name gets a number, so
// that no entry hides another. Compared without letter case, as file systems
// that unpack the package may do.
class EntryNames
{
public:
    // The list's own name is taken from the start: a font file called family_files.json becomes
    // family_files-2.json and cannot hide the list.
    EntryNames() { m_used.insert(kFamilyListName.toCaseFolded()); }

    // Returns the name unchanged while it is free, else counts up from 2. With "foo.ttf" taken,
    // "Foo.ttf" has the stem "Foo" and the suffix "ttf" and becomes "Foo-2.ttf"; the next one
    // becomes "Foo-3.ttf".
    QString claim(const QString &fileName)
    {
        QString name = fileName;
        const QString suffix = QFileInfo(fileName).suffix();
        const QString stem = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
        for (int n = 2; m_used.contains(name.toCaseFolded()); ++n)
            name = suffix.isEmpty() ? QStringLiteral("%1-%2").arg(stem).arg(n)
                                    : QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(suffix);
        m_used.insert(name.toCaseFolded());
        return name;
    }

private:
    QSet<QString> m_used;
};

bool readFontFile(const QString &path, QByteArray *data)
{
    data->clear();
    if (QFileInfo(path).size() > kMaxEmbeddedFontSize)
        return false;
    QBuffer buffer(data);
    if (!buffer.open(QIODevice::WriteOnly))
        return false;
    // The size is tested again on the bytes read, since the file may have changed after the test
    // above.
    if (!copyFileToDevice(path, &buffer) || data->size() > kMaxEmbeddedFontSize) {
        data->clear();
        return false;
    }
    return true;
}

// A name that a writer makes: a plain file name, nothing that could be taken
// for a folder.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0)) && name != kFamilyListName;
}

bool mayInstallFonts()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // The cast gives null both without an application and for one without a GUI, and then
    // app->thread() is not evaluated.
    return qobject_cast<const QGuiApplication *>(app) && QThread::currentThread() == app->thread();
}

} // namespace

void registerDocumentFont(ArchiveContext *archive, const QFont &font)
{
    if (ArchiveContext *context = runningOperation(archive, ArchiveContext::Mode::Writing))
        context->fontsToEmbed.insert(font);
}

void registerTextDocumentFonts(ArchiveContext *archive, const QTextDocument &document)
{
    ArchiveContext *context = runningOperation(archive, ArchiveContext::Mode::Writing);
    if (!context)
        return;
    const QFont base = document.defaultFont();
    context->fontsToEmbed.insert(base);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                context->fontsToEmbed.insert(fragment.charFormat().font().resolve(base));
        }
    }
}

void writeEmbeddedFonts(ArchiveContext *archive)
{
    ArchiveContext *context = runningOperation(archive, ArchiveContext::Mode::Writing);
    if (!context)
        return;

    // Which files back the fonts; a file serves every family that resolved to
    // it. Families installed from a lesson have no file here: their bytes
    // come from the lesson they were installed from.
    const QStringList standard = Platform::standardFonts();
    // Sorted by path, so the numbers that claim() hands out do not depend on the order of the font
    // set. Two styles of one family may resolve to two files, which gives that family two names.
    QMap<QString, QStringList> familiesOfFile;
    QStringList familiesFromLessons;
    for (const QFont &font : qAsConst(context->fontsToEmbed)) {
        const QString family = font.family();
        if (family.isEmpty() || standard.contains(family))
            continue;
        const QString path = lookupFontFile(font);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            QStringList &families = familiesOfFile[path];
            if (!families.contains(family))
                families.append(family);
        } else if (!familiesFromLessons.contains(family) && !installedLessonFonts(family).isEmpty()) {
            familiesFromLessons.append(family);
        }
    }

    EntryNames names;
    QMap<QString, QStringList> namesOfFamily;
    for (auto it = familiesOfFile.cbegin(); it != familiesOfFile.cend(); ++it) {
        QByteArray data;
        if (!readFontFile(it.key(), &data))
            continue;
        // Claimed only after the file could be read, so a skipped file uses up no name.
        const QString name = names.claim(QFileInfo(it.key()).fileName());
        if (!context->writeEntry(kFontFolder + name, data, 0))
            continue;
        // Listed only once the entry is written, so the list names no font that failed to get in.
        for (const QString &family : it.value())
            namesOfFamily[family].append(name);
    }
    familiesFromLessons.sort();
    for (const QString &family : qAsConst(familiesFromLessons)) {
        // This is a copy of the registered fonts, so the registry is not locked while entries are
        // written.
        for (const InstalledLessonFont &font : installedLessonFonts(family)) {
            const QString name = names.claim(font.fileName);
            if (context->writeEntry(kFontFolder + name, font.data, 0))
                namesOfFamily[family].append(name);
        }
    }

    QJsonObject list;
    for (auto it = namesOfFamily.cbegin(); it != namesOfFamily.cend(); ++it)
        list.insert(it.key(), QJsonArray::fromStringList(it.value()));
    context->writeEntry(kFontFolder + kFamilyListName, QJsonDocument(list).toJson(QJsonDocument::Indented), -1);
    context->fontsToEmbed.clear();
}

void openArchiveForReading(ArchiveContext *archive, QuaZip *zip)
{
    ArchiveContext *context = runningOperation(archive, ArchiveContext::Mode::Reading);
    if (!context)
        return;
    // Set before the thread check: a load on another thread installs no fonts but still gets its
    // archive.
    if (zip)
        context->currentArchive = zip;
    // Qt's font database belongs to the GUI thread.
    if (!mayInstallFonts())
        return;
    // Taken once, before anything is installed. A file that serves two families may make the
    // second known while the first is handled; with this snapshot the second is still processed
    // and remembered under its own name.
    const QStringList installed = ArchiveContext::fontDatabase().families();

    QByteArray json;
    if (!context->readEntry(kFontFolder + kFamilyListName, &json, kMaxFamilyListSize))
        return;
    const QJsonObject list = QJsonDocument::fromJson(json).object();
    qint64 total = 0;
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        const QString family = it.key();
        if (installed.contains(family))
            continue;
        const QJsonArray files = it.value().toArray();
        for (const QJsonValue &file : files) {
            const QString name = file.toString();
            if (!isPlainFileName(name))
                continue;
            // With 200 MiB already counted, 56 MiB are left, less than the 64 MiB allowed for one
            // file. When an entry does not fit, the loop goes on, as a smaller one may.
            const qint64 room = qMin(kMaxEmbeddedFontSize, kMaxEmbeddedFontsTotal - total);
            QByteArray data;
            if (room <= 0 || !context->readEntry(kFontFolder + name, &data, room))
                continue;
            // Counted before the install, so bytes that the font engine rejects use up the limit
            // too.
            total += data.size();
            // From memory: no temporary file that a name from the package
            // could steer, and nothing the font engine reads from disk later.
            if (QFontDatabase::addApplicationFontFromData(data) < 0)
                continue;
            // Kept under the family name of the list, which a later save looks up by
            // font.family().
            rememberLessonFont(family, {name, data});
        }
    }
}

void closeArchiveForReading(ArchiveContext *archive)
{
    if (ArchiveContext *context = runningOperation(archive, ArchiveContext::Mode::Reading))
        context->currentArchive = nullptr;
}

QList<InstalledLessonFont> installedLessonFonts(const QString &family)
{
    LessonFontRegistry &registry = lessonFontRegistry();
    const QMutexLocker locker(&registry.mutex);
    // value() returns a copy and, unlike operator[], adds no empty entry for an unknown family.
    return registry.families.value(family);
}
