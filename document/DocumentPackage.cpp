// The lesson package: Document::save and Document::load.
//
// A save streams the zip into an AtomicFile, so the previous lesson stays on
// disk until the new one is complete and synced. A load reads everything into
// new pages first and only swaps them in once the package proved readable.

#include "app/AtomicFile.h"
#include "document/ArchiveContext.h"
#include "document/ArchiveImages.h"
#include "document/Document.h"
#include "document/EmbeddedFonts.h"
#include "document/LessonJson.h"
#include "document/Page.h"
#include "document/RawJson.h"
#include "document/Shape.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <quazip/quazip.h>

#include <new>

namespace {

const QString kDrawingEntry = QStringLiteral("drawing.json");
const QString kThumbnailEntry = QStringLiteral("thumbnail.png");
constexpr int kDefaultLevel = -1; // zlib's default compression
// A large description is deflated with zlib's fast method (levels 1 to 3):
// 13 MB of ward schedule JSON take a third of the time for a sixth more bytes.
constexpr int kLargeDrawingLevel = 3;
constexpr int kLargeDrawingSize = 4 * 1024 * 1024;
constexpr int kStored = 0;

// The kept entry names of every shape of the snapshot's pages, the shapes
// they hold included.
QStringList keptEntryNamesOf(const DocumentSnapshot &snapshot)
{
    QStringList names;
    QList<ShapePtr> pending;
    for (const PagePtr &page : snapshot.pages)
        pending += page->shapes();
    while (!pending.isEmpty()) {
        const ShapePtr shape = pending.takeLast();
        if (!shape)
            continue;
        names += shape->keptEntryNames();
        pending += shape->innerShapes();
    }
    return names;
}

QString shownName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool report(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QByteArray pngBytes(const QPixmap &picture)
{
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

/// The message for a drawing.json that readEntry() refused.
QString unreadableDescription(ArchiveContext::ReadFailure failure, const QString &path)
{
    switch (failure) {
    case ArchiveContext::ReadFailure::TooLarge:
        return Document::tr("The lesson description in “%1” is larger than the %2 MB that can be opened.")
            .arg(shownName(path))
            .arg(ArchiveContext::kMaxDrawingSize / (1024 * 1024));
    case ArchiveContext::ReadFailure::Inflation:
        return Document::tr("“%1” was not opened: its lesson description would unpack to more than %2 times its "
                            "packed size, which no lesson does. The file is damaged or made to exhaust memory "
                            "(a zip bomb).")
            .arg(shownName(path))
            .arg(ArchiveContext::kMaxInflationRatio);
    default:
        return Document::tr("The lesson description in “%1” is damaged.").arg(shownName(path));
    }
}

} // namespace

int Document::drawingLevel(qint64 size)
{
    return size > kLargeDrawingSize ? kLargeDrawingLevel : kDefaultLevel;
}

bool Document::save(const QString &path, const QPixmap &thumbnail, QString *error)
{
    SaveReport saveReport;
    const bool ok = writeSnapshot(snapshot(), path, thumbnail, [this](int percentage) { emit saveProgress(percentage); },
                                  &saveReport);
    if (!ok && error)
        *error = saveReport.error;
    return ok;
}

bool Document::writeSnapshot(const DocumentSnapshot &snapshot, const QString &path, const QPixmap &thumbnail,
                             const std::function<void(int)> &progress, SaveReport *saveReport,
                             const std::function<void()> &keepAlive, PackageUse use)
{
    QString *error = saveReport ? &saveReport->error : nullptr;
    ArchiveContext::Operation operation(ArchiveContext::Mode::Writing, nullptr);
    ArchiveContext *context = operation.context();

    AtomicFile file(path);
    if (!file.open())
        return report(error, tr("Could not save the lesson to “%1”: %2").arg(shownName(path), file.errorString()));

    QuaZip zip(file.device());
    // The AtomicFile commits; QuaZip must not close (or commit) the device.
    zip.setAutoClose(false);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate)) {
        file.cancel();
        return report(error, tr("Could not save the lesson to “%1”: the package could not be created (error %2).")
                                 .arg(shownName(path))
                                 .arg(zip.getZipError()));
    }
    context->currentArchive = &zip;
    context->tick = keepAlive;
    RawJson rawJson;
    context->rawJson = &rawJson;
    // Entries that content kept as the lesson file held it names by their
    // old names go over under those names: nothing numbered here takes one.
    context->reserveEntryNames(keptEntryNamesOf(snapshot));

