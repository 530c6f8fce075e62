#pragma once

#include "document/Document.h"
#include "importexport/LessonReaders.h"

#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Canvas;
class CloudDrive;
class QPrinter;
class QTemporaryFile;
class QWidget;

/// What a lesson session asks of the world outside it: the messages it
/// shows and the questions it puts. The window hands it functions that
/// reach its own services when called; they must not hold the window, since
/// a transfer begun from it may end after it is gone. An empty function
/// counts as a cancelled question.
struct LessonSessionServices
{
    /// A chosen path and the cloud drive it lies on (null for a local path).
    using ChosenPath = QPair<QString, CloudDrive *>;
    /// A message with `title` and `text`, on `owner` (null: on the first
    /// lesson window).
    using ShowMessage = std::function<void(const QString &title, const QString &text, QWidget *owner)>;
    ShowMessage showMessage;
    /// The file browser in `mode` (FileBrowser::Mode) starting in `folder`;
    /// an empty path when cancelled.
    std::function<ChosenPath(int mode, const QString &folder, const QString &defaultExtension,
                             const QStringList &nameFilters)>
        choosePath;
    /// The pages to export; false when cancelled.
    std::function<bool(Document *lesson, Canvas *canvas, QWidget *parent, QList<int> *pages)> choosePages;
    /// The print dialog for `printer`; false when cancelled.
    std::function<bool(QPrinter *printer, QWidget *parent)> askPrinter;
};

/// The life of one open lesson, apart from the window that shows it: where
/// it came from (its file and the cloud drive it belongs to), reading it
/// through the reader of its format, saving it now or in the background, the
/// question on closing and whether it is modified.
///
/// The lesson itself is a Document of the window (not owned); the session
/// follows it to the end. What the teacher sees of all this (progress,
/// messages, the file browser) stays with the window, which hands the
/// session what it asks: the questions come as functions.
///
/// Saving: a save copies the lesson (Document::snapshot) and its point in
/// the history (Document::savePoint) at once, writes the copy and, once the
/// file is safely on disk, marks that point saved, so that a change made
/// while it ran keeps the lesson modified. A background save writes the copy
/// on a worker thread. GUI thread.
///
/// Cloud drives: a cloud lesson's path is the drive's prefix, the folder id,
/// "::" and the file name. It is saved to a local temporary file and
/// uploaded once written; it is opened from a downloaded local copy. An
/// upload that fails leaves its bytes in the Documents product folder.
/// What the lesson keeps as its file held it (content it could not show)
/// never moves into an upload's temporary file, and a downloaded copy stays
/// (in the program's private temporary folder) as long as the session, so
/// that every later save finds it.
class LessonSession : public QObject
{
    Q_OBJECT

public:
    /// Saves the lesson to `path` with a thumbnail of `thumbnailSize`:
    /// `onThumbnail` gets the picture, `onDone` runs once the file is
    /// written. True when the save began (a foreground save has then ended).
    using SaveFunction = std::function<bool(const QString &path, QSize thumbnailSize, std::function<void()> onDone,
                                            std::function<void(QPixmap)> onThumbnail)>;

    explicit LessonSession(QObject *parent = nullptr);

    /// The window the session's messages belong to (may be null).
    void setWindow(QWidget *window);
    void setServices(const LessonSessionServices &services) { m_services = services; }
    const LessonSessionServices &services() const { return m_services; }

    /// The lesson this session is about (null before the window has one).
    Document *lesson() const { return m_lesson; }
    void setLesson(Document *lesson) { m_lesson = lesson; }

    // --- Where the lesson comes from ---------------------------------------------
    /// The file the lesson saves to (a cloud path for a cloud lesson); empty
    /// for a new lesson.
    QString filePath() const { return m_filePath; }
    /// The drive of a cloud lesson; null for a local one.
    CloudDrive *cloudDrive() const { return m_cloudDrive; }
    void setOrigin(const QString &path, CloudDrive *drive);

    // --- Open --------------------------------------------------------------------
    /// Reads `path` into the lesson with the reader of its format; the
    /// lesson as read counts as saved. On failure the result says why and
    /// the lesson may hold part of what was read.
    LessonReadResult open(const QString &path, const LessonReadTarget &target);

    // --- Modified ----------------------------------------------------------------
    bool isModified() const { return m_lesson && m_lesson->isModified(); }

