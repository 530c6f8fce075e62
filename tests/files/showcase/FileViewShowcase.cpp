// The navigation trees and the file view of the file browser over a folder of
// lessons and photos, for looking at under a real X server (run by
// fileview_run.sh): the quick-access tree (with the safety library when an
// archive is given), the folder tree on "/", and the file view filling with
// thumbnails; with an archive, a second view shows the items of its first
// folder as the archive worker delivers them.
//   file_view_showcase <folder> [<archive> <password>]
//   file_view_showcase --lessons <folder> <count>   (writes lessons to show)

#include "app/MetaTypeRegistry.h"
#include "document/Document.h"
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
#include <QPainter>
#include <QListView>
#include <QStandardItemModel>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Both navigation trees share these rules, and makeTree adds the background on top. Branch images
// are off, so no expand arrows are drawn, and a hovered or selected item looks the same as one at
// rest.
const QString navSheet = QStringLiteral(
    "QTreeView { font-size: 12pt; outline: 0; }"
    "QTreeView::item { color: white; font-family: \"Lato Light\"; font-size: 18px; height: 45px; }"
    "QTreeView::item:hover, QTreeView::item:selected { background: transparent; color: white; }"
    "QTreeView::branch:selected, QTreeView::branch:hover { background: transparent; }"
    "QTreeView::branch { image: none; border-image: none; }");

// The parent widget owns the tree. The caller still has to give it a model and put it into a
// layout.
FolderView *makeTree(QWidget *parent)
{
    auto *tree = new FolderView(parent);
    tree->setHeaderHidden(true);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setIconSize(QSize(20, 20));
    // setStyleSheet replaces what was set before, so the shared rules and the background have to
    // go in as one string.
    tree->setStyleSheet(navSheet + QStringLiteral("QTreeView { background: transparent; }"));
    return tree;
}

// Stores the icon as a resource path under Qt::WhatsThisRole, not as a decoration, so
// "filebrowser_folder.svg" becomes ":/icons/svg/filebrowser_folder.svg" and the view has to read
// that role to draw it. The item has no owner until it is appended to a parent or a model.
QStandardItem *quickItem(const QString &text, const QString &icon)
{
    auto *item = new QStandardItem(text);
    item->setData(QString(QStringLiteral(":/icons/svg/") + icon), Qt::WhatsThisRole);
    return item;
}

// Walks the archive depth first and adds one item per folder, skipping files. The recursion ends
// at folders without subfolders. The caller passes the starting path, which gets no item of its
// own.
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

