/*
 * Carries one lesson between the program, the disk and a cloud drive, with the checks that keep an
 * unsaved change from being lost. Saves here and on a worker thread take a snapshot and a save
 * point together, exclude each other through two running flags, and mark only that point saved on
 * success. Cloud uploads go through the same saves: a temporary file is written first, then read
 * back and sent, and a failed transfer falls back to a local file. Callbacks that may outlive the
 * session hold guarded pointers or copies instead of relying on it. Questions and messages go
 * through the service functions, which may be empty.
 */
#include "lesson/LessonSession.h"

#include "app/AtomicFile.h"
#include "app/DataPaths.h"
#include "app/FileTypes.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Page.h"
#include "files/CloudDrive.h"
#include "files/FileBrowser.h"
#include "importexport/Progress.h"
#include "importexport/SaveWorker.h"
#include "ui/Utilities.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// The closing "::" belongs to the prefix, so whatever follows it in a cloud path starts directly
// with the folder id.
const QString kGooglePrefix = QStringLiteral("::cloud::google::drive::");
const QString kOnePrefix = QStringLiteral("::cloud::one::drive::");
const QString kLessonMime = QStringLiteral("application/x.kelpa");
const QSize kCloudThumbnail(320, 200);

/// The Documents product folder, made when missing.
QString productFolder()
{
    // Callers append file names straight to this, so they count on the folder ending with a
    // separator.
    const QString folder = documentsPath();
    QDir().mkpath(folder);
    return folder;
}

/// Reads the whole file; false when it could not be read completely.
bool readWhole(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // The size is taken before reading, so that a read that stops short shows up as a mismatch. An
    // empty file passes as read completely; the caller has to look for empty bytes itself.
    const qint64 size = file.size();
    *bytes = file.readAll();
    if (bytes->size() != size || file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

/// A file name that stays inside its folder: no separators, no "..".
QString folderSafeName(QString name)
{
    // Separators go first and ".." after them, so "a/../b" turns into "a_.._b" and then "a___b". A
    // name left empty by trimming, or a lone ".", becomes "lesson", since neither could name a
    // file.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    name.replace(QLatin1String(".."), QLatin1String("_"));
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String("."))
        name = QStringLiteral("lesson");
    return name;
}

/// A progress box for a transfer of `name`, following the drive's progress.
Progress *showTransferProgress(CloudDrive *drive, const QString &text, const QString &name)
{
    auto *progress = new Progress(nullptr);
    progress->setText(text.arg(name));
    progress->move(40, 40);
    progress->update(0);
    progress->show();
    // The box is the receiver of this connection, so deleting the box also ends it; the callers
    // need only delete the box when the transfer is over.
    QObject::connect(drive, &CloudDrive::progress, progress, &Progress::update);
    return progress;
}

/// `picture` encoded in the format `suffix` names; empty when it cannot be.
QByteArray encodePicture(const QPixmap &picture, const QString &suffix)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The suffix serves as the format name, "png" as "PNG". A failed save may have left some bytes
    // in the buffer, so they are cleared and callers can take empty as the one sign of failure.
    if (!picture.save(&buffer, suffix.toUpper().toLatin1().constData()))
        bytes.clear();
    return bytes;
}

} // namespace

LessonSession::LessonSession(QObject *parent)
    : QObject(parent)
{
}

void LessonSession::setWindow(QWidget *window)
{
    m_window = window;
}

void LessonSession::showMessage(const QString &title, const QString &text) const
{
    if (m_services.showMessage)
        m_services.showMessage(title, text, m_window);
}

// Compares the path as a string, so a save must be given exactly the path that uploadLesson put in
// the list. Both kinds of save ask this as they begin, which is why the entry need not stay for
// the whole save.
Document::PackageUse LessonSession::packageUseOf(const QString &path) const
{
    return m_transferCopies.contains(path) ? Document::PackageUse::TransferCopy : Document::PackageUse::LessonFile;
}

// Only notes the origin: neither open nor the saves change it, so the owner calls this itself when
// the lesson gets another place. The drive is a plain pointer that does not clear itself, unlike
// the lesson and the window.
void LessonSession::setOrigin(const QString &path, CloudDrive *drive)
{
    m_filePath = path;
    m_cloudDrive = drive;
}

LessonReadResult LessonSession::open(const QString &path, const LessonReadTarget &target)
{
    // The target is copied so that its lesson can be replaced: whatever lesson the caller put in,
    // the file is read into the session's own.
    LessonReadTarget into = target;
    into.lesson = m_lesson;
    LessonReadResult result = readLessonFile(path, into);
    if (result.ok && m_lesson)
        m_lesson->markSaved();
    return result;
}

