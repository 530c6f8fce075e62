/*
 * Runs a file chooser that shows local folders, cloud drives, a zip archive and online searches in
 * one window. Items of the quick access tree carry roles that say what a tap opens: a path, a
 * standard location, or a drive with a folder id. Local folders go through the file model into the
 * first tab; the other sources answer from worker threads into further tabs, kept by provider id
 * in sections. The mode decides the outcome: adding emits signals for chosen entries, while saving
 * and loading leave a path in m_selectedPath and accept the dialog. The running threads are
 * recorded in FileBrowserShared, because a worker may outlive the browser that started it.
 */
#include "files/FileBrowser.h"

#include "ui_FileBrowser.h"

#include "app/Clock.h"
#include "app/CloudAccount.h"
#include "app/FileTypes.h"
#include "app/Settings.h"
#include "files/CloudDrive.h"
#include "files/CloudFile.h"
#include "files/FileBrowserShared.h"
#include "files/GoogleDrive.h"
#include "files/OneDrive.h"
#include "files/OverwriteDialog.h"
#include "files/ReplaceIconsModel.h"
#include "files/SafetyLibrary.h"
#include "files/ThumbnailMap.h"
#include "files/ThumbnailProxyModel.h"
#include "files/ThumbnailWorker.h"
#include "files/ZipDrive.h"
#include "files/ZipDriveFile.h"
#include "files/ZipThumbnailWorker.h"
#include "online/FileSearchResults.h"
#include "online/OnlineSearchWorker.h"
#include "online/SearchOptions.h"
#include "online/SearchResultsModel.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/MessageBox.h"
#include "ui/Notification.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"
#include "ui/SystemKeyboard.h"
#include "ui/TapAndHoldListener.h"
#include "ui/VirtualKeyboard.h"
#include "ui/WidgetRoles.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMetaType>
#include <QMouseEvent>
#include <QMovie>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <unistd.h>

namespace {

// State kept outside the dialog: the last folder, the running worker threads and the time of the
// last double click. A browser opened later finds what an earlier one left there.
FileBrowserShared &shared()
{
    return FileBrowserShared::instance();
}

// The icon's path is kept as data because a QIcon cannot give it back; openLocalFolder() reads it
// to build child items with the same picture. The caller places the item in the tree, which then
// owns it.
QStandardItem *makeItem(const QString &text, const QString &iconPath)
{
    auto *item = new QStandardItem(QIcon(iconPath), text);
    item->setData(iconPath, Qt::WhatsThisRole);
    item->setEditable(false);
    return item;
}

// Whether a path's bytes on disk give the same text back: a name that is not
// valid in the file-name encoding comes back as a different, nonexistent path.
bool roundTrips(const QString &path)
{
    return QFile::decodeName(QFile::encodeName(path)) == path;
}

// A name a cloud drive stores as one item in one folder.
bool validCloudName(const QString &name)
{
    // The colon matters because a cloud reference is joined as prefix, folder id, "::" and name,
    // and a colon in the name would blur where the name begins. An empty name passes here, so
    // resolveCloudName() turns that away first.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return false;
    }
    return name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

FileBrowser::FileBrowser(QWidget *parent)
    : FileBrowser(FileBrowserShared::instance().lastFolder, parent)
{
}

// Lays the window out for adding files; the widgets for names, saving and loading stay hidden
// until setMode() asks for them. The parent is also kept in owner, since minimize() takes the
// dialog off its parent and parentWidget() is null from then on.
FileBrowser::FileBrowser(const QString &startFolder, QWidget *parent)
    : Dialog(parent)
    , ui(new Ui::FileBrowser)
    , owner(parent)
{
    // widgetFocused can also be reached through queued connections.
    qRegisterMetaType<QWidget *>("QWidget*");
    // Results cross from worker threads to mediaFound() in queued calls, and Qt can queue an
    // argument only if its type is registered under the name written in the signal. Without this
    // the results would be dropped.
    qRegisterMetaType<MediaDataPtr>("MediaDataPtr");
    ui->setupUi(this);
    setupDialog();

    ui->navArea->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, ui->navArea));
    ui->fileView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, ui->fileView));
    ui->tabWidget->setCornerWidget(ui->tabCorner, Qt::TopRightCorner);
    busyMovie = new QMovie(QStringLiteral(":/rssnews/rssnews/images/busy.gif"));
    ui->busyIndicator->setMovie(busyMovie);

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::SubWindow
                   | Qt::WindowStaysOnTopHint);
    setWindowTitle(tr("Add Files"));
    // Closing frees the dialog in this layout. setMode() turns that off for the other modes, whose
    // result is still read from the object after it has closed. Cancelling while adding files only
    // hides the window, so it does not come to this.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);

    buildQuickAccess();

    folderModel = new ReplaceIconsModel(ui->folderView);
    folderModel->setRootPath(QDir::rootPath());
    folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    ui->folderView->setModel(folderModel);
    // The model has further columns, such as size and date, after the name in column 0; hiding
    // them leaves a plain folder tree.
    for (int column = 1; column < folderModel->columnCount(); ++column)
        ui->folderView->hideColumn(column);
    ui->folderView->setHeaderHidden(true);
    ui->folderView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    setFileFilters(QDir::Files | QDir::NoDotAndDotDot, mediaNameFilters(), QDir::rootPath());
    initFileView(ui->fileView);
    // A view gets its selection model together with its model, so this connection has to follow
    // setModel(). Giving the folder view another model later would replace the selection model and
    // lose the connection.
    connect(ui->folderView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FileBrowser::folderChanged);
    connect(ui->folderView, &QAbstractItemView::clicked, this, &FileBrowser::folderClicked);
    connect(ui->fileView, &QAbstractItemView::clicked, this, &FileBrowser::fileClicked);
    connect(ui->fileView, &QAbstractItemView::doubleClicked, this, &FileBrowser::fileDoubleClicked);
    connect(ui->quickAccessView, &QAbstractItemView::clicked, this, &FileBrowser::quickAccessClicked);
    connect(ui->searchBtn, &QAbstractButton::clicked, this, &FileBrowser::startSearch);
    connect(ui->addFilesBtn, &QAbstractButton::clicked, this, &FileBrowser::addSelectedFiles);
    connect(ui->maximizeBtn, &QAbstractButton::clicked, this, &FileBrowser::toggleMaximized);
    connect(ui->gridViewBtn, &QAbstractButton::clicked, this, &FileBrowser::gridView);
    connect(ui->listViewBtn, &QAbstractButton::clicked, this, &FileBrowser::listView);
    connect(ui->onlineOptionsBtn, &QAbstractButton::clicked, this, &FileBrowser::onlineOptions);
    connect(ui->saveBtn, &QAbstractButton::clicked, this, &FileBrowser::save);
    connect(ui->loadBtn, &QAbstractButton::clicked, this, &FileBrowser::load);
    connect(ui->cancelBtn, &QAbstractButton::clicked, this, &FileBrowser::cancel);
    connect(ui->closeBtn, &QAbstractButton::clicked, this, &FileBrowser::cancel);
    // The listeners sit on the viewports, not on the views, because the positions they report go
    // straight into indexAt() and showMenu(), which both take viewport coordinates.
    auto *folderHold = new TapAndHoldListener(ui->folderView->viewport());
    connect(folderHold, &TapAndHoldListener::holdDetected, this, &FileBrowser::folderViewTapAndHold);
    auto *quickHold = new TapAndHoldListener(ui->quickAccessView->viewport());
    connect(quickHold, &TapAndHoldListener::holdDetected, this, &FileBrowser::quickAccessTapAndHold);

    QString start = startFolder;
    // A remembered folder may have been deleted or its drive unplugged since. The first documents
    // folder stands in for it, and if that is missing too, the views stay at the top of the file
    // system.
    if (start.isEmpty() || !QFileInfo(start).isDir()) {
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        start = documents.isEmpty() ? QString() : documents.first();
    }
    if (!start.isEmpty() && QFileInfo(start).isDir()) {
        // folderChanged() is already connected, so this call also sets the file model's root path
        // and starts the thumbnails, provided the folder's storage is ready. Moving it above the
        // connections would leave the first folder without thumbnails.
        ui->folderView->setCurrentIndex(folderModel->index(start));
        ui->fileView->setRootIndex(fileModel->index(start));
    }

    ui->fileView->setResizeMode(QListView::Adjust);
    ui->folderView->setIndentation(10);
    ui->folderView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->folderView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->navArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The casts give the list one element type, which the loop needs to deduce it from pointers to
    // different widget classes.
    for (QWidget *hidden : {static_cast<QWidget *>(ui->fileNameLbl), static_cast<QWidget *>(ui->fileNameBox),
                            static_cast<QWidget *>(ui->saveBtn), static_cast<QWidget *>(ui->loadBtn),
                            static_cast<QWidget *>(ui->cancelBtn), static_cast<QWidget *>(ui->acceptBtn),
                            static_cast<QWidget *>(ui->busyIndicator)})
        hidden->hide();
    busyMovie->stop();
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