    // --- Save ----------------------------------------------------------------------
    /// Writes the lesson to `path` on this thread. `progress` gets the
    /// percentage after each page, `keepAlive` is called now and then while
    /// large entries are written (input goes on meanwhile). True when the
    /// file was written; `report` says why not, and what it saved without.
    /// One save of the lesson runs at a time: refused (false, with the
    /// reason) while another one runs, here or in the background.
    bool saveNow(const QString &path, const QPixmap &thumbnail, const std::function<void(int)> &progress,
                 const std::function<void()> &keepAlive, SaveReport *report);
    /// Starts writing the lesson to `path` on a worker thread (the copy is
    /// taken now). `progress` hears the percentage per page; `finished`
    /// comes on this thread when the file is written or the save failed.
    /// `started` runs once the copy is taken, just before the worker starts.
    /// Only one save runs at a time: false while one runs (here or in the
    /// background).
    bool saveInBackground(const QString &path, const QPixmap &thumbnail, const std::function<void(int)> &progress,
                          const std::function<void(bool ok, const SaveReport &report)> &finished,
                          const std::function<void()> &started = {});
    bool backgroundSaveRunning() const { return m_backgroundSaveRunning; }
    /// Whether a save of the lesson runs, on this thread or in the background.
    bool saveRunning() const { return m_backgroundSaveRunning || m_foregroundSaveRunning; }

    // --- Close ---------------------------------------------------------------------
    /// The question on closing: an unmodified lesson closes at once (1);
    /// otherwise `askToSave` answers Save (0), Discard (1) or Cancel (2), and
    /// Save runs `save`, which says whether a save began (when none did, the
    /// lesson is not safe and the answer is Cancel, 2).
    int closeWithPrompt(const std::function<int()> &askToSave, const std::function<bool()> &save);

    // --- Export ---------------------------------------------------------------------
    /// Asks for pages and a PDF file and writes those pages of the lesson as
    /// `canvas` shows them; failures are told.
    void exportPdf(Canvas *canvas);
    /// Prints the page `canvas` shows after the print dialog.
    void printPage(Canvas *canvas);
    /// Asks where to save `picture` (a local file or a cloud drive) and
    /// saves or uploads it; a name without a picture suffix gets ".png".
    void savePicture(const QPixmap &picture);

    // --- Cloud drives ----------------------------------------------------------------
    /// The path prefixes of the two cloud drives.
    static QString googleDrivePrefix();
    static QString oneDrivePrefix();
    /// Splits a cloud path after `prefix` into folder id and file name;
    /// false when `path` is no such path.
    static bool splitCloudPath(const QString &path, const QString &prefix, QString *folderId, QString *name);
    /// Saves the lesson with `save` to a temporary file of its own and
    /// uploads that to `path` on `drive` once written (`text`, with the name
    /// for %1, is the upload's progress text). False (the error shown) when
    /// that cannot begin.
    bool uploadLesson(CloudDrive *drive, const QString &path, const QString &prefix, const QString &text,
                      const SaveFunction &save);
    /// Uploads `bytes` as `name` into `folderId` with a progress box; when
    /// the upload fails the bytes go to a free local name (saveUploadLocally)
    /// and the teacher is told on `owner`.
    static void upload(CloudDrive *drive, const QByteArray &bytes, const QString &name, const QString &folderId,
                       const QString &mimeType, const QString &text, QWidget *owner,
                       const LessonSessionServices::ShowMessage &showMessage);
    /// Writes bytes of a failed upload to a free name in the Documents
    /// product folder and tells the teacher on `owner` where they went.
    static void saveUploadLocally(const QString &name, const QByteArray &bytes, QWidget *owner,
                                  const LessonSessionServices::ShowMessage &showMessage);
    /// A path in the Documents product folder for `name` that names no file
    /// yet: separators and ".." in name are replaced, numbered "_N" before
    /// the suffix (".klp" for lessons, a picture keeps its own).
    static QString uniqueLessonPath(const QString &name);
    /// Downloads the lesson at `path` on `drive` into a temporary file of
    /// its own (named after `temporaryName`) and hands that file to `open`;
    /// the file stays until the next download or the end of the session,
    /// since what the lesson keeps as read lies in it. `text` is the
    /// progress text. Failures are told; bytes that arrive after the session
    /// is gone are dropped.
    void download(const QString &path, CloudDrive *drive, const QString &prefix, const QString &temporaryName,
                  const QString &text, const std::function<void(const QString &localPath)> &open);

private:
    void showMessage(const QString &title, const QString &text) const;
    /// What a save to `path` writes: a transfer copy while an upload's save
    /// to it begins, else a file of the lesson's own.
    Document::PackageUse packageUseOf(const QString &path) const;
    void uploadPicture(const QPixmap &picture, CloudDrive *drive, const QString &path, const QString &prefix,
                       const QString &text);

    QPointer<Document> m_lesson;
    QPointer<QWidget> m_window;
    LessonSessionServices m_services;
    QString m_filePath;
    CloudDrive *m_cloudDrive = nullptr;
    bool m_backgroundSaveRunning = false;
    bool m_foregroundSaveRunning = false;
    /// The temporary files of uploads whose save is beginning.
    QStringList m_transferCopies;
    /// The copy the lesson was last downloaded into.
    std::shared_ptr<QTemporaryFile> m_downloaded;
};