bool LessonSession::saveNow(const QString &path, const QPixmap &thumbnail, const std::function<void(int)> &progress,
                            const std::function<void()> &keepAlive, SaveReport *report)
{
    if (!m_lesson)
        return false;
    if (saveRunning()) {
        // Two saves of one lesson could finish in either order, the older
        // copy last.
        if (report)
            report->error = tr("The lesson is already being saved.");
        return false;
    }
    // The copy is taken before anything lets input through, so a tap during
    // the save cannot change what is being written.
    const DocumentSnapshot snapshot = m_lesson->snapshot();
    // Taken right after the snapshot with nothing run in between, so the point describes exactly
    // the content being written.
    const Document::SavePoint point = m_lesson->savePoint();
    // The callbacks passed to the writer can let input through, and that input may close the
    // lesson or delete the session. Both are therefore watched, and looked at again before they
    // are touched after the write.
    QPointer<Document> lesson = m_lesson;
    QPointer<LessonSession> self(this);
    const Document::PackageUse use = packageUseOf(path);
    m_foregroundSaveRunning = true;
    bool ok = false;
    try {
        ok = Document::writeSnapshot(snapshot, path, thumbnail, progress, report, keepAlive, use);
    } catch (...) {
        // Without this an exception would leave the flag set, and every later save would be
        // refused as already running.
        if (self)
            self->m_foregroundSaveRunning = false;
        throw;
    }
    // With the session gone no member may be touched any more; the result of the write still holds
    // and is passed on.
    if (!self)
        return ok;
    m_foregroundSaveRunning = false;
    // Changes made while the save ran (input goes on) keep the lesson modified.
    if (ok && lesson)
        lesson->markSaved(point);
    return ok;
}

bool LessonSession::saveInBackground(const QString &path, const QPixmap &thumbnail,
                                     const std::function<void(int)> &progress,
                                     const std::function<void(bool, const SaveReport &)> &finished,
                                     const std::function<void()> &started)
{
    // A null lesson and a running save give the same false, and `finished` is then not called, so
    // the caller must act on the return value.
    if (!m_lesson || saveRunning())
        return false;
    auto *thread = new QThread;
    // Takes the snapshot here, on the GUI thread.
    auto *worker = new SaveWorker(path, m_lesson, thumbnail, packageUseOf(path));
    const Document::SavePoint point = m_lesson->savePoint();
    QPointer<Document> lesson = m_lesson;
    // From here the worker's save runs in the new thread's event loop once that starts. The worker
    // has no parent, which moving it requires.
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &SaveWorker::save);
    connect(worker, &SaveWorker::finished, thread, &QThread::quit);
    // Naming the session as context brings the call back to its own thread, although the worker
    // emits the signal from the other one.
    if (progress)
        connect(worker, &SaveWorker::progress, this, [progress](int percentage) { progress(percentage); });
    QPointer<LessonSession> self(this);
    // Runs on the GUI thread once the thread is done; the worker (and the
    // snapshot's copies, made here) go on this thread too.
    connect(thread, &QThread::finished, this, [self, thread, worker, point, lesson, finished] {
        const bool ok = worker->succeeded();
        const SaveReport report = worker->report();
        // The thread has ended by now, so nothing can still run in the worker and it may be
        // deleted from here. Its result and report were copied out first.
        delete worker;
        thread->deleteLater();
        if (!self)
            return;
        // Cleared, and the point marked saved, before `finished` is called: the callback then sees
        // the true modified state and may begin another save at once.
        self->m_backgroundSaveRunning = false;
        if (ok && lesson)
            lesson->markSaved(point);
        if (finished)
            finished(ok, report);
    });
    // Set before `started` runs, so that a save attempted from within that callback is refused.
    m_backgroundSaveRunning = true;
    if (started)
        started();
    thread->start();
    return true;
}

int LessonSession::closeWithPrompt(const std::function<int()> &askToSave, const std::function<bool()> &save)
{
    // Also covers a session without a lesson, which counts as unmodified and closes without a
    // question.
    if (!isModified())
        return 1;
    const int answer = askToSave();
    if (answer == 2)
        return 2;
    // 0 tells that a save began, not that it has ended: a background save may still be writing, so
    // the caller must wait for its outcome before dropping the lesson. Answers other than 0 and 2
    // count as Discard.
    if (answer == 0)
        return save() ? 0 : 2;
    return 1;
}