FileBrowser::~FileBrowser()
{
    // Running workers are told to stop; none is waited for.
    for (QThread *thread : {shared().thumbnailThread, shared().searchThread, shared().archiveThread}) {
        // The threads are not children of the browser and delete themselves when they finish, so
        // asking them to stop is enough. A pointer is null while no worker of its kind is
        // recorded.
        if (thread)
            thread->requestInterruption();
    }
    delete menu.data();
    delete folderModel;
    folderModel = nullptr;
    // The file model was created without a parent, so nothing else would free it. The folder model
    // above is a child of its view and takes itself off that view when deleted.
    delete fileModel;
    fileModel = nullptr;
    // Frees just the struct of pointers. The widgets are children of the dialog and go later, in
    // the base class destructor.
    delete ui;
    delete busyMovie;
}

void FileBrowser::buildQuickAccess()
{
    quickAccessModel = new QStandardItemModel(this);
    QStandardItem *favorites = makeItem(tr("Favorites"), QStringLiteral(":/icons/svg/filebrowser_favorite.svg"));
    // An empty path still counts as a valid value, so quickAccessClicked() takes its path branch
    // and openLocalFolder() returns at once. Without the role the tap would fall through to the
    // standard locations, where a missing number reads as 0, the desktop.
    favorites->setData(QString(), PathRole);
    // Has to stay row 0: addFavorite() and removeFavorite() reach the favourites through item(0).
    quickAccessModel->appendRow(favorites);

    zipDrive = openSafetyLibrary(this);
    if (zipDrive) {
        const QString icon = QStringLiteral(":/icons/svg/filebrowser_safety_drive.svg");
        QStandardItem *archive = makeItem(QStringLiteral("Safety Library"), icon);
        archive->setData(int(ArchiveKind), DriveKindRole);
        archive->setData(QStringLiteral("safetyLibrary/"), FolderIdRole);
        // Wrapped as QPointer<QObject>, the exact type itemDrive() takes out of the variant. A
        // pointer to the derived drive class would not read back there, and the item would look as
        // if its drive were gone.
        archive->setData(QVariant::fromValue(QPointer<QObject>(zipDrive)), DriveRole);
        quickAccessModel->appendRow(archive);
        if (const std::shared_ptr<ZipDriveFile> entry = zipDrive->entry(QStringLiteral("safetyLibrary/")))
            addArchiveFolderItems(entry.get(), archive);
    }

    // The texts are marked for translation here and translated by tr() in the loop below. A new
    // entry needs both, or it would show in English whatever the language.
    const struct {
        const char *text;
        const char *icon;
        QStandardPaths::StandardLocation location;
    } standard[] = {
        {QT_TR_NOOP("Desktop"), ":/icons/svg/filebrowser_desktop.svg", QStandardPaths::DesktopLocation},
        {QT_TR_NOOP("Documents"), ":/icons/svg/filebrowser_documents.svg", QStandardPaths::DocumentsLocation},
        {QT_TR_NOOP("Downloads"), ":/icons/svg/filebrowser_downloads.svg", QStandardPaths::DownloadLocation},
        {QT_TR_NOOP("Pictures"), ":/icons/svg/filebrowser_pictures.svg", QStandardPaths::PicturesLocation},
        {QT_TR_NOOP("Videos"), ":/icons/svg/filebrowser_videos.svg", QStandardPaths::MoviesLocation},
    };
    for (const auto &entry : standard) {
        QStandardItem *item = makeItem(tr(entry.text), QString::fromLatin1(entry.icon));
        // Stores the location's number and not a path. The path is looked up at the tap, so a
        // folder that the user moves meanwhile is still found.
        item->setData(int(entry.location), LocationRole);
        quickAccessModel->appendRow(item);
    }

    for (const std::shared_ptr<CloudAccount> &account : cloudAccounts()) {
        if (!account || !account->showInContentBrowser())
            continue;
        const bool google = account->driveType() == GoogleDriveKind;
        QStandardItem *item = makeItem(account->driveName(), google ? QStringLiteral(":/icons/svg/filebrowser_google_drive.svg")
                                                                    : QStringLiteral(":/icons/svg/filebrowser_one_drive.svg"));
        item->setData(account->driveType(), DriveKindRole);
        // The id "root" marks the account's own item. openCloudFolder() logs in when it is tapped,
        // and quickAccessTapAndHold() offers to log out on such items alone.
        item->setData(QStringLiteral("root"), FolderIdRole);
        // A guarded pointer: the settings dialog may delete the account (and
        // its drive) while this browser is hidden.
        item->setData(QVariant::fromValue(QPointer<QObject>(account->drive())), DriveRole);
        quickAccessModel->appendRow(item);
    }

    // A favourite whose folder is missing now gets no item but stays in the list, so a browser
    // built after the folder is back shows it again.
    for (const QString &path : favoriteFolders()) {
        const QFileInfo info(path);
        if (!info.isDir())
            continue;
        QStandardItem *item = makeItem(QDir(path).dirName(), QStringLiteral(":/icons/svg/filebrowser_favorite.svg"));
        item->setData(info.absoluteFilePath(), PathRole);
        favorites->appendRow(item);
    }

    ui->quickAccessView->setIconSize(QSize(20, 20));
    ui->quickAccessView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->quickAccessView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->quickAccessView->setFrameStyle(0);
    ui->quickAccessView->setModel(quickAccessModel);
    ui->quickAccessView->setIndentation(10);
    ui->quickAccessView->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Gives null both for an item without a drive and for one whose drive has been deleted, so callers
// need one check for the two cases.
QObject *FileBrowser::itemDrive(const QModelIndex &index)
{
    return index.data(DriveRole).value<QPointer<QObject>>().data();
}

QString FileBrowser::folder() const
{
    return fileModel->rootPath();
}

void FileBrowser::setAddFilesButtonText(const QString &text)
{
    ui->addFilesBtn->setText(text);
}

void FileBrowser::setMode(int mode)
{
    // The range check also protects the table below, which is indexed by the mode and therefore
    // has to follow the enum's order, from AddFiles to SelectFolder.
    if (mode == m_mode || mode < AddFiles || mode > SelectFolder)
        return;
    static const char *const titles[] = {QT_TR_NOOP("Add Files"), QT_TR_NOOP("Save File"),  QT_TR_NOOP("Load File"),
                                         QT_TR_NOOP("Select Image"), QT_TR_NOOP("Save Image"), QT_TR_NOOP("Select Folder")};
    setWindowTitle(tr(titles[mode]));
    // A folder is chosen on the local disk and gets no extension, so the default extension is
    // switched off and the drive items go, together with their subfolders.
    if (mode == SelectFolder) {
        m_useDefaultExtension = false;
        // Runs from the last row up because removing a row shifts those below it. With two
        // accounts in rows 7 and 8, a loop going down the list would remove row 7, find the second
        // account moved there and step past it.
        for (int row = quickAccessModel->rowCount() - 1; row >= 0; --row) {
            if (quickAccessModel->item(row)->data(DriveKindRole).isValid())
                quickAccessModel->removeRow(row);
        }
    }
    m_mode = mode;
    if (mode == AddFiles) {
        ui->searchFrame->show();
        ui->addFilesBtn->show();
        ui->closeBtn->show();
        for (QWidget *widget : {static_cast<QWidget *>(ui->fileNameLbl), static_cast<QWidget *>(ui->fileNameBox),
                                static_cast<QWidget *>(ui->saveBtn), static_cast<QWidget *>(ui->loadBtn),
                                static_cast<QWidget *>(ui->cancelBtn)})
            widget->hide();
        ui->fileView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return;
    }
    ui->searchFrame->setVisible(mode == SelectImage);
    ui->addFilesBtn->hide();
    ui->closeBtn->hide();
    ui->fileNameLbl->show();
    ui->fileNameBox->show();
    ui->saveBtn->setVisible(mode == SaveFile || mode == SaveImage);
    ui->loadBtn->setVisible(mode == LoadFile || mode == SelectImage || mode == SelectFolder);
    ui->cancelBtn->show();
    ui->fileView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The dialog must outlive its closing in these modes, so that the chosen path can still be
    // read from it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // At most one case applies, in this order: folders for SelectFolder, name filters given
    // earlier, or the default extension as a single pattern. That extension is held with its dot,
    // so ".abc" becomes "*.abc". The root path is handed through each time, so the shown folder
    // stays the same.
    if (mode == SelectFolder)
        setFileFilters(QDir::AllDirs | QDir::NoDotAndDotDot, fileModel->nameFilters(), fileModel->rootPath());
    else if (!m_nameFilters.isEmpty())
        setFileFilters(fileModel->filter(), m_nameFilters, fileModel->rootPath());
    else if (m_useDefaultExtension)
        setFileFilters(fileModel->filter(), {QStringLiteral("*") + m_defaultExtension}, fileModel->rootPath());
    // Comes after the filters because setFileFilters() gives the view a new model and with it a
    // new selection model; a connection made earlier would be lost. When no filter applied, the
    // selection model is still the old one and UniqueConnection prevents a second connection from
    // an earlier mode change.
    connect(ui->fileView->selectionModel(), &QItemSelectionModel::currentChanged, this, &FileBrowser::fileChanged,
            Qt::UniqueConnection);
}

void FileBrowser::setFileFilters(QDir::Filters filter, const QStringList &nameFilters, const QString &root)
{
    // A file system model that gets new filters after it has listed folders
    // can drop the folders above its root (they do not pass a files-only
    // filter), and the view falls back to the top of the file system. So new
    // filters get a new model, filtered before it lists anything.
    ThumbnailProxyModel *old = fileModel;
    fileModel = new ThumbnailProxyModel;
    fileModel->setFilter(filter);
    fileModel->setNameFilters(nameFilters);
    // Files that do not match are left out of the list instead of being shown greyed out.
    fileModel->setNameFilterDisables(false);
    fileModel->setRootPath(root);
    connect(fileModel, &QAbstractItemModel::layoutChanged, this, &FileBrowser::filesLayoutChanged);
    // Should the model still drop a folder above the shown one (its listing
    // of a parent arriving late), the view is put back on its folder.
    connect(fileModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        const QString shown = fileModel->rootPath();
        if (!ui->fileView->rootIndex().isValid() && shown != QDir::rootPath() && QFileInfo(shown).isDir())
            ui->fileView->setRootIndex(fileModel->index(shown));
    });
    ui->fileView->setModel(fileModel);
    ui->fileView->setRootIndex(fileModel->index(root));
    // The new model brought a new selection model, so the watch has to be set up again, after
    // setModel().
    watchTapPlaced(ui->fileView);
    // Deleted last, when the view no longer uses it. Persistent indexes into the old model, such
    // as those in m_tapPlaced, turn invalid with it, so an entry tapped before the change no
    // longer counts as placed.
    delete old;
}

