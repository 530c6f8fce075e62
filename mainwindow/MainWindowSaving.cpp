// The lesson window's outputs: saving locally (on the GUI thread or, before
// closing, on a worker thread), saving to a cloud drive through a local
// temporary file, PDF export, printing and saving a picture.

#include "mainwindow/MainWindow.h"

#include "app/AtomicFile.h"
#include "app/DataPaths.h"
#include "app/Edition.h"
#include "app/FileTypes.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Instrument.h"
#include "document/Page.h"
#include "files/CloudDrive.h"
#include "files/FileBrowser.h"
#include "files/ThumbnailMap.h"
#include "importexport/Progress.h"
#include "lesson/LessonSession.h"
#include "mainwindow/LessonWindowServices.h"
#include "mainwindow/TextEditSession.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <QThread>

#include <exception>
#include <memory>

namespace {

const QString kSavingGooglePrefix = QStringLiteral("::cloud::google::drive::");
const QString kSavingOnePrefix = QStringLiteral("::cloud::one::drive::");
const QString kLessonMime = QStringLiteral("application/x.kelpa");
const QSize kLocalThumbnail(120, 80);
const QSize kCloudThumbnail(320, 200);

/// The Documents product folder, made when missing.
QString productFolder()
{
    const QString folder = documentsPath();
    QDir().mkpath(folder);
    return folder;
}

/// Writes bytes of a failed upload to a free name and tells where they went;
/// owner (may be gone) is the window the upload started from.
void saveFallback(const QString &name, const QByteArray &bytes, QWidget *owner)
{
    const QString fallback = MainWindow::uniqueLessonPath(name);
    AtomicFile file(fallback);
    const bool written = file.open() && file.write(bytes) && file.commit();
    LessonWindowServices &services = LessonWindowServices::instance();
    if (!written) {
        services.showMessage(MainWindow::tr("Upload error"),
                             MainWindow::tr("Could not upload %1, and it could not be saved to %2 either: %3")
                                 .arg(name, QDir::toNativeSeparators(fallback), file.errorString()),
                             owner);
        return;
    }
    services.showMessage(MainWindow::tr("Upload error"),
                         MainWindow::tr("Could not upload %1. Saved to %2 instead.")
                             .arg(name, QDir::toNativeSeparators(fallback)),
                         owner);
}

/// Reads the whole file; false when it could not be read completely.
bool readWhole(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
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
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    name.replace(QLatin1String(".."), QLatin1String("_"));
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String("."))
        name = QStringLiteral("lesson");
    return name;
}

