// The navigation trees and the file view of the file browser over a folder of
// lessons and photos, for looking at under a real X server (run by
// fileview_run.sh): the quick-access tree (with the safety library when an
// archive is given), the folder tree on "/", and the file view filling with
// thumbnails; with an archive, a second view shows the items of its first
// folder as the archive worker delivers them.
//   file_view_showcase <folder> [<archive> <password>]

#include "app/MetaTypeRegistry.h"
#include "files/FolderView.h"
#include "files/ReplaceIconsModel.h"
#include "files/SafetyLibrary.h"
#include "files/ThumbnailMap.h"
#include "files/ThumbnailProxyModel.h"
#include "files/ThumbnailWorker.h"
#include "files/ZipDrive.h"
#include "files/ZipDriveFile.h"
#include "files/ZipThumbnailWorker.h"
#include "ui/Dialog.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString navSheet = QStringLiteral(
    "QTreeView { font-size: 12pt; outline: 0; }"
    "QTreeView::item { color: white; font-family: \"Lato Light\"; font-size: 18px; height: 45px; }"
    "QTreeView::item:hover, QTreeView::item:selected { background: none; color: white; }"
    "QTreeView::branch { image: none; border-image: none; }");

FolderView *makeTree(QWidget *parent)
{
    auto *tree = new FolderView(parent);
    tree->setHeaderHidden(true);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setStyleSheet(navSheet);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return tree;
}

QStandardItem *quickItem(const QString &text, const QString &icon)
{
    auto *item = new QStandardItem(text);
    item->setData(QString(QStringLiteral(":/icons/svg/") + icon), Qt::WhatsThisRole);
    return item;
}

void addArchiveFolders(QStandardItem *parent, ZipDrive *drive, const QString &path)
{
    for (const auto &child : drive->children(path)) {
        if (!child->isDir)
            continue;
        auto *item = quickItem(child->name, QStringLiteral("filebrowser_folder.svg"));
        parent->appendRow(item);
        addArchiveFolders(item, drive, child->path);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerSharedPointerTypes();
    initIcons();
    const QStringList args = app.arguments();
    if (args.size() < 2)
        qFatal("usage: file_view_showcase <folder> [<archive> <password>]");
    const QString folder = args.at(1);
    if (args.size() >= 4) {
        const QString archive = args.at(2);
        const QByteArray password = args.at(3).toUtf8();
        setSafetyLibraryAccessSource([archive, password] { return SafetyLibraryAccess{true, archive, password}; });
    }

    QWidget window;
    window.setObjectName(QStringLiteral("showcase"));
    window.setStyleSheet(QStringLiteral("#showcase { background: #383838; }"));
    auto *layout = new QHBoxLayout(&window);
    auto *nav = new QWidget(&window);
    nav->setFixedWidth(300);
    auto *navLayout = new QVBoxLayout(nav);
    navLayout->setContentsMargins(0, 16, 0, 0);
    navLayout->setSpacing(0);

    FolderView *quickAccess = makeTree(nav);
    auto *quickModel = new QStandardItemModel(quickAccess);
    quickModel->appendRow(quickItem(QStringLiteral("Documents"), QStringLiteral("filebrowser_documents.svg")));
    quickModel->appendRow(quickItem(QStringLiteral("Pictures"), QStringLiteral("filebrowser_pictures.svg")));
    quickModel->appendRow(quickItem(QStringLiteral("Favourites"), QStringLiteral("filebrowser_favorite.svg")));
    ZipDrive *drive = openSafetyLibrary(&window);
    if (drive) {
        auto *library = quickItem(QStringLiteral("Safety Library"), QStringLiteral("filebrowser_safety_drive.svg"));
        addArchiveFolders(library, drive, QStringLiteral("/"));
        quickModel->appendRow(library);
    }
    quickAccess->setModel(quickModel);
    quickAccess->expandAll();
    navLayout->addWidget(quickAccess, 1);

    FolderView *folders = makeTree(nav);
    auto *folderModel = new ReplaceIconsModel(folders);
    folderModel->setRootPath(QStringLiteral("/"));
    folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders->setModel(folderModel);
    for (int column = 1; column < folderModel->columnCount(); ++column)
        folders->hideColumn(column);
    navLayout->addWidget(folders, 1);
    layout->addWidget(nav);

    auto *right = new QVBoxLayout;
    auto *fileView = new QListView(&window);
    Dialog::initFileView(fileView);
    fileView->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; padding-top: 20px; }"
                                           "QListView::item { color: white; }"));
    auto *fileModel = new ThumbnailProxyModel(fileView);
    fileView->setModel(fileModel);
    fileView->setRootIndex(fileModel->setRootPath(folder));
    right->addWidget(fileView, 2);

    QListView *archiveView = nullptr;
    QStandardItemModel *archiveModel = nullptr;
    if (drive) {
        auto *title = new QLabel(QStringLiteral("Safety Library"), &window);
        title->setStyleSheet(QStringLiteral("color: white; font-size: 14pt;"));
        right->addWidget(title);
        archiveView = new QListView(&window);
        Dialog::initFileView(archiveView);
        archiveView->setStyleSheet(fileView->styleSheet());
        archiveModel = new QStandardItemModel(archiveView);
        archiveView->setModel(archiveModel);
        right->addWidget(archiveView, 1);
    }
    layout->addLayout(right, 1);
    window.resize(1400, 860);
    window.show();

    // The thumbnail run, wired as the file browser wires it.
    auto *thread = new QThread;
    auto *worker = new ThumbnailWorker(folder, 120, 80);
    worker->moveToThread(thread);
    QObject::connect(worker, &ThumbnailWorker::thumbnailsAvailable, fileModel, [fileModel] {
        publishPendingThumbnails();
        emit fileModel->layoutChanged();
    });
    QObject::connect(thread, &QThread::started, worker, &ThumbnailWorker::generateThumbnails);
    QObject::connect(worker, &ThumbnailWorker::finished, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();

    if (drive) {
        // The first folder of the archive that holds files.
        QList<std::shared_ptr<ZipDriveFile>> entries;
        QList<QString> pending{QStringLiteral("/")};
        while (!pending.isEmpty() && entries.isEmpty()) {
            const QString path = pending.takeFirst();
            for (const auto &child : drive->children(path)) {
                if (child->isDir)
                    pending << child->path;
                else
                    entries << child;
            }
            if (!entries.isEmpty())
                break;
        }
        const SafetyLibraryAccess access = safetyLibraryAccess();
        auto *zipThread = new QThread;
        auto *zipWorker = new ZipThumbnailWorker(drive, access.archivePath, access.password.constData(), entries);
        zipWorker->moveToThread(zipThread);
        QObject::connect(zipWorker, &ZipThumbnailWorker::resultReady, archiveModel,
                         [archiveModel](const QString &, MediaDataPtr item) {
                             auto *row = new QStandardItem(item->icon(), item->title());
                             archiveModel->appendRow(row);
                         });
        QObject::connect(zipThread, &QThread::started, zipWorker, &ZipThumbnailWorker::getThumbnails);
        QObject::connect(zipWorker, &ZipThumbnailWorker::finished, zipThread, &QThread::quit);
        QObject::connect(zipThread, &QThread::finished, zipWorker, &QObject::deleteLater);
        QObject::connect(zipThread, &QThread::finished, zipThread, &QObject::deleteLater);
        zipThread->start();
    }
    return app.exec();
}