void FileBrowser::showFolder(const QString &path)
{
    // The shown folder is itself the choice offered in this mode, so load() takes it without the
    // user typing a name.
    if (m_mode == SelectFolder)
        ui->fileNameBox->setText(QDir::toNativeSeparators(path));
    // Setting the name filters again to their own value would refresh the
    // view but makes the model forget that the root's parent folders must
    // stay (its filter shows files only), and the view then falls back to
    // the top of the file system; a new root path re-filters by itself.
    fileModel->setRootPath(path);
    ui->fileView->setRootIndex(fileModel->index(path));
    startThumbnails(path);
}

void FileBrowser::folderChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (!current.isValid())
        return;
    const QString path = folderModel->filePath(current);
    // Recorded even before the storage is known to be ready. If the browser then goes back to the
    // previous folder, this method runs again for that one and the record is corrected.
    shared().lastFolder = path;
    if (FileBrowserShared::storageReady(path)) {
        showFolder(path);
        return;
    }
    // Without a ready folder to return to, the browser stays where it is and says nothing. This
    // also keeps two drives without media from sending the view back and forth between them.
    if (!previous.isValid() || !FileBrowserShared::storageReady(folderModel->filePath(previous)))
        return;
    auto *box = new MessageBox(nullptr);
    box->setWindowTitle(tr("No media."));
    box->setText(tr("No media detected in drive") + QLatin1Char(' ') + path);
    box->setButtonTexts(QString(), QString());
    box->show();
    // The folder model may list and insert rows during the delay, so a plain index could point at
    // another folder by then.
    const QPersistentModelIndex back(previous);
    QPointer<MessageBox> guardedBox(box);
    // With this as context the call is dropped if the browser is destroyed within the 750 ms. The
    // box is guarded separately, since it has no parent and may go on its own.
    QTimer::singleShot(750, this, [this, back, guardedBox] {
        if (back.isValid())
            ui->folderView->setCurrentIndex(back);
        if (guardedBox) {
            guardedBox->hide();
            guardedBox->deleteLater();
        }
    });
    // Should the browser go first, the box still goes.
    connect(this, &QObject::destroyed, box, &QObject::deleteLater);
}