/// The save's report: the panel shows it, and, unlike other blocking work
/// behind the panel, the teacher's taps and keys go on meanwhile, since the
/// save writes a copy taken before it began.
void showSaveProgress(Progress *progress, int percentage)
{
    if (progress)
        progress->updateAndRepaint(percentage);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

void MainWindow::homeSaveAs()
{
    saveLesson(false, true);
}

void MainWindow::homeSaveDirect()
{
    saveLesson(false, false);
}

QString MainWindow::filePath() const
{
    return m_session->filePath();
}

CloudDrive *MainWindow::cloudDrive() const
{
    return m_session->cloudDrive();
}

bool MainWindow::saveLesson(bool closeAfter, bool askPath)
{
    const QString path = m_session->filePath();
    CloudDrive *drive = m_session->cloudDrive();
    if (path.isEmpty() || (drive && !drive->isGranted()))
        askPath = true;
    if (!askPath)
        return saveTo(closeAfter, path, drive);
    const LessonWindowServices::ChosenPath chosen = LessonWindowServices::instance().choosePath(
        FileBrowser::SaveFile, saveLocation(), QStringLiteral(".klp"), QStringList());
    const bool ok = saveTo(closeAfter, chosen.first, chosen.second);
    if (ok)
        m_session->setOrigin(chosen.first, chosen.second);
    return ok;
}

bool MainWindow::saveTo(bool closeAfter, const QString &path, CloudDrive *drive)
{
    // A text box being edited holds its typed text in the editor until the
    // edit ends: end it, so that the lesson is saved with it.
    if (!path.isEmpty())
        TextEditSession::finishAll(m_canvas);
    if (drive && path.startsWith(kSavingGooglePrefix))
        return uploadLesson(drive, path, kSavingGooglePrefix, edition->googleDriveUploadText(), closeAfter);
    if (drive && path.startsWith(kSavingOnePrefix))
        return uploadLesson(drive, path, kSavingOnePrefix, edition->oneDriveUploadText(), closeAfter);
    if (path.isEmpty())
        return false;
    return closeAfter ? saveInBackground(path, QSize(), {}, {}) : saveNow(path, QSize(), {}, {});
}

QPixmap MainWindow::renderThumbnail(QSize size) const
{
    if (size.isEmpty())
        size = kLocalThumbnail;
    QPixmap picture(size);
    picture.fill(Qt::white);
    if (m_canvas && m_canvas->page()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        m_canvas->page()->renderThumbnail(&painter, m_canvas->size(), QRect(QPoint(0, 0), size));
    }
    return picture;
}

void MainWindow::showProgress(const QString &text)
{
    closeProgress();
    m_progress = new Progress(nullptr);
    m_progress->setText(text);
    m_progress->move(40, 40);
    m_progress->show();
    m_progress->raise();
}

void MainWindow::closeProgress()
{
    if (m_progress) {
        m_progress->close();
        m_progress->deleteLater();
    }
    m_progress = nullptr;
}

bool MainWindow::saveNow(const QString &path, QSize thumbnailSize, std::function<void()> onDone,
                         std::function<void(QPixmap)> onThumbnail)
{
    Document *lesson = document();
    if (!lesson)
        return false;
    const QPixmap thumbnail = renderThumbnail(thumbnailSize);
    if (onThumbnail)
        onThumbnail(thumbnail);
    lesson->setBoardSize(currentScreenSize());
    lesson->setCurrentPage(m_currentPageIndex);
    // The session copies the lesson before the progress box lets any input
    // through, so a tap during the save cannot change what is being written.
    m_session->setLesson(lesson);
    showProgress(edition->savingLessonText().arg(QDir::toNativeSeparators(path)));
    QPointer<MainWindow> self(this);
    QPointer<Progress> progress = m_progress;
    LessonSession *session = m_session;
    SaveReport report;
    bool ok = false;
    try {
        ok = session->saveNow(
            path, thumbnail, [progress](int percentage) { showSaveProgress(progress, percentage); },
            [progress] {
                // Between pages too the box repaints and input goes on.
                if (progress)
                    showSaveProgress(progress, progress->value());
            },
            &report);
    } catch (const std::exception &e) {
        ok = false;
        report.error = tr("Could not save the lesson to “%1”: %2").arg(path, QString::fromLocal8Bit(e.what()));
    }
    if (!self) {
        // The window went while its events ran; the file is written or not.
        delete progress.data();
        return ok;
    }
    closeProgress();
    if (!ok) {
        showError(tr("Save error"), report.error);
        emit saveFinished(false, report.error);
        return false;
    }
    if (onDone)
        onDone();
    updateThumbnailMap(path, thumbnail);
    if (!report.warnings.isEmpty())
        showError(tr("Saved without some media"), report.warnings.join(QLatin1Char('\n')));
    emit saveFinished(true, QString());
    return true;
}

bool MainWindow::saveInBackground(const QString &path, QSize thumbnailSize, std::function<void()> onDone,
                                  std::function<void(QPixmap)> onThumbnail)
{
    Document *lesson = document();
    if (!lesson)
        return false;
    showProgress(edition->savingLessonText().arg(QDir::toNativeSeparators(path)));
    const QPixmap thumbnail = renderThumbnail(thumbnailSize);
    if (onThumbnail)
        onThumbnail(thumbnail);
    lesson->setBoardSize(currentScreenSize());
    lesson->setCurrentPage(m_currentPageIndex);

    m_session->setLesson(lesson);
    QPointer<MainWindow> self(this);
    QPointer<Progress> progress = m_progress;
    return m_session->saveInBackground(
        path, thumbnail,
        [progress](int percentage) {
            if (progress)
                progress->update(percentage);
        },
        [self, path, thumbnail, onDone](bool ok, const SaveReport &report) {
            if (!self)
                return;
            self->m_lastBackgroundSaveOk = ok;
            self->m_lastBackgroundSaveError = report.error;
            if (ok) {
                if (onDone)
                    onDone();
                self->updateThumbnailMap(path, thumbnail);
                if (!report.warnings.isEmpty())
                    LessonWindowServices::instance().showMessage(
                        tr("Saved without some media"), report.warnings.join(QLatin1Char('\n')), nullptr);
            }
            self->saveDone();
        },
        // Nothing of the lesson shows while it is being written.
        [self] {
            if (self)
                self->showDocumentInstrumentWindows(false);
        });
}

void MainWindow::saveDone()
{
    closeProgress();
    if (m_lastBackgroundSaveOk) {
        emit saveFinished(true, QString());
        if (Document *lesson = document())
            lesson->closeInstruments();
        close();
        return;
    }
    // The lesson is not safe: the window comes back, still modified.
    showDocumentInstrumentWindows(true);
    if (isHidden())
        showWindow(false);
    showError(tr("Save error"), m_lastBackgroundSaveError);
    emit saveFinished(false, m_lastBackgroundSaveError);
}

void MainWindow::showDocumentInstrumentWindows(bool visible)
{
    Document *lesson = document();
    if (!lesson)
        return;
    QList<Instrument *> instruments = lesson->instruments();
    if (m_canvas && m_canvas->page())
        instruments += m_canvas->page()->instruments();
    for (Instrument *instrument : qAsConst(instruments)) {
        if (auto *widget = dynamic_cast<QWidget *>(instrument))
            widget->setVisible(visible);
    }
}

void MainWindow::updateThumbnailMap(const QString &path, const QPixmap &thumbnail)
{
    // Keyed the way the file views name their entries.
    const QFileInfo file(path);
    const QString key = QFileInfo(QDir(thumbnailFolderKey(file.absolutePath())), file.fileName()).filePath();
    QMutexLocker lock(&thumbnailMapMutex);
    auto it = thumbnailMap.find(key);
    if (it != thumbnailMap.end())
        *it = thumbnail;
}

bool MainWindow::uploadLesson(CloudDrive *drive, const QString &path, const QString &prefix, const QString &text,
                              bool closeAfter)
{
    QString folderId;
    QString name;
    if (!splitCloudPath(path, prefix, &folderId, &name)) {
        showError(tr("Upload error"), tr("“%1” is not a place on a cloud drive.").arg(path));
        return false;
    }
    // One temporary file per transfer, so that two windows never share one;
    // it goes when the upload has its bytes.
    auto local = std::make_shared<QTemporaryFile>(productFolder() + QStringLiteral("cloud_upload_XXXXXX.klp"));
    if (!local->open()) {
        showError(tr("Upload error"),
                  tr("Could not make a temporary file for uploading %1: %2").arg(name, local->errorString()));
        return false;
    }
    local->close();
    QPointer<CloudDrive> cloud(drive);
    auto onThumbnail = [cloud, name](QPixmap picture) {
        if (cloud)
            cloud->setThumbnail(name, picture);
    };
    QPointer<MainWindow> self(this);
    auto onDone = [self, cloud, local, name, folderId, text] {
        QByteArray bytes;
        QString error;
        const bool read = readWhole(local->fileName(), &bytes, &error);
        local->remove();
        if (!cloud)
            return;
        if (!read || bytes.isEmpty()) {
            LessonWindowServices::instance().showMessage(
                tr("Upload error"), tr("Could not read the saved lesson %1 for uploading: %2").arg(name, error), self);
            return;
        }
        if (self)
            self->uploadBytes(cloud, bytes, name, folderId, kLessonMime, text);
        else
            MainWindow::uploadWithoutWindow(cloud, bytes, name, folderId, kLessonMime, text);
    };
    const bool started = closeAfter ? saveInBackground(local->fileName(), kCloudThumbnail, onDone, onThumbnail)
                                    : saveNow(local->fileName(), kCloudThumbnail, onDone, onThumbnail);
    if (!started)
        local->remove();
    return started;
}

void MainWindow::uploadBytes(CloudDrive *drive, const QByteArray &bytes, const QString &name, const QString &folderId,
                             const QString &mimeType, const QString &text)
{
    uploadFrom(this, drive, bytes, name, folderId, mimeType, text);
}

void MainWindow::uploadWithoutWindow(CloudDrive *drive, const QByteArray &bytes, const QString &name,
                                     const QString &folderId, const QString &mimeType, const QString &text)
{
    uploadFrom(nullptr, drive, bytes, name, folderId, mimeType, text);
}

void MainWindow::uploadFrom(MainWindow *window, CloudDrive *drive, const QByteArray &bytes, const QString &name,
                            const QString &folderId, const QString &mimeType, const QString &text)
{
    auto *progress = new Progress(nullptr);
    progress->setText(text.arg(name));
    progress->move(40, 40);
    progress->update(0);
    progress->show();
    connect(drive, &CloudDrive::progress, progress, &Progress::update);
    QPointer<Progress> shown(progress);
    QPointer<MainWindow> owner(window);
    drive->upload(
        bytes, name, folderId, mimeType,
        [shown](QByteArray) {
            if (shown)
                shown->deleteLater();
        },
        [shown, owner, name, bytes] {
            saveFallback(name, bytes, owner);
            if (shown)
                shown->deleteLater();
        });
}

void MainWindow::saveUploadLocally(const QString &name, const QByteArray &bytes)
{
    saveFallback(name, bytes, this);
}

QString MainWindow::uniqueLessonPath(const QString &name)
{
    const QString folder = productFolder();
    const QString safe = folderSafeName(name);
    const QString candidate = folder + safe;
    if (!QFileInfo::exists(candidate))
        return candidate;
    QString base = safe;
    QString suffix = QStringLiteral(".klp");
    const QString own = QFileInfo(safe).suffix();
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
    return folder + base + QLatin1Char('_') + QString::number(QDateTime::currentSecsSinceEpoch()) + suffix;
}

void MainWindow::pageToPdf()
{
    Document *lesson = document();
    if (!lesson || !m_canvas)
        return;
    LessonWindowServices &services = LessonWindowServices::instance();
    QList<int> pages;
    if (!services.choosePages(lesson, m_canvas, this, &pages))
        return;
    if (pages.isEmpty()) {
        showError(tr("Export error"), tr("No pages were chosen for the PDF file."));
        return;
    }
    const QString path =
        services.choosePath(FileBrowser::SaveFile, exportLocation(), QStringLiteral(".pdf"), QStringList()).first;
    if (path.isEmpty())
        return;
    bool ok = false;
    try {
        ok = lesson->exportPdf(path, m_canvas->size(), pages);
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok)
        showError(tr("Export error"),
                  tr("The pages could not be exported to “%1”.").arg(QDir::toNativeSeparators(path)));
}

void MainWindow::printPage()
{
    if (!m_canvas || !m_canvas->page())
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    if (!LessonWindowServices::instance().askPrinter(&printer, this))
        return;
    if (!m_canvas->page()->print(&printer, m_canvas->size()))
        showError(tr("Print error"), tr("The page could not be printed."));
}

void MainWindow::saveImage(QPixmap image)
{
    QStringList filters;
    for (const QString &suffix : imageSuffixes)
        filters.append(QStringLiteral("*.") + suffix);
    const LessonWindowServices::ChosenPath chosen = LessonWindowServices::instance().choosePath(
        FileBrowser::SaveImage, saveLocation(), QString(), filters);
    QString path = chosen.first;
    if (path.isEmpty())
        return;
    // Only the name's own suffix counts ("my.pics/board" has none); an
    // unknown one gets a picture suffix too.
    const QString name = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1String("::")) + 1) + 1);
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix.isEmpty() || !imageSuffixes.contains(suffix))
        path += QStringLiteral(".png");
    CloudDrive *drive = chosen.second;
    if (drive && path.startsWith(kSavingGooglePrefix)) {
        uploadImage(image, drive, path, kSavingGooglePrefix, tr("Uploading image %1 to Google Drive"));
        return;
    }
    if (drive && path.startsWith(kSavingOnePrefix)) {
        uploadImage(image, drive, path, kSavingOnePrefix, tr("Uploading image %1 to OneDrive"));
        return;
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, QFileInfo(path).suffix().toUpper().toLatin1().constData()))
            bytes.clear();
    }
    if (bytes.isEmpty()) {
        showError(tr("Save error"), tr("The picture could not be encoded for “%1”.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    AtomicFile file(path);
    if (!file.open() || !file.write(bytes) || !file.commit())
        showError(tr("Save error"),
                  tr("The picture could not be saved to “%1”: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

void MainWindow::uploadImage(const QPixmap &image, CloudDrive *drive, const QString &path, const QString &prefix,
                             const QString &text)
{
    QString folderId;
    QString name;
    if (!splitCloudPath(path, prefix, &folderId, &name)) {
        showError(tr("Upload error"), tr("“%1” is not a place on a cloud drive.").arg(path));
        return;
    }
    const QString suffix = QFileInfo(name).suffix();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, suffix.toUpper().toLatin1().constData()))
            bytes.clear();
    }
    if (bytes.isEmpty()) {
        showError(tr("Upload error"), tr("The picture %1 could not be encoded; nothing was uploaded.").arg(name));
        return;
    }
    uploadBytes(drive, bytes, name, folderId, QStringLiteral("image/") + suffix.toLower(), text);
}