bool LessonSession::splitCloudPath(const QString &path, const QString &prefix, QString *folderId, QString *name)
{
    if (!path.startsWith(prefix))
        return false;
    // For "::cloud::one::drive::F1::algebra.klp" the rest is "F1::algebra.klp" and the separator
    // lies at 2, giving folder "F1" and name "algebra.klp". The first "::" splits, so a name may
    // contain another one but a folder id may not. An empty folder id is accepted, an empty name
    // is not.
    const QString rest = path.mid(prefix.size());
    const int separator = rest.indexOf(QLatin1String("::"));
    if (separator < 0)
        return false;
    *folderId = rest.left(separator);
    *name = rest.mid(separator + 2);
    return !name->isEmpty();
}

bool LessonSession::uploadLesson(CloudDrive *drive, const QString &path, const QString &prefix, const QString &text,
                                 const SaveFunction &save)
{
    QString folderId;
    QString name;
    if (!splitCloudPath(path, prefix, &folderId, &name)) {
        showMessage(tr("Upload error"), tr("“%1” is not a place on a cloud drive.").arg(path));
        return false;
    }
    // One temporary file per transfer, so that two windows never share one;
    // it goes when the upload has its bytes.
    auto local = std::make_shared<QTemporaryFile>(productFolder() + QStringLiteral("cloud_upload_XXXXXX.klp"));
    if (!local->open()) {
        showMessage(tr("Upload error"),
                    tr("Could not make a temporary file for uploading %1: %2").arg(name, local->errorString()));
        return false;
    }
    // Closed so that the save can write the file by its name. The object is kept, since destroying
    // it deletes the file; `onDone` shares it and so holds the file until the upload has read it.
    local->close();
    QPointer<CloudDrive> cloud(drive);
    auto onThumbnail = [cloud, name](QPixmap picture) {
        if (cloud)
            cloud->setThumbnail(name, picture);
    };
    // A background save may end after the window is gone: the upload then
    // goes on without one.
    QPointer<QWidget> owner = m_window;
    // Copied out of the session, because `onDone` may run after the session is gone and must still
    // be able to report a failure.
    const LessonSessionServices::ShowMessage tell = m_services.showMessage;
    auto onDone = [owner, tell, cloud, local, name, folderId, text] {
        QByteArray bytes;
        QString error;
        const bool read = readWhole(local->fileName(), &bytes, &error);
        // The bytes are in memory now, so the file can go whether or not the upload takes place.
        local->remove();
        if (!cloud)
            return;
        if (!read || bytes.isEmpty()) {
            if (tell)
                tell(tr("Upload error"), tr("Could not read the saved lesson %1 for uploading: %2").arg(name, error),
                     owner);
            return;
        }
        upload(cloud, bytes, name, folderId, kLessonMime, text, owner, tell);
    };
    // The save takes its copy of the lesson as it begins: written into the
    // temporary file, what the lesson keeps stays where it lies.
    const QString copy = local->fileName();
    QPointer<LessonSession> self(this);
    // Listed only around the call to `save`: the save looks its path up while it begins, and a
    // foreground save has even ended when the call returns. The session is checked afterwards
    // because such a save lets input through.
    m_transferCopies.append(copy);
    const bool started = save && save(copy, kCloudThumbnail, onDone, onThumbnail);
    if (self)
        self->m_transferCopies.removeOne(copy);
    // No save began, so `onDone` will not come to remove the file.
    if (!started)
        local->remove();
    return started;
}

void LessonSession::upload(CloudDrive *drive, const QByteArray &bytes, const QString &name, const QString &folderId,
                           const QString &mimeType, const QString &text, QWidget *owner,
                           const LessonSessionServices::ShowMessage &showMessage)
{
    QPointer<Progress> shown(showTransferProgress(drive, text, name));
    QPointer<QWidget> window(owner);
    // Exactly one of the two callbacks is expected to end the transfer, and each closes the box.
    // The failure callback carries its own copy of the bytes, which makes the local fallback
    // possible after the lesson and its temporary file are gone.
    drive->upload(
        bytes, name, folderId, mimeType,
        [shown](QByteArray) {
            if (shown)
                shown->deleteLater();
        },
        [shown, window, name, bytes, showMessage] {
            saveUploadLocally(name, bytes, window, showMessage);
            if (shown)
                shown->deleteLater();
        });
}