void FileBrowser::startThumbnails(const QString &path)
{
    // The old worker is asked to stop but not waited for, so changing folders does not block the
    // window. Two workers can therefore run side by side for a moment.
    if (QThread *running = shared().thumbnailThread)
        running->requestInterruption();
    // Created without a parent, because destroying a running QThread ends the program and the
    // browser may go first. The chain below ends it: the worker's finished signal quits the event
    // loop, and the thread's own signal then deletes worker and thread.
    auto *thread = new QThread;
    auto *worker = new ThumbnailWorker(path, 120, 80);
    worker->moveToThread(thread);
    shared().thumbnailThread = thread;
    connect(thread, &QThread::started, worker, &ThumbnailWorker::generateThumbnails);
    connect(worker, &ThumbnailWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Tied to the application and not to the browser, so the shared pointer is cleared even after
    // the browser has gone. The ended thread is passed along because a newer one may already be
    // recorded, and that one has to stay.
    connect(thread, &QThread::finished, qApp,
            [thread] { FileBrowserShared::clearIfCurrent(FileBrowserShared::instance().thumbnailThread, thread); });
    // New thumbnails go into the map here and the view lays them out again.
    connect(worker, &ThumbnailWorker::thumbnailsAvailable, this, [this] {
        publishPendingThumbnails();
        emit fileModel->layoutChanged();
    });
    thread->start(QThread::InheritPriority);
}

void FileBrowser::openLocalFolder(const QString &path, QStandardItem *item)
{
    if (path.isEmpty())
        return;
    ui->tabWidget->setCurrentIndex(0);
    shared().lastFolder = path;
    showFolder(path);
    // Subfolders are read at the tap and added while the item has no children, which keeps the
    // first build of the tree quick. Once there are children they are kept, so folders created
    // later do not appear in the tree.
    if (item && !item->hasChildren()) {
        const QFileInfoList subfolders = QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The icon path is handed down with each child, so that its own subfolders can be given
        // the same icon when it is tapped in turn.
        const QString icon = item->data(Qt::WhatsThisRole).toString();
        for (const QFileInfo &info : subfolders) {
            QStandardItem *child = makeItem(info.fileName(), icon);
            child->setIcon(item->icon());
            child->setData(info.absoluteFilePath(), PathRole);
            item->appendRow(child);
        }
    }
}

void FileBrowser::quickAccessClicked(const QModelIndex &index)
{
    // A tap and hold opens a menu, and lifting the finger afterwards still counts as a click.
    // Ignoring it while the menu is there keeps a hold from also opening the item.
    if (menu || !index.isValid())
        return;
    QStandardItem *item = quickAccessModel->itemFromIndex(index);
    // The roles are tried in order: drive items first, then items with a path, such as favourites
    // and listed subfolders. What remains are the standard folders, which carry a location number
    // alone.
    if (index.data(DriveKindRole).isValid() && index.data(FolderIdRole).isValid()) {
        const int kind = index.data(DriveKindRole).toInt();
        QObject *drive = itemDrive(index);
        if (!drive)
            return; // the drive is gone (its account was removed)
        if (kind == GoogleDriveKind || kind == OneDriveKind)
            openCloudFolder(index);
        else if (kind == ArchiveKind)
            openArchiveFolder(qobject_cast<ZipDrive *>(drive), index.data(FolderIdRole).toString());
        return;
    }
    if (index.data(PathRole).isValid()) {
        openLocalFolder(index.data(PathRole).toString(), item);
        return;
    }
    const auto location = QStandardPaths::StandardLocation(index.data(LocationRole).toInt());
    // A location the system does not know gives an empty path, and openLocalFolder() then does
    // nothing.
    openLocalFolder(QStandardPaths::writableLocation(location), item);
}

// Opens a drive's folder in two ways. A subfolder is listed straight away with searchIn(), as its
// item exists only after a login. The account's own item goes through login() first; when access
// is granted the folder items are filled in and then the files of the top folder are listed.
void FileBrowser::openCloudFolder(const QModelIndex &index)
{
    auto *drive = qobject_cast<CloudDrive *>(itemDrive(index));
    if (!drive)
        return;
    bool expired = false;
    if (drive->inactivityExpired()) {
        logOut(drive);
        expired = true;
    }
    if (drive->loginInProgress() && drive->isLoggedIn())
        return; // a token refresh is under way
    const QString folderId = index.data(FolderIdRole).toString();
    if (folderId != QLatin1String("root") && !expired) {
        // A OneDrive folder lists its own folders once, on its first tap.
        auto *one = qobject_cast<OneDrive *>(drive);
        CloudFile *node = one ? one->folder(folderId) : nullptr;
        if (node && !node->isFolder) {
            // The answer comes back later, when the tree may have changed or the browser or drive
            // may be gone. The lambda therefore holds weak references and a persistent index and
            // checks all three before using them.
            const QPersistentModelIndex tapped(index);
            QPointer<OneDrive> guarded(one);
            one->listSubfolders(node, [self = QPointer<FileBrowser>(this), tapped, guarded, folderId] {
                if (!self || !guarded || !tapped.isValid())
                    return;
                // Found again by its id instead of keeping the earlier node pointer, which need
                // not be valid any more when the answer arrives.
                CloudFile *listed = guarded->folder(folderId);
                QStandardItem *item = self->quickAccessModel->itemFromIndex(tapped);
                if (!listed || !item || item->rowCount() == listed->children.size())
                    return;
                // Reached when the number of rows differs from the number of listed folders. With
                // equal counts the items are left alone, so whatever the user has expanded stays
                // open.
                item->removeRows(0, item->rowCount());
                self->addCloudFolderItems(listed, item, OneDriveKind);
            });
        }
        // Lists the files at once, without waiting for the subfolders requested above.
        searchIn(index.data(DriveKindRole).toInt(), drive, folderId);
        return;
    }
    const int kind = index.data(DriveKindRole).toInt();
    // The handles are shared because disconnectBoth is written before the connections exist; they
    // are filled in further down. Whichever outcome comes first removes both handlers, so a later
    // login does not run the ones of this tap again.
    auto granted = std::make_shared<QMetaObject::Connection>();
    auto denied = std::make_shared<QMetaObject::Connection>();
    auto disconnectBoth = [granted, denied] {
        QObject::disconnect(*granted);
        QObject::disconnect(*denied);
    };
    // Runs when the drive has delivered its folders, which may be long after the tap. The
    // account's item is searched for again by its drive, and the tree is rebuilt only if the
    // number of top folders differs.
    auto fillFolders = [self = QPointer<FileBrowser>(this), guarded = QPointer<CloudDrive>(drive), kind](CloudFile *root) {
        if (!self || !guarded || !root)
            return;
        QStandardItem *item = self->findDriveItem(guarded);
        if (!item)
            return; // the account item went meanwhile
        if (item->rowCount() != root->children.size()) {
            item->removeRows(0, item->rowCount());
            self->addCloudFolderItems(root, item, kind);
        }
        self->searchIn(kind, guarded, QStringLiteral("root"));
    };
    if (auto *google = qobject_cast<GoogleDrive *>(drive)) {
        *granted = connect(google, &GoogleDrive::accessGranted, this, [disconnectBoth, fillFolders](GoogleDrive *g) {
            disconnectBoth();
            g->listFolderTree(fillFolders);
        });
        *denied = connect(google, &GoogleDrive::accessDenied, this, [this, disconnectBoth](GoogleDrive *) {
            disconnectBoth();
            tellUser(tr("Access denied."), tr("Please authorize access to your Google Drive account if you wish to "
                                              "upload and download Google Drive files using Kelpa."));
        });
    } else if (auto *one = qobject_cast<OneDrive *>(drive)) {
        *granted = connect(one, &OneDrive::accessGranted, this, [disconnectBoth, fillFolders](OneDrive *o) {
            // Asks for the top folders alone; deeper ones are added when their parent is tapped.
            // The Google Drive branch asks for the whole folder tree at this point.
            disconnectBoth();
            o->listRootFolders(fillFolders);
        });
        *denied = connect(one, &OneDrive::accessDenied, this, [this, disconnectBoth](OneDrive *) {
            disconnectBoth();
            tellUser(tr("Access denied."), tr("Please authorize access to your OneDrive account if you wish to "
                                              "upload and download OneDrive files using Kelpa."));
        });
    } else {
        return;
    }
    // Comes last because the answer may be signalled during the call itself, and the handlers must
    // be connected by then.
    drive->login();
}

// Appends without clearing, so callers empty the item first. The drive's guard is copied from the
// parent item, which gives a whole branch the same drive at every depth. The folder must not be
// null, but null entries among its children are skipped.
void FileBrowser::addCloudFolderItems(const CloudFile *folder, QStandardItem *item, int kind)
{
    const QString icon = kind == GoogleDriveKind ? QStringLiteral(":/icons/svg/filebrowser_google_drive.svg")
                                                 : QStringLiteral(":/icons/svg/filebrowser_one_drive.svg");
    for (const std::shared_ptr<CloudFile> &sub : folder->children) {
        if (!sub)
            continue;
        QStandardItem *child = makeItem(sub->name, icon);
        child->setData(kind, DriveKindRole);
        child->setData(sub->id, FolderIdRole);
        child->setData(item->data(DriveRole), DriveRole);
        item->appendRow(child);
        addCloudFolderItems(sub.get(), child, kind);
    }
}

void FileBrowser::addArchiveFolderItems(const ZipDriveFile *entry, QStandardItem *item)
{
    const QString icon = QStringLiteral(":/icons/svg/filebrowser_safety_drive.svg");
    for (const std::shared_ptr<ZipDriveFile> &sub : entry->children) {
        if (!sub || !sub->isDir)
            continue;
        QStandardItem *child = makeItem(sub->name, icon);
        child->setData(int(ArchiveKind), DriveKindRole);
        // The entry's path inside the archive serves as its folder id, and openArchiveFolder()
        // gets it back as the folder to show.
        child->setData(sub->path, FolderIdRole);
        child->setData(item->data(DriveRole), DriveRole);
        item->appendRow(child);
        addArchiveFolderItems(sub.get(), child);
    }
}

QStandardItem *FileBrowser::findDriveItem(QObject *drive) const
{
    // A null drive has to be refused here: items whose drive was deleted also give null, so the
    // comparison below would match the first of them.
    if (!drive)
        return nullptr;
    // Looks at the top level alone. Subfolder items hold the same drive, but callers want the
    // account's own item.
    for (int row = 0; row < quickAccessModel->rowCount(); ++row) {
        QStandardItem *item = quickAccessModel->item(row);
        if (item->data(DriveKindRole).isValid() && itemDrive(item->index()) == drive)
            return item;
    }
    return nullptr;
}

// The running search is interrupted before the logout, since it may be listing this very drive.
// The tab goes by the account's drive name, which is its key in sections. The account's item stays
// in the tree without children, ready for the next login.
void FileBrowser::logOut(CloudDrive *drive)
{
    if (!drive)
        return;
    if (QThread *search = shared().searchThread)
        search->requestInterruption();
    if (CloudAccount *account = drive->account())
        removeSection(account->driveName());
    drive->logout();
    saveSettings();
    if (QStandardItem *item = findDriveItem(drive))
        item->removeRows(0, item->rowCount());
}

// Tells save() and load() whether a drive is the target. The answer rests on the current item of
// the quick access tree alone, whichever tab is in front.
QModelIndex FileBrowser::currentDriveIndex(int kind) const
{
    const QModelIndex index = ui->quickAccessView->currentIndex();
    if (index.isValid() && index.data(DriveKindRole).isValid() && index.data(DriveKindRole).toInt() == kind)
        return index;
    return QModelIndex();
}

void FileBrowser::folderClicked(const QModelIndex &)
{
    // Showing the folder is the work of folderChanged(), which does not run when the tapped folder
    // is already current. This brings the local tab back to the front in that case too.
    ui->tabWidget->setCurrentIndex(0);
}

void FileBrowser::fileChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_mode != AddFiles && current.isValid())
        ui->fileNameBox->setText(QDir::toNativeSeparators(fileModel->filePath(current)));
}

