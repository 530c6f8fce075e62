// The lesson window's outputs: saving locally (on the GUI thread or, before
// closing, on a worker thread) with the progress box and the thumbnail.
// Cloud uploads, PDF export, printing and saving a picture are the lesson
// session's; the window forwards.

#include "mainwindow/MainWindow.h"

#include "app/Edition.h"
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

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPainter>

#include <exception>

namespace {

const QSize kLocalThumbnail(120, 80);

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
    if (path.isEmpty())
        return false;
    if (m_session->saveRunning()) {
        // Written after the running save, so that the newer copy lands last.
        if (!m_waitingSave || closeAfter || !m_waitingSave->closeAfter)
            m_waitingSave = WaitingSave{closeAfter || (m_waitingSave && m_waitingSave->closeAfter), path, drive};
        return true;
    }
    // A text box being edited holds its typed text in the editor until the
    // edit ends: end it, so that the lesson is saved with it.
    TextEditSession::finishAll(m_canvas);
    const QString google = LessonSession::googleDrivePrefix();
    const QString one = LessonSession::oneDrivePrefix();
    if (drive && path.startsWith(google))
        return uploadLesson(drive, path, google, edition->googleDriveUploadText(), closeAfter);
    if (drive && path.startsWith(one))
        return uploadLesson(drive, path, one, edition->oneDriveUploadText(), closeAfter);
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
        if (self)
            self->startWaitingSave();
        return false;
    }
    if (onDone)
        onDone();
    updateThumbnailMap(path, thumbnail);
    if (!report.warnings.isEmpty())
        showError(tr("Saved without some media"), report.warnings.join(QLatin1Char('\n')));
    emit saveFinished(true, QString());
    if (self)
        self->startWaitingSave();
    return true;
}

void MainWindow::startWaitingSave()
{
    if (!m_waitingSave || m_session->saveRunning())
        return;
    const WaitingSave next = *m_waitingSave;
    m_waitingSave.reset();
    if (saveTo(next.closeAfter, next.path, next.drive) || !next.closeAfter)
        return;
    // The close's save could not begin: the lesson is not safe, so the
    // window comes back.
    comeBackAfterFailedClose();
}

void MainWindow::comeBackAfterFailedClose()
{
    showDocumentInstrumentWindows(true);
    if (isHidden())
        showWindow(false);
    // The lesson stays open: its ward tables receive again.
    m_closingListeners.resume();
}

bool MainWindow::closingAfterSave() const
{
    return m_session->backgroundSaveRunning() || (m_waitingSave && m_waitingSave->closeAfter);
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
    // A background save is a close's: the lesson's ward tables stop
    // receiving before the copy is taken, so that every admission a sender
    // was answered AA for is in it and none comes after.
    m_closingListeners.stop(*lesson);
    QPointer<MainWindow> self(this);
    QPointer<Progress> progress = m_progress;
    const bool started = m_session->saveInBackground(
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
    if (!started)
        m_closingListeners.resume();
    return started;
}

void MainWindow::saveDone()
{
    closeProgress();
    // A close's background save is the last one of the window.
    m_waitingSave.reset();
    if (m_lastBackgroundSaveOk) {
        emit saveFinished(true, QString());
        if (Document *lesson = document())
            lesson->closeInstruments();
        close();
        return;
    }
    // The lesson is not safe: the window comes back, still modified.
    comeBackAfterFailedClose();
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
    m_session->setLesson(document());
    return m_session->uploadLesson(
        drive, path, prefix, text,
        [this, closeAfter](const QString &local, QSize thumbnailSize, std::function<void()> onDone,
                           std::function<void(QPixmap)> onThumbnail) {
            return closeAfter ? saveInBackground(local, thumbnailSize, std::move(onDone), std::move(onThumbnail))
                              : saveNow(local, thumbnailSize, std::move(onDone), std::move(onThumbnail));
        });
}

void MainWindow::saveUploadLocally(const QString &name, const QByteArray &bytes)
{
    LessonSession::saveUploadLocally(name, bytes, this, m_session->services().showMessage);
}

QString MainWindow::uniqueLessonPath(const QString &name)
{
    return LessonSession::uniqueLessonPath(name);
}

void MainWindow::pageToPdf()
{
    m_session->setLesson(document());
    m_session->exportPdf(m_canvas);
}

void MainWindow::printPage()
{
    m_session->printPage(m_canvas);
}

void MainWindow::saveImage(QPixmap image)
{
    m_session->savePicture(image);
}