    // The document object and its pages; released once it is text.
    QJsonObject object;
    object.insert(QStringLiteral("originalBoardWidth"), snapshot.originalBoardSize.width());
    object.insert(QStringLiteral("originalBoardHeight"), snapshot.originalBoardSize.height());
    object.insert(QStringLiteral("currentPage"), snapshot.currentPage);
    object.insert(QStringLiteral("background"), LessonJson::colourToJson(snapshot.background));
    if (!snapshot.backgroundImage.isNull() || snapshot.keptBackgroundImage)
        object.insert(QStringLiteral("backgroundImage"),
                      writeArchiveImage(context, snapshot.backgroundImage, snapshot.keptBackgroundImage));

    {
        QJsonArray pages;
        const int count = snapshot.pages.size();
        for (int k = 1; k <= count && !context->failed(); ++k) {
            if (progress)
                progress(k * 100 / count);
            QJsonObject pageObject;
            snapshot.pages.at(k - 1)->save(pageObject, context);
            pages.append(pageObject);
        }
        object.insert(QStringLiteral("pages"), pages);
    }
    object.insert(QStringLiteral("instruments"), snapshot.instruments);

    if (!context->failed()) {
        // The description goes into the package in the pieces the held texts
        // make, never joined: a large schedule is not copied once more.
        QByteArray json;
        QVector<QByteArray> pieces;
        try {
            json = QJsonDocument(object).toJson(QJsonDocument::Indented);
            pieces = rawJson.pieces(json);
        } catch (const std::bad_alloc &) {
            context->fail(tr("The lesson is too large to be saved."));
        }
        object = QJsonObject();
        qint64 size = 0;
        for (const QByteArray &piece : qAsConst(pieces))
            size += piece.size();
        // The reader refuses a larger description: such a file would never open.
        if (size > ArchiveContext::kMaxDrawingSize)
            context->fail(tr("The lesson is too large to be opened again: its description would take %1 MB, "
                             "and at most %2 MB can be opened. Split it into smaller lessons.")
                              .arg(size / (1024 * 1024))
                              .arg(ArchiveContext::kMaxDrawingSize / (1024 * 1024)));
        if (!context->failed())
            context->writeEntry(kDrawingEntry, pieces, drawingLevel(size), ArchiveContext::kMaxDrawingSize);
    }
    if (!context->failed()) {
        context->writeEntry(kThumbnailEntry, pngBytes(thumbnail), kStored);
        writeEmbeddedFonts(context);
    }

    zip.close();
    context->currentArchive = nullptr;
    // The lesson file that kept entries were copied from may be the one replaced now.
    context->closeKeptSources();
    if (!context->failed() && zip.getZipError() != 0)
        context->fail(tr("the package could not be completed (error %1).").arg(zip.getZipError()));
    if (context->failed()) {
        file.cancel();
        return report(error, tr("Could not save the lesson to “%1”: %2 The previous file was kept.")
                                 .arg(shownName(path), context->errorString()));
    }
    if (saveReport)
        saveReport->warnings = context->warnings();
    if (!file.commit(keepAlive))
        return report(error, tr("Could not save the lesson to “%1”: %2. The previous file was kept.")
                                 .arg(shownName(path), file.errorString()));
    // A transfer copy goes once it is sent: what the lesson keeps stays in
    // the file it lies in, or no later save would find it.
    if (use == PackageUse::LessonFile)
        context->keptEntriesMovedTo(QFileInfo(path).absoluteFilePath());
    return true;
}