void FileBrowser::fileClicked(const QModelIndex &index)
{
    if (m_mode != AddFiles || !index.isValid())
        return;
    // The tap leaves the entry selected, so the add button would place it a second time if it were
    // not remembered here.
    rememberTapPlaced(ui->fileView, index);
    emit addFile(fileModel->filePath(index));
}

// Remembers the entry as a persistent index of column 0, which follows its row when others are
// inserted or sorted around it. An entry already remembered is not added twice.
void FileBrowser::rememberTapPlaced(const QAbstractItemView *view, const QModelIndex &index)
{
    // Only a tap that left its entry selected: the button takes selected
    // entries only, and a tap that deselected one is no choice of it.
    if (view->selectionModel() && view->selectionModel()->isSelected(index) && !tapPlaced(index))
        m_tapPlaced.append(QPersistentModelIndex(index.siblingAtColumn(0)));
}

bool FileBrowser::tapPlaced(const QModelIndex &index) const
{
    // By row: the file list selects whole rows of several columns.
    const QModelIndex entry = index.siblingAtColumn(0);
    for (const QPersistentModelIndex &placed : m_tapPlaced) {
        if (placed.isValid() && placed == entry)
            return true;
    }
    return false;
}

// The connection belongs to the view's present selection model, so this has to be called again
// after a view gets a new model.
void FileBrowser::watchTapPlaced(const QAbstractItemView *view)
{
    // An entry that leaves the selection may be chosen again later, by a
    // selection and the button.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &, const QItemSelection &deselected) {
                // Goes backwards because removing an entry shifts the later ones. Indexes whose
                // row or model has gone are cleared out on the same pass.
                for (int i = m_tapPlaced.size() - 1; i >= 0; --i) {
                    const QPersistentModelIndex &placed = m_tapPlaced.at(i);
                    if (!placed.isValid() || deselected.contains(placed))
                        m_tapPlaced.removeAt(i);
                }
            });
}

void FileBrowser::fileDoubleClicked(const QModelIndex &)
{
    // A double click within half a second of the last handled one is ignored, which keeps rapid
    // tapping from confirming twice. After one finished at 10000 ms, another at 10300 is dropped
    // and one at 10500 is taken.
    if (Clock::nowMs() - shared().lastDoubleClick < 500)
        return;
    if (m_mode == SaveFile || m_mode == SaveImage)
        save();
    else if (m_mode == LoadFile || m_mode == SelectImage)
        load();
    // Stamped after save() or load() has returned, so time spent in an overwrite question does not
    // use up the half second.
    shared().lastDoubleClick = Clock::nowMs();
}

void FileBrowser::filesLayoutChanged(const QList<QPersistentModelIndex> &, QAbstractItemModel::LayoutChangeHint)
{
    ui->fileView->updateGeometry();
}

void FileBrowser::gridView()
{
    ui->fileView->setViewMode(QListView::IconMode);
    // The cast holds because addProviderSection() puts FileSearchResults objects into sections.
    for (QWidget *widget : qAsConst(sections))
        static_cast<FileSearchResults *>(widget)->searchView()->setViewMode(QListView::IconMode);
}

void FileBrowser::listView()
{
    ui->fileView->setViewMode(QListView::ListMode);
    for (QWidget *widget : qAsConst(sections))
        static_cast<FileSearchResults *>(widget)->searchView()->setViewMode(QListView::ListMode);
}

// Favourites and the tap-and-hold menus

void FileBrowser::notify(const QString &text)
{
    QWidget *over = parentWidget() ? parentWidget() : this;
    auto *note = new Notification(text, over);
    note->showFor(2000);
}

void FileBrowser::addFavorite(const QString &path)
{
    // A reference to the shared list, so the append below changes the favourites themselves. The
    // tree item is added separately to match.
    QStringList &list = favoriteFolders();
    if (list.contains(path))
        return;
    list.append(path);
    const QDir dir(path);
    QStandardItem *item = makeItem(dir.dirName(), QStringLiteral(":/icons/svg/filebrowser_favorite.svg"));
    item->setData(dir.absolutePath(), PathRole);
    quickAccessModel->item(0)->appendRow(item);
    notify(dir.dirName() + QLatin1Char(' ') + tr("added to favorites."));
}

void FileBrowser::removeFavorite(const QString &path)
{
    QStringList &list = favoriteFolders();
    if (!list.contains(path))
        return;
    list.removeAll(path);
    const QDir dir(path);
    QStandardItem *favorites = quickAccessModel->item(0);
    for (int row = favorites->rowCount() - 1; row >= 0; --row) {
        // Items hold absolute paths while the list holds the path as it was given, so the
        // comparison is made on the absolute form.
        if (favorites->child(row)->data(PathRole).toString() == dir.absolutePath())
            favorites->removeRow(row);
    }
    notify(dir.dirName() + QLatin1Char(' ') + tr("removed from favorites."));
}

void FileBrowser::toggleFavorite()
{
    const QString path = fileModel->rootPath();
    if (favoriteFolders().contains(path))
        removeFavorite(path);
    else
        addFavorite(path);
}

// Chooses the wording and action from the favourites as they are when the menu is built. The path
// is captured by value, so the action does not depend on the tree still having that item.
QWidget *FileBrowser::favoriteMenuItem(const QString &path)
{
    if (favoriteFolders().contains(path))
        return new MenuItem(tr("Remove from favorites"), [this, path] { removeFavorite(path); }, nullptr);
    return new MenuItem(tr("Add to favorites"), [this, path] { addFavorite(path); }, nullptr);
}

void FileBrowser::showMenu(const QList<QWidget *> &items, QWidget *view, const QPoint &pos)
{
    // One menu at a time: a menu still open is deleted first, and deleting a null pointer does
    // nothing.
    delete menu.data();
    auto *opened = new Menu(items, this, true);
    menu = opened;
    connect(opened, &Menu::closed, this, [this, opened] {
        // A menu that closes late must not clear the pointer to the one that replaced it.
        if (menu == opened)
            menu = nullptr;
    });
    // The position is relative to the view, which has to lie inside this dialog for mapTo() to
    // work.
    opened->move(view->mapTo(this, pos));
    opened->show();
    opened->raise();
}

void FileBrowser::folderViewTapAndHold(const QPoint &pos)
{
    const QModelIndex index = ui->folderView->indexAt(pos);
    if (!index.isValid())
        return;
    showMenu({favoriteMenuItem(folderModel->filePath(index))}, ui->folderView->viewport(), pos);
}

void FileBrowser::quickAccessTapAndHold(const QPoint &pos)
{
    const QModelIndex index = ui->quickAccessView->indexAt(pos);
    if (!index.isValid())
        return;
    if (index.data(DriveKindRole).isValid()) {
        // Drive subfolders and the archive, whose id is "safetyLibrary/", get no menu. Among drive
        // items just the accounts have something to offer here, logging out.
        if (index.data(FolderIdRole).toString() != QLatin1String("root"))
            return;
        // Captured as a guard because the account may be deleted while the menu is open. The cast
        // then gives null and logOut() returns at once.
        QPointer<QObject> drive = index.data(DriveRole).value<QPointer<QObject>>();
        showMenu({new MenuItem(tr("Log out"), [this, drive] { logOut(qobject_cast<CloudDrive *>(drive.data())); }, nullptr)},
                 ui->quickAccessView->viewport(), pos);
        return;
    }
    const QString path = index.data(PathRole).toString();
    // The favourites heading and the standard folders have no path of their own, so a hold on them
    // does nothing.
    if (path.isEmpty())
        return;
    showMenu({favoriteMenuItem(path)}, ui->quickAccessView->viewport(), pos);
}

// Window handling