void LessonSession::saveUploadLocally(const QString &name, const QByteArray &bytes, QWidget *owner,
                                      const LessonSessionServices::ShowMessage &showMessage)
{
    // The bytes are written before it matters whether anybody can be told, so a missing message
    // function costs the notice but not the lesson.
    const QString fallback = uniqueLessonPath(name);
    AtomicFile file(fallback);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!showMessage)
        return;
    if (!written) {
        showMessage(tr("Upload error"),
                    tr("Could not upload %1, and it could not be saved to %2 either: %3")
                        .arg(name, QDir::toNativeSeparators(fallback), file.errorString()),
                    owner);
        return;
    }
    showMessage(tr("Upload error"),
                tr("Could not upload %1. Saved to %2 instead.").arg(name, QDir::toNativeSeparators(fallback)), owner);
}

QString LessonSession::uniqueLessonPath(const QString &name)
{
    const QString folder = productFolder();
    const QString safe = folderSafeName(name);
    const QString candidate = folder + safe;
    if (!QFileInfo::exists(candidate))
        return candidate;
    QString base = safe;
    QString suffix = QStringLiteral(".klp");
    const QString own = QFileInfo(safe).suffix();
    // With the plain name taken, "algebra.klp" becomes "algebra_1.klp" and "board.png" becomes
    // "board_1.png". Any other ending is kept as part of the name: "notes.txt" becomes
    // "notes.txt_1.klp".
    if (safe.endsWith(QLatin1String(".klp"), Qt::CaseInsensitive)) {
        base.chop(4);
    } else if (!own.isEmpty() && imageSuffixes.contains(own.toLower())) {
        // A picture keeps its kind.
        suffix = QLatin1Char('.') + own;
        base.chop(own.size() + 1);
    }
    for (int n = 1; n <= 1000; ++n) {
        const QString numbered = folder + base + QLatin1Char('_') + QString::number(n) + suffix;
        if (!QFileInfo::exists(numbered))
            return numbered;
    }
    // Reached when the plain name and all numbers from 1 to 1000 are taken; the seconds since the
    // epoch then stand in for the number.
    return folder + base + QLatin1Char('_') + QString::number(QDateTime::currentSecsSinceEpoch()) + suffix;
}

void LessonSession::download(const QString &path, CloudDrive *drive, const QString &prefix,
                             const QString &temporaryName, const QString &text,
                             const std::function<void(const QString &)> &open)
{
    QString folderId;
    QString name;
    if (!splitCloudPath(path, prefix, &folderId, &name)) {
        showMessage(tr("Download error"), tr("The cloud file “%1” is not a lesson path.").arg(path));
        return;
    }
    // The drive's cache is asked by name and folder, so the folder must have been listed there
    // before; an empty id means no such entry.
    const CloudFile file = drive->cachedFile(name, folderId);
    if (file.id.isEmpty()) {
        showMessage(tr("Download error"), tr("“%1” was not found on the cloud drive.").arg(name));
        return;
    }
    QPointer<Progress> shown(showTransferProgress(drive, text, name));
    QPointer<LessonSession> self(this);
    drive->downloadWithProgress(file, [self, shown, name, temporaryName, open](QByteArray data, bool ok) {
        if (shown)
            shown->deleteLater();
        // Bytes for a lesson that is gone are dropped.
        if (!self)
            return;
        if (!ok || data.isEmpty()) {
            self->showMessage(tr("Download error"), tr("“%1” could not be downloaded.").arg(name));
            return;
        }
        // One temporary file per download, so windows never share one, in
        // the program's private folder: it stays while the lesson is open,
        // since what the lesson keeps as the file holds it lies there.
        auto local = std::make_shared<QTemporaryFile>(tempFilePath(temporaryName + QStringLiteral("_XXXXXX.klp")));
        // The flush is part of the test because written bytes may still sit in a buffer, and a
        // full disk could show only when they reach the file.
        if (!local->open() || local->write(data) != data.size() || !local->flush()) {
            self->showMessage(tr("Download error"),
                              tr("“%1” could not be stored on this computer: %2").arg(name, local->errorString()));
            return;
        }
        local->close();
        // Stored before `open` runs, so the file outlasts this callback. This also lets go of the
        // previous download, whose file is deleted with its last holder.
        self->m_downloaded = local;
        if (open)
            open(local->fileName());
    });
}

QString LessonSession::googleDrivePrefix()
{
    return kGooglePrefix;
}

QString LessonSession::oneDrivePrefix()
{
    return kOnePrefix;
}