bool Document::load(const QString &path, QString *error, QStringList *unshown)
{
    const QFileInfo info(path);
    if (!info.exists())
        return report(error, tr("The lesson “%1” does not exist.").arg(shownName(path)));
    if (!info.isFile() || !info.isReadable())
        return report(error, tr("The lesson “%1” cannot be read.").arg(shownName(path)));

    ArchiveContext::Operation operation(ArchiveContext::Mode::Reading, nullptr);
    ArchiveContext *context = operation.context();

    // Unbuffered: entries are read in large pieces straight to where they
    // go, without a copy through (and a churn of) small buffers.
    QFile package(path);
    if (!package.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return report(error, tr("The lesson “%1” cannot be read: %2").arg(shownName(path), package.errorString()));
    QuaZip zip(&package);
    if (!zip.open(QuaZip::mdUnzip))
        return report(error, tr("“%1” is not a lesson file, or it is damaged: it cannot be opened as a package.")
                                 .arg(shownName(path)));
    context->packagePath = info.absoluteFilePath();
    // Fonts the lesson embeds are installed even when the rest turns out to
    // be unreadable; they stay for the life of the process either way.
    openArchiveForReading(context, &zip);

    QJsonObject object;
    RawJson rawJson;
    context->rawJson = &rawJson;
    {
        if (!context->hasEntry(kDrawingEntry))
            return report(error, tr("“%1” is not a lesson file, or it is damaged: it has no lesson description "
                                    "(drawing.json).")
                                     .arg(shownName(path)));
        QByteArray text;
        if (!context->readEntry(kDrawingEntry, &text, ArchiveContext::kMaxDrawingSize))
            return report(error, unreadableDescription(context->readFailure(), path));
        // Large values go to their shapes as text; whatever the direct reader
        // does not take is parsed whole as before, and so is the text of a
        // lesson that turns out damaged, for QJsonDocument's own error.
        QJsonParseError parseError;
        QJsonDocument json;
        QByteArray rest;
        if (rawJson.cut(text, &rest)) {
            json = QJsonDocument::fromJson(rest, &parseError);
            if (parseError.error != QJsonParseError::NoError) {
                rawJson = RawJson();
                json = QJsonDocument::fromJson(text, &parseError);
            }
        } else {
            json = QJsonDocument::fromJson(text, &parseError);
        }
        if (parseError.error != QJsonParseError::NoError)
            return report(error, tr("The lesson description in “%1” is damaged: %2 at character %3.")
                                     .arg(shownName(path), parseError.errorString())
                                     .arg(parseError.offset));
        if (!json.isObject())
            return report(error, tr("The lesson description in “%1” is damaged: it is not a lesson.")
                                     .arg(shownName(path)));
        object = json.object();
    }
    const QJsonArray pageArray = object.value(QStringLiteral("pages")).toArray();
    if (pageArray.isEmpty())
        return report(error, tr("The lesson “%1” has no pages.").arg(shownName(path)));

    // Everything is read into new objects; the document changes only at the end.
    QSize originalBoardSize = m_originalBoardSize;
    if (object.contains(QStringLiteral("originalBoardWidth")))
        originalBoardSize = QSize(object.value(QStringLiteral("originalBoardWidth")).toInt(),
                                  object.value(QStringLiteral("originalBoardHeight")).toInt());
    if (object.contains(QStringLiteral("originalBoardWidth")))
        context->boardSize = originalBoardSize;
    const int currentPage = object.value(QStringLiteral("currentPage")).toInt();
    const QColor background = LessonJson::colourFromJson(object.value(QStringLiteral("background")));
    QPixmap backgroundImage;
    KeptEntryPtr keptBackgroundImage;
    if (object.contains(QStringLiteral("backgroundImage"))) {
        QString why;
        readArchiveImage(context, backgroundImage, object.value(QStringLiteral("backgroundImage")),
                         &keptBackgroundImage, &why);
        if (keptBackgroundImage)
            context->noteUnshown(tr("The lesson’s background picture"), why);
    }

    QVector<PagePtr> pages;
    QList<Instrument *> instruments;
    try {
        const int count = pageArray.size();
        pages.reserve(count);
        for (int i = 0; i < count; ++i) {
            emit loadProgress((i + 1) * 100 / count);
            context->pageNumber = i + 1;
            auto page = std::make_shared<Page>(this);
            page->load(pageArray.at(i).toObject(), context);
            pages.append(page);
        }
        context->pageNumber = 0;
        LessonJson::loadInstruments(object.value(QStringLiteral("instruments")).toArray(), instruments);
    } catch (const std::bad_alloc &) {
        return report(error, tr("The lesson “%1” is too large to open.").arg(shownName(path)));
    }

    closeArchiveForReading(context);
    zip.close();

    m_originalBoardSize = originalBoardSize;
    m_background = background;
    m_backgroundImage = backgroundImage;
    m_keptBackgroundImage = keptBackgroundImage;
    m_instruments.append(instruments);
    replacePages(pages, currentPage);
    if (unshown)
        *unshown = context->unshown();
    return true;
}