void FileBrowser::restoreWindow()
{
    // Inside an owner, being maximized is no window state but a geometry that fills the owner, and
    // it is undone from savedGeometry. As a window of its own the dialog uses the real window
    // state.
    if (!owner) {
        showNormal();
    } else {
        if (maximizedInOwner)
            setGeometry(savedGeometry);
        else
            showNormal();
        maximizedInOwner = false;
    }
}

void FileBrowser::toggleMaximized()
{
    if (isMaximized() || maximizedInOwner) {
        restoreWindow();
        return;
    }
    if (owner) {
        // Has to be saved before the next line overwrites it. The owner's rect() fits as the new
        // geometry because the dialog is placed in the owner's coordinates.
        savedGeometry = geometry();
        setGeometry(owner->rect());
        maximizedInOwner = true;
    } else {
        showMaximized();
    }
}

void FileBrowser::minimize()
{
    if (isMaximized() || maximizedInOwner)
        restoreWindow();
    if (owner) {
        // A child widget has no entry in the task bar to come back from, so it becomes a window of
        // its own first. The stay-on-top flag is dropped with that. Changing the parent hides the
        // widget, and showMinimized() makes it appear again.
        setParent(nullptr, windowFlags() & ~Qt::WindowStaysOnTopHint);
    }
    showMinimized();
}

// Input

bool FileBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // Tapping a field that already has the focus causes no focus change, so a keyboard the user
    // closed would not return. The release is treated as if the field had just been focused, and
    // the event still goes on to its widget.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->hasFocus() && !qobject_cast<QAbstractButton *>(widget))
            widgetFocused(nullptr, widget);
    }
    return Dialog::eventFilter(watched, event);
}

void FileBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Done on the first resize alone. The navigation area's sheet is extended, not replaced, so a
    // repeat would append the same rules again.
    if (!scrollBarsStyled) {
        scrollBarsStyled = true;
        const QString style = scrollbarsStyleSheet();
        ui->localContent->setStyleSheet(style);
        ui->navArea->setStyleSheet(ui->navArea->styleSheet() + style);
    }
}

void FileBrowser::pointerPressEvent(PointerEvent *event)
{
    // A press that reaches the dialog closes an open menu, whatever it lands on.
    if (menu) {
        delete menu.data();
        menu = nullptr;
    }
    if (event->contactPoints().isEmpty())
        return;
    QWidget *under = childAt(event->contactPoints().first()->pos().toPoint());
    // Walks from the deepest widget up to the dialog, so a press on a label inside a command
    // button still counts as a press on the button. Such a press is ignored here and not given to
    // Dialog.
    for (QWidget *widget = under; widget; widget = widget->parentWidget()) {
        if (WidgetRoles::isCommandButton(widget)) {
            event->ignore();
            return;
        }
        if (widget == this)
            break;
    }
    Dialog::pointerPressEvent(event);
}

bool FileBrowser::isResizable()
{
    return false;
}

int FileBrowser::secondaryPaneOffset()
{
    return ui->navArea->width();
}

bool FileBrowser::secondaryPaneOnRight()
{
    return true;
}

QColor FileBrowser::secondaryPaneColor()
{
    return QColor(QStringLiteral("#383838"));
}

int FileBrowser::keyboardPlacement(QWidget *widget)
{
    // The condition has to agree with the one in widgetFocused(), which decides which fields open
    // a keyboard.
    if (widget == ui->searchBox || (widget == ui->fileNameBox && (m_mode == SaveFile || m_mode == SaveImage)))
        return 0;
    return 3;
}

void FileBrowser::widgetFocused(QWidget *old, QWidget *current)
{
    if (isFocusFromSystemKeyboard(old) || (keyboard && keyboard->isVisible()))
        return;
    auto *field = qobject_cast<QLineEdit *>(current);
    // The name field asks for a keyboard while saving alone; in the loading modes the name is
    // filled in from the list.
    const bool wantsKeyboard =
        field && (field == ui->searchBox || (field == ui->fileNameBox && (m_mode == SaveFile || m_mode == SaveImage)));
    if (!wantsKeyboard) {
        if (useSystemKeyboard())
            hideKeyboard();
        return;
    }
    keyboardShown = true;
    if (useSystemKeyboard(this)) {
        Dialog::widgetFocused(old, field); // starts and places the system keyboard
        return;
    }
    if (keyboard || isSliding())
        return;
    keyboard = new VirtualKeyboard(this);
    keyboard->move(field->mapToGlobal(QPoint(0, field->height())));
    // The keyboard is the context, so the connection ends when it is deleted. With the dialog as
    // context each keyboard opened would add another connection, and one press of Return would be
    // handled several times.
    connect(field, &QLineEdit::returnPressed, keyboard, [this, field] { returnPressed(field); });
    connect(keyboard, &QDialog::rejected, this, [this] {
        if (keyboard) {
            // Deleted later and not at once, because the keyboard is the sender of the signal
            // being handled.
            keyboard->deleteLater();
            keyboard = nullptr;
        }
    });
    keyboard->show();
}

void FileBrowser::returnPressed(QWidget *field)
{
    if (field == ui->searchBox)
        startSearch();
    if (keyboard) {
        keyboard->hide();
        keyboard->deleteLater();
        keyboard = nullptr;
    }
    // Saving may open a modal question, so it is put off until this handler has returned and the
    // keyboard has had time to disappear.
    if (m_mode == SaveFile)
        QTimer::singleShot(100, this, &FileBrowser::save);
}

void FileBrowser::enterPressed() {}

void FileBrowser::closeClicked()
{
    cancel();
}

// Save, load, add and cancel

void FileBrowser::tellUser(const QString &title, const QString &text)
{
    MessageBox box(nullptr);
    box.setWindowTitle(title);
    box.setText(text);
    centerOnParent(&box, this);
    // Waits in an event loop of its own until the box is closed. Callers that refuse a name clear
    // m_selectedPath before coming here, so no refused path can be read meanwhile.
    box.exec();
}

// Turns the text of the name field into a full path in m_selectedPath. False means there is
// nothing to go on with: an empty name is reported when saving a file and closes the dialog as
// rejected in the other modes. Whether the path exists is left to the caller.
bool FileBrowser::resolveLocalName()
{
    const QString name = ui->fileNameBox->text();
    if (name.isEmpty()) {
        m_selectedPath.clear();
        if (m_mode == SaveFile)
            tellUser(tr("Enter name"), tr("Cannot save. Please enter a file name."));
        else
            reject();
        return false;
    }
    // Only an absolute name is a full path; any other joins the shown folder,
    // so "sub/x" is a file below it, never one in the working folder.
    const QString typed = QDir::fromNativeSeparators(name);
    QString path;
    if (QDir::isAbsolutePath(typed)) {
        path = QDir::cleanPath(typed);
    } else {
        QString root = fileModel->rootPath();
        // The root folder "/" already ends in a slash, other folders do not. With "/home/u" shown,
        // "sub/x" becomes "/home/u/sub/x" and "../y" becomes "/home/y".
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        path = QDir::cleanPath(root + typed);
    }
    if (m_useDefaultExtension) {
        // A dot counts only in the last part of the path. In "/a.b/name" the last dot is at 2 and
        // the last slash at 4, so the extension is added; "/a/name.txt" is left as it is.
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/')))
            path += m_defaultExtension;
    }
    m_selectedPath = path;
    return true;
}

// The counterpart of resolveLocalName() for drives. It leaves a bare name in m_selectedPath, and
// the caller adds the folder reference in front of it.
bool FileBrowser::resolveCloudName()
{
    const QString name = ui->fileNameBox->text();
    if (name.isEmpty()) {
        m_selectedPath.clear();
        if (m_mode == SaveFile)
            tellUser(tr("Enter name"), tr("Cannot save. Please enter a file name."));
        else
            reject();
        return false;
    }
    // A separator or colon would pick another item or make the reference
    // ambiguous; the drive stores the name as one item of the folder.
    if (!validCloudName(name)) {
        m_selectedPath.clear();
        tellUser(tr("Invalid name"), tr("A cloud file name cannot contain \"/\", \"\\\", \":\" or control characters."));
        return false;
    }
    m_selectedPath = name;
    // The name holds no folders here, so a dot anywhere in it counts as an extension.
    if (m_useDefaultExtension && !name.contains(QLatin1Char('.')))
        m_selectedPath += m_defaultExtension;
    return true;
}