// Lessons written by the lesson package writer, each with its own preview.
int writeLessons(const QString &folder, int count)
{
    for (int i = 1; i <= count; ++i) {
        QPixmap preview(320, 240);
        // Steps the hue by 47 degrees so that neighbouring lessons differ clearly: lesson 1 gets
        // 47, lesson 8 gets 376 % 360 = 16. The remainder keeps the hue within the 0 to 359 that
        // fromHsv accepts.
        preview.fill(QColor::fromHsv((i * 47) % 360, 40, 255));
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromHsv((i * 47) % 360, 200, 160), 8));
        // The ellipse moves right and the end of the line rises with the number, so previews
        // differ in shape as well as in colour.
        painter.drawEllipse(QRect(40 + i * 5, 40, 160, 120));
        painter.drawLine(20, 200, 300, 180 - i * 6);
        QFont font = painter.font();
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, 320, 240), Qt::AlignRight | Qt::AlignBottom, QString::number(i));
        // The painter has to let go of the pixmap before save reads it.
        painter.end();
        Document document;
        // Numbers are padded to two digits, so the files sort in order: "Lesson 02.klp" comes
        // before "Lesson 10.klp". The first failed save ends the run, and its 1 becomes the exit
        // code.
        if (!document.save(QStringLiteral("%1/Lesson %2.klp").arg(folder).arg(i, 2, 10, QLatin1Char('0')), preview))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Done before any connection is made: the archive worker sends a MediaDataPtr across threads,
    // and Qt can queue only argument types that its meta-type system knows.
    registerSharedPointerTypes();
    initIcons();
    const QStringList args = app.arguments();
    // This mode ends before any window is made. A count that is not a number reads as 0, which
    // writes no lessons and still exits with 0.
    if (args.size() == 4 && args.at(1) == QLatin1String("--lessons"))
        return writeLessons(args.at(2), args.at(3).toInt());
    if (args.size() < 2)
        qFatal("usage: file_view_showcase <folder> [<archive> <password>]");
    const QString folder = args.at(1);
    // An archive named without a password makes three arguments in all and is ignored.
    if (args.size() >= 4) {
        const QString archive = args.at(2);
        const QByteArray password = args.at(3).toUtf8();
        // The lambda holds copies of the path and the password, so it outlives this block. It has
        // to be set before openSafetyLibrary is called below.
        setSafetyLibraryAccessSource([archive, password] { return SafetyLibraryAccess{true, archive, password}; });
    }

    QWidget window;
    window.setObjectName(QStringLiteral("showcase"));
    // The selector names this one object, so the grey background is not inherited as a rule by the
    // child widgets.
    window.setStyleSheet(QStringLiteral("#showcase { background: #383838; }"));
    auto *layout = new QHBoxLayout(&window);
    auto *nav = new QWidget(&window);
    nav->setFixedWidth(300);
    auto *navLayout = new QVBoxLayout(nav);
    navLayout->setContentsMargins(0, 16, 0, 0);
    navLayout->setSpacing(0);

    FolderView *quickAccess = makeTree(nav);
    // setModel does not take ownership, so the model gets the view as its parent and goes away
    // with it.
    auto *quickModel = new QStandardItemModel(quickAccess);
    quickModel->appendRow(quickItem(QStringLiteral("Documents"), QStringLiteral("filebrowser_documents.svg")));
    quickModel->appendRow(quickItem(QStringLiteral("Pictures"), QStringLiteral("filebrowser_pictures.svg")));
    quickModel->appendRow(quickItem(QStringLiteral("Favourites"), QStringLiteral("filebrowser_favorite.svg")));
    // Null when no library could be opened. The library branch of the tree, the second view and
    // the archive worker all depend on this pointer.
    ZipDrive *drive = openSafetyLibrary(&window);
    if (drive) {
        auto *library = quickItem(QStringLiteral("Safety Library"), QStringLiteral("filebrowser_safety_drive.svg"));
        addArchiveFolders(library, drive, QStringLiteral("/"));
        quickModel->appendRow(library);
    }
    quickAccess->setModel(quickModel);
    // Expands what the model holds at this moment, so it has to follow both the filling and
    // setModel.
    quickAccess->expandAll();
    navLayout->addWidget(quickAccess, 1);

    FolderView *folders = makeTree(nav);
    auto *folderModel = new ReplaceIconsModel(folders);
    folderModel->setRootPath(QStringLiteral("/"));
    folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders->setModel(folderModel);
    // Column 0, the name, stays visible. The columns come from the model, so they can be hidden
    // only once it is set.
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
    // setModel resets the root of a view, so the root index is set after it. Without a root index
    // the view would list the top level of the model instead of the folder.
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
    // Made without a parent, because moveToThread refuses an object that has one.
    auto *worker = new ThumbnailWorker(folder, 120, 80);
    worker->moveToThread(thread);
    // With fileModel as the context object the lambda runs in the GUI thread, where pixmaps may be
    // used. The pending thumbnails are published first, so that the view finds them when
    // layoutChanged makes it lay out again.
    QObject::connect(worker, &ThumbnailWorker::thumbnailsAvailable, fileModel, [fileModel] {
        publishPendingThumbnails();
        emit fileModel->layoutChanged();
    });
    QObject::connect(thread, &QThread::started, worker, &ThumbnailWorker::generateThumbnails);
    QObject::connect(worker, &ThumbnailWorker::finished, thread, &QThread::quit);
    // Once the thread has finished, both the worker and the thread object delete themselves, so
    // nothing here keeps or frees them.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();

    if (drive) {
        // The folder of the archive that holds the most files.
        QList<std::shared_ptr<ZipDriveFile>> entries;
        // A queue of folders still to visit, which makes the walk breadth first from the root.
        QList<QString> pending{QStringLiteral("/")};
        int mostFiles = 0;
        while (!pending.isEmpty()) {
            const QList<std::shared_ptr<ZipDriveFile>> children = drive->children(pending.takeFirst());
            int files = 0;
            for (const auto &child : children) {
                if (child->isDir)
                    pending << child->path;
                else
                    ++files;
            }
            // The strict comparison keeps the first folder on a tie: with 2 files in the root and
            // 5 in each of two subfolders, the subfolder visited first wins. The list is taken
            // whole, so its subfolder entries go along. An archive without files leaves it empty.
            if (files > mostFiles) {
                mostFiles = files;
                entries = children;
            }
        }
        const SafetyLibraryAccess access = safetyLibraryAccess();
        auto *zipThread = new QThread;
        auto *zipWorker = new ZipThumbnailWorker(drive, access.archivePath, access.password.constData(), entries);
        zipWorker->moveToThread(zipThread);
        // The model as context brings each result into the GUI thread, where a row is appended in
        // the order of delivery.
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