void LessonSession::exportPdf(Canvas *canvas)
{
    Document *lesson = m_lesson;
    if (!lesson || !canvas)
        return;
    QList<int> pages;
    // A missing function and a cancelled dialog both end the export silently; an empty choice that
    // was confirmed gets a message instead.
    if (!m_services.choosePages || !m_services.choosePages(lesson, canvas, m_window, &pages))
        return;
    if (pages.isEmpty()) {
        showMessage(tr("Export error"), tr("No pages were chosen for the PDF file."));
        return;
    }
    if (!m_services.choosePath)
        return;
    const QString path =
        m_services.choosePath(FileBrowser::SaveFile, exportLocation(), QStringLiteral(".pdf"), QStringList()).first;
    if (path.isEmpty())
        return;
    bool ok = false;
    // An exception from the export is turned into the same failure as a false result, so the
    // teacher gets one message and nothing escapes to the caller.
    try {
        ok = lesson->exportPdf(path, canvas->size(), pages);
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok)
        showMessage(tr("Export error"),
                    tr("The pages could not be exported to “%1”.").arg(QDir::toNativeSeparators(path)));
}

void LessonSession::printPage(Canvas *canvas)
{
    if (!canvas || !canvas->page())
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    if (!m_services.askPrinter || !m_services.askPrinter(&printer, m_window))
        return;
    if (!canvas->page()->print(&printer, canvas->size()))
        showMessage(tr("Print error"), tr("The page could not be printed."));
}

void LessonSession::savePicture(const QPixmap &picture)
{
    if (!m_services.choosePath)
        return;
    QStringList filters;
    for (const QString &suffix : imageSuffixes)
        filters.append(QStringLiteral("*.") + suffix);
    const LessonSessionServices::ChosenPath chosen =
        m_services.choosePath(FileBrowser::SaveImage, saveLocation(), QString(), filters);
    QString path = chosen.first;
    if (path.isEmpty())
        return;
    // Only the name's own suffix counts ("my.pics/board" has none); an
    // unknown one gets a picture suffix too.
    const QString name =
        path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1String("::")) + 1) + 1);
    // For "my.pics/board" the slash at 7 makes the name start at 8, "board", without a suffix. For
    // a cloud path the last "::" counts, with one added for its second colon.
    const QString suffix = QFileInfo(name).suffix().toLower();
    // The suffix is appended, not exchanged: "board.txt" becomes "board.txt.png". This happens
    // before the cloud branches, so uploads too have a suffix that names a picture format.
    if (suffix.isEmpty() || !imageSuffixes.contains(suffix))
        path += QStringLiteral(".png");
    CloudDrive *drive = chosen.second;
    if (drive && path.startsWith(kGooglePrefix)) {
        uploadPicture(picture, drive, path, kGooglePrefix, tr("Uploading image %1 to Google Drive"));
        return;
    }
    if (drive && path.startsWith(kOnePrefix)) {
        uploadPicture(picture, drive, path, kOnePrefix, tr("Uploading image %1 to OneDrive"));
        return;
    }
    const QByteArray bytes = encodePicture(picture, QFileInfo(path).suffix());
    if (bytes.isEmpty()) {
        showMessage(tr("Save error"),
                    tr("The picture could not be encoded for “%1”.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    AtomicFile file(path);
    if (!file.open() || !file.write(bytes) || !file.commit())
        showMessage(tr("Save error"), tr("The picture could not be saved to “%1”: %2")
                                          .arg(QDir::toNativeSeparators(path), file.errorString()));
}

void LessonSession::uploadPicture(const QPixmap &picture, CloudDrive *drive, const QString &path,
                                  const QString &prefix, const QString &text)
{
    QString folderId;
    QString name;
    if (!splitCloudPath(path, prefix, &folderId, &name)) {
        showMessage(tr("Upload error"), tr("“%1” is not a place on a cloud drive.").arg(path));
        return;
    }
    // The same suffix picks the encoding and forms the MIME type, so "board.png" is encoded as PNG
    // and sent as "image/png". The path comes from savePicture, which has made sure that the
    // suffix is a known one.
    const QString suffix = QFileInfo(name).suffix();
    const QByteArray bytes = encodePicture(picture, suffix);
    if (bytes.isEmpty()) {
        showMessage(tr("Upload error"), tr("The picture %1 could not be encoded; nothing was uploaded.").arg(name));
        return;
    }
    upload(drive, bytes, name, folderId, QStringLiteral("image/") + suffix.toLower(), text, m_window,
           m_services.showMessage);
}