void FileBrowser::saveToCloud(const QModelIndex &index, const QString &prefix)
{
    if (!resolveCloudName())
        return;
    auto *drive = qobject_cast<CloudDrive *>(itemDrive(index));
    if (!drive) {
        m_selectedPath.clear();
        return;
    }
    const QString folderId = index.data(FolderIdRole).toString();
    auto *google = qobject_cast<GoogleDrive *>(drive);
    auto *one = qobject_cast<OneDrive *>(drive);
    // Needs the bare name, so the question comes before the reference is put together below.
    if ((google && google->fileExists(m_selectedPath, folderId)) || (one && one->fileExists(m_selectedPath, folderId))) {
        OverwriteDialog ask(nullptr);
        centerOnParent(&ask, this);
        if (ask.exec() != QDialog::Accepted) {
            m_selectedPath.clear();
            return;
        }
    }
    // For folder id "F1" and the name "plan.abc" this gives the prefix followed by "F1::plan.abc".
    // The drive is handed out beside it in m_cloudDrive, which is set only once the choice is
    // final.
    m_selectedPath = prefix + folderId + QStringLiteral("::") + m_selectedPath;
    m_cloudDrive = drive;
    accept();
}

// Picks the target in a fixed order: a Google Drive item current in the quick access tree, then a
// OneDrive item, then the local disk. The file itself is not written here; accepting just confirms
// the path.
void FileBrowser::save()
{
    // Clears the drive of an earlier attempt, so that a local path is not paired with it.
    m_cloudDrive = nullptr;
    const QModelIndex google = currentDriveIndex(GoogleDriveKind);
    if (google.isValid() && !google.data(FolderIdRole).toString().isEmpty()) {
        saveToCloud(google, googleDrivePathPrefix);
        return;
    }
    const QModelIndex one = currentDriveIndex(OneDriveKind);
    if (one.isValid() && !one.data(FolderIdRole).toString().isEmpty()) {
        saveToCloud(one, oneDrivePathPrefix);
        return;
    }
    if (!resolveLocalName())
        return;
    // A refused name is no choice: while the browser stays open for another
    // one, selectedPath() is empty.
    const auto refuse = [this](const QString &text) {
        m_selectedPath.clear();
        tellUser(tr("Cannot save here."), text);
    };
    if (!roundTrips(m_selectedPath)) {
        refuse(tr("This file name cannot be used. Please enter a different name."));
        return;
    }
    const QFileInfo target(m_selectedPath);
    if (target.exists()) {
        OverwriteDialog ask(nullptr);
        centerOnParent(&ask, this);
        if (ask.exec() == QDialog::Accepted)
            accept();
        else
            m_selectedPath.clear();
        return;
    }
    // The folder is probed with a temporary file of its own, never the
    // target: nothing of that name is made or left behind.
    const QString folderPath = target.absolutePath();
    // The limit of the file system counts bytes, so the encoded name is measured: 200 letters "é"
    // take 400 bytes in UTF-8 and exceed a limit of 255. pathconf() gives -1 on failure or without
    // a limit, and 255 is used then.
    const long nameMax = ::pathconf(QFile::encodeName(folderPath).constData(), _PC_NAME_MAX);
    if (QFile::encodeName(target.fileName()).size() > (nameMax > 0 ? nameMax : 255)) {
        refuse(tr("The file name is too long. Please enter a shorter name."));
        return;
    }
    QTemporaryFile probe(folderPath + QStringLiteral("/.kelpa-write-test-XXXXXX"));
    // A typed subfolder that does not exist is refused here, as the browser creates no folders.
    // Opening the probe tests real write access.
    if (!QFileInfo(folderPath).isDir() || !probe.open()) {
        refuse(tr("You must have write permissions to the output folder.Please select a different location."));
        return;
    }
    probe.close();
    probe.remove();
    accept();
}

// Tries three sources in order: a drive that is current in the quick access tree, for LoadFile
// alone; the first selected result of the first search tab; and last the name field as a local
// path.
void FileBrowser::load()
{
    m_cloudDrive = nullptr;
    if (m_mode == LoadFile) {
        for (const auto &[kind, prefix] : {std::make_pair(int(GoogleDriveKind), googleDrivePathPrefix),
                                           std::make_pair(int(OneDriveKind), oneDrivePathPrefix)}) {
            const QModelIndex index = currentDriveIndex(kind);
            if (!index.isValid() || index.data(FolderIdRole).toString().isEmpty())
                continue;
            if (!resolveCloudName())
                return;
            auto *drive = qobject_cast<CloudDrive *>(itemDrive(index));
            if (!drive) {
                m_selectedPath.clear();
                return;
            }
            m_selectedPath = prefix + index.data(FolderIdRole).toString() + QStringLiteral("::") + m_selectedPath;
            m_cloudDrive = drive;
            accept();
            return;
        }
    }
    if (!sections.isEmpty()) {
        const QList<MediaDataPtr> chosen = static_cast<FileSearchResults *>(sections.first())->selectedItems();
        if (!chosen.isEmpty()) {
            // Fully encoded, so that spaces and other special characters survive while the URL
            // travels as a plain path string.
            m_selectedPath = chosen.first()->contentUrl().toString(QUrl::FullyEncoded);
            accept();
            return;
        }
    }
    if (!resolveLocalName())
        return;
    if (!roundTrips(m_selectedPath)) {
        m_selectedPath.clear();
        tellUser(tr("Cannot open this file."),
                 tr("The file name cannot be used: it is not valid in this system's file-name encoding."));
        return;
    }
    // True for folders too, which is how SelectFolder gets its result.
    if (QFileInfo::exists(m_selectedPath)) {
        accept();
        return;
    }
    // A missing file closes the dialog as rejected, with an empty path.
    m_selectedPath.clear();
    reject();
}

void FileBrowser::addSelectedFiles()
{
    // What a tap placed already is not placed again.
    QStringList paths;
    if (ui->tabWidget->currentIndex() == 0) {
        // A selected row yields one index for each of its columns, all with the same path, so
        // repeats are dropped. The paths are collected before anything is emitted because the
        // model may change while events are processed below.
        for (const QModelIndex &index : ui->fileView->selectionModel()->selectedIndexes()) {
            const QString path = fileModel->filePath(index);
            if (!paths.contains(path) && !tapPlaced(index))
                paths.append(path);
        }
    }
    ui->busyIndicator->show();
    busyMovie->start();
    QPointer<FileBrowser> self(this);
    for (const QString &path : paths) {
        emit addFile(path);
        QThread::msleep(1);
        // Keeps the busy animation moving between files. User input is held back, so the button
        // cannot be pressed again in the middle of the loop, but other events run and one of them
        // may delete the browser; the guard is checked before a member is touched again.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!self)
            return;
    }
    if (auto *current = qobject_cast<FileSearchResults *>(ui->tabWidget->currentWidget())) {
        if (sections.values().contains(current)) {
            auto *model = qobject_cast<SearchResultsModel *>(current->searchView()->model());
            QList<MediaDataPtr> placed;
            // Turns the rows placed by a tap into their items, since selectedItems() returns items
            // and not rows.
            for (const QModelIndex &index : current->searchView()->selectionModel()->selectedIndexes()) {
                if (model && tapPlaced(index))
                    placed.append(model->item(index));
            }
            for (const MediaDataPtr &item : current->selectedItems()) {
                if (!placed.contains(item))
                    emit addOnlineMedia(item);
            }
        }
    }
    busyMovie->stop();
    ui->busyIndicator->hide();
}

void FileBrowser::cancel()
{
    // While adding files the window is only hidden, so its tabs and folder are still there when it
    // is shown again. The other modes end as rejected with no path.
    if (m_mode == AddFiles) {
        if (keyboard)
            keyboard->hide();
        hide();
        return;
    }
    m_selectedPath.clear();
    reject();
}

// Online search, cloud folder listings and archive folders

void FileBrowser::removeSection(const QString &providerId)
{
    // Taken out of the map first, so that a late result for this provider finds no tab in
    // mediaFound().
    QWidget *old = sections.take(providerId);
    if (!old)
        return;
    // removeTab() takes the page off the tab bar but does not delete it, so that is done
    // separately.
    const int tab = ui->tabWidget->indexOf(old);
    if (tab >= 0)
        ui->tabWidget->removeTab(tab);
    old->deleteLater();
}

void FileBrowser::clearProviderSections()
{
    for (QWidget *old : qAsConst(sections)) {
        const int tab = ui->tabWidget->indexOf(old);
        if (tab >= 0)
            ui->tabWidget->removeTab(tab);
        delete old;
    }
    sections.clear();
    // Both kinds of worker are stopped because both fill these tabs. Results already queued are
    // dropped by mediaFound() until a tab with their provider id is added again.
    for (QThread *thread : {shared().searchThread, shared().archiveThread}) {
        if (thread)
            thread->requestInterruption();
    }
}

void FileBrowser::startSearch()
{
    searchIn(0, nullptr, QStringLiteral("root"));
}

void FileBrowser::searchIn(int kind, CloudDrive *drive, const QString &folderId)
{
    // An online search without text does nothing and leaves the old results standing. A drive
    // folder needs no text, as its query is made from the mode.
    if (kind == 0 && ui->searchBox->text().isEmpty())
        return;
    clearProviderSections();
    ui->busyIndicator->show();
    busyMovie->start();
    startSearchWorker(true, searchProviders()->bingImageType, kind, drive, folderId);
}

// With addSections the worker announces its providers and tabs are created for them. Without it
// the results go into a tab that is already there, and the images-only set of providers is used.
void FileBrowser::startSearchWorker(bool addSections, const QString &imageType, int kind, CloudDrive *drive,
                                    const QString &folderId)
{
    const SearchProviders *switches = (addSections && m_mode != SelectImage && m_mode != SaveImage)
                                          ? searchProviders()
                                          : &SearchProviders::imagesOnly();
    QString query = ui->searchBox->text();
    // For a drive the text of the search box is replaced by a filter that fits the mode: media and
    // documents for adding, lesson files for saving and loading, and images otherwise.
    if (kind == GoogleDriveKind) {
        if (m_mode == AddFiles)
            query = QStringLiteral("mimeType contains 'image/' or mimeType contains 'video/' or mimeType = "
                                   "'application/pdf' or ")
                    + QStringLiteral("mimeType = '%1' or ").arg(docxMimeType)
                    + QStringLiteral("mimeType = '%1' or ").arg(pptxMimeType)
                    + QStringLiteral("mimeType = '%1'").arg(xlsxMimeType);
        else if (m_mode == SaveFile || m_mode == LoadFile)
            query = QStringLiteral("mimeType = '%1'").arg(lessonMimeType);
        else
            query = QStringLiteral("mimeType contains 'image/'");
    } else if (kind == OneDriveKind) {
        query = m_mode == AddFiles ? QStringLiteral("content")
                : (m_mode == SaveFile || m_mode == LoadFile) ? QStringLiteral("kelpa")
                                                             : QStringLiteral("images");
    }
    auto *thread = new QThread;
    shared().searchThread = thread;
    auto *worker = new OnlineSearchWorker(query, searchFilter(), 120, 80, switches, imageType, folderId);
    worker->moveToThread(thread);
    if (addSections)
        connect(worker, &OnlineSearchWorker::provider, this, &FileBrowser::addProviderSection);
    // The worker lives in its own thread, so a new filter is queued there and taken up when its
    // event loop is free. applyProviderFilter() emits this signal while a search thread is
    // recorded.
    connect(this, &FileBrowser::redoSearch, worker, &OnlineSearchWorker::applyFilter);
    connect(worker, &OnlineSearchWorker::resultReady, this, &FileBrowser::mediaFound);
    if (kind == 0) {
        connect(thread, &QThread::started, worker, &OnlineSearchWorker::search);
    } else {
        // The guard is taken here, on the drive's thread; the worker hands it
        // on and never reads the drive's pointer.
        const QPointer<CloudDrive> guarded(drive);
        connect(thread, &QThread::started, worker, [worker, guarded] { worker->searchCloudDrive(guarded); });
    }
    connect(worker, &OnlineSearchWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this] {
        ui->busyIndicator->hide();
        busyMovie->stop();
    });
    connect(thread, &QThread::finished, qApp,
            [thread] { FileBrowserShared::clearIfCurrent(FileBrowserShared::instance().searchThread, thread); });
    thread->start(QThread::InheritPriority);
}

void FileBrowser::addProviderSection(const QString &providerId, bool imageFilter)
{
    auto *results = new FileSearchResults(providerId, this);
    if (imageFilter)
        results->addImageFilters();
    initFileView(results->searchView());
    if (m_mode == SelectImage || m_mode == SaveImage)
        results->searchView()->setSelectionMode(QAbstractItemView::SingleSelection);
    // A provider announced again replaces its old tab, so there is one tab for each id.
    removeSection(providerId);
    sections.insert(providerId, results);
    ui->tabWidget->addTab(results, providerId);
    // Moves to the results only from the local tab; a user already looking at a results tab is not
    // pulled away when another provider reports.
    if (ui->tabWidget->currentIndex() == 0)
        ui->tabWidget->setCurrentIndex(1);
    connect(results->searchView(), &QAbstractItemView::clicked, this, &FileBrowser::onlineFileClicked);
    watchTapPlaced(results->searchView());
    connect(results, &FileSearchResults::filterSelected, this, &FileBrowser::applyProviderFilter);
    // The new widgets did not exist when the dialog was set up, so their events would otherwise
    // not reach eventFilter().
    installChildEventFilters(this, results);
}

void FileBrowser::mediaFound(const QString &providerId, MediaDataPtr mediaData)
{
    // value() gives null for a provider whose tab has been removed, and the result is dropped.
    if (auto *results = static_cast<FileSearchResults *>(sections.value(providerId)))
        results->addItem(std::move(mediaData));
}

void FileBrowser::applyProviderFilter(const QString &providerId, const QString &filter)
{
    if (auto *results = static_cast<FileSearchResults *>(sections.value(providerId)))
        results->clear();
    // A search still recorded can apply the filter itself. Otherwise a new worker is started
    // without new tabs, since the one just cleared is to be filled again.
    if (shared().searchThread)
        emit redoSearch(providerId, filter);
    else
        startSearchWorker(false, filter, 0, nullptr, QStringLiteral("root"));
}

void FileBrowser::onlineFileClicked(const QModelIndex &index)
{
    auto *model = qobject_cast<const SearchResultsModel *>(index.model());
    if (!model)
        return;
    // These modes work with a name, so the tap fills the name field and emits nothing. For a
    // drive, resolveCloudName() later reads it from there.
    if (m_mode == SaveFile || m_mode == LoadFile || m_mode == SaveImage) {
        ui->fileNameBox->setText(index.data(Qt::DisplayRole).toString());
    } else if (MediaDataPtr item = model->item(index)) {
        if (m_mode == AddFiles) {
            // The index knows its model but not its view, so the view is found by comparing
            // models; rememberTapPlaced() needs it to see whether the entry is still selected.
            for (QWidget *section : qAsConst(sections)) {
                const QAbstractItemView *view = static_cast<FileSearchResults *>(section)->searchView();
                if (view->model() == model)
                    rememberTapPlaced(view, index);
            }
        }
        emit addOnlineMedia(item);
    }
}

void FileBrowser::onlineOptions()
{
    SearchOptions options(searchProviders(), nullptr);
    options.setWindowTitle(tr("Search Providers"));
    centerOnParent(&options, this);
    options.exec();
}

void FileBrowser::openArchiveFolder(ZipDrive *drive, const QString &folderPath)
{
    if (!drive)
        return;
    clearProviderSections();
    QString path = folderPath;
    // Folders in the archive are addressed with a trailing slash, as in "safetyLibrary/", so "a/b"
    // is looked up as "a/b/".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const SafetyLibraryAccess access = safetyLibraryAccess();
    auto *thread = new QThread;
    shared().archiveThread = thread;
    // The folder's entries are read from the drive here, on the calling thread, before the worker
    // starts.
    auto *worker = new ZipThumbnailWorker(drive, access.archivePath, access.password.constData(), drive->children(path));
    worker->moveToThread(thread);
    // Results arrive queued, one event each; nothing here spins the event loop.
    connect(worker, &ZipThumbnailWorker::provider, this, &FileBrowser::addProviderSection);
    connect(worker, &ZipThumbnailWorker::resultReady, this, &FileBrowser::mediaFound);
    connect(thread, &QThread::started, worker, &ZipThumbnailWorker::getThumbnails);
    connect(worker, &ZipThumbnailWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, qApp,
            [thread] { FileBrowserShared::clearIfCurrent(FileBrowserShared::instance().archiveThread, thread); });
    thread->start(QThread::InheritPriority);
}
