// The lesson window's tool windows (RSS reader, medical equipment, podcasts,
// bookmarks) and its collaboration commands, with the one road by which
// files sent from phones reach a lesson.

#include "mainwindow/MainWindow.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "collaboration/MobileCollabConnectScreen.h"
#include "collaboration/MobileCollabControlPanel.h"
#include "collaboration/MobileCollaboration.h"
#include "medical/EquipmentConfig.h"
#include "mainwindow/LessonDialogServices.h"
#include "medical/EquipmentDialog.h"
#include "online/Bookmark.h"
#include "online/BookmarkBrowser.h"
#include "online/BookmarksModel.h"
#include "online/OnlineConfig.h"
#include "online/PodcastBrowser.h"
#include "online/PodcastsModel.h"
#include "online/RssReader.h"
#include "ui/Notification.h"

namespace {

MainWindow::PanelRunner &panelRunner()
{
    static MainWindow::PanelRunner runner;
    return runner;
}

// Every service the program starts gets exactly one connection for the files
// phones send: they go to the current lesson window only (in split screen the
// active one), once. The receiver lives on the GUI thread, so the automatic
// connection queues the report from the web-server thread.
QObject *fileRouter()
{
    static QObject *router = new QObject;
    return router;
}

void routeFilesOf(MobileCollaboration *service)
{
    QObject::connect(service, &MobileCollaboration::fileReceived, fileRouter(), [](const QString &path) {
        if (MainWindow *window = MainWindow::current)
            window->addFileToWorkspace(path);
    });
}

[[maybe_unused]] const bool fileRoutingInstalled = [] {
    MobileCollaboration::setStartListener(routeFilesOf);
    return true;
}();

void startCollaboration()
{
    if (!MobileCollaboration::instance())
        MobileCollaboration::startService();
}

} // namespace

RssReader *MainWindow::openRssReader() const
{
    return m_rssReader;
}

EquipmentDialog *MainWindow::openEquipmentDialog() const
{
    return m_equipmentDialog;
}

PodcastBrowser *MainWindow::openPodcastBrowser() const
{
    return m_podcastBrowser;
}

BookmarkBrowser *MainWindow::openBookmarkBrowser() const
{
    return m_bookmarkBrowser;
}

void MainWindow::setPanelRunner(PanelRunner runner)
{
    panelRunner() = std::move(runner);
}

void MainWindow::showRss()
{
    if (RssReader *open = m_rssReader) {
        m_rssReader = nullptr;
        open->close();
        refreshPopups();
        return;
    }
    if (m_canvas)
        m_canvas->resetInsertPosition();
    auto *reader = new RssReader(this);
    m_rssReader = reader;
    connect(reader, &RssReader::pageSelected, this, &MainWindow::addOnlineMediaToWorkspace);
    connect(reader, &QDialog::rejected, this, [this, reader] {
        if (m_rssReader == reader)
            m_rssReader = nullptr;
        reader->deleteLater();
        refreshPopups();
    });
    centerOnWindow(this, reader);
    reader->show();
    refreshPopups();
}

void MainWindow::showEquipment()
{
    if (EquipmentDialog *open = m_equipmentDialog) {
        m_equipmentDialog = nullptr;
        open->deleteLater();
        open->close();
        refreshPopups();
        return;
    }
    auto *dialog = new EquipmentDialog(LessonDialogServices::instance(), this);
    m_equipmentDialog = dialog;
    dialog->setGroups(equipmentGroups());
    connect(dialog, &QDialog::rejected, this, [this, dialog] {
        // Cancelled: the edits are dropped, the catalogue and its file stay.
        dialog->deleteLater();
        if (m_equipmentDialog == dialog)
            m_equipmentDialog = nullptr;
        refreshPopups();
    });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The edits stay in the catalogue even when the file cannot be
        // written (the old file stays as it was); the user is told.
        equipmentGroups() = dialog->groups();
        if (!saveEquipment())
            (new Notification(tr("The equipment list could not be saved."), this, true))->showFor(4000);
        dialog->deleteLater();
        if (m_equipmentDialog == dialog)
            m_equipmentDialog = nullptr;
        refreshPopups();
    });
    centerOnWindow(this, dialog);
    dialog->show();
    refreshPopups();
}

void MainWindow::showPodcasts()
{
    if (PodcastBrowser *open = m_podcastBrowser) {
        m_podcastBrowser = nullptr;
        open->close();
        refreshPopups();
        return;
    }
    if (m_canvas)
        m_canvas->resetInsertPosition();
    if (!podcastsModel())
        loadPodcasts();
    auto *browser = new PodcastBrowser(this);
    m_podcastBrowser = browser;
    browser->setFavoritesModel(podcastsModel());
    connect(browser, &PodcastBrowser::episodeSelected, this, &MainWindow::addOnlineMediaToWorkspace);
    connect(browser, &QDialog::rejected, this, [this, browser] {
        if (browser->favoritesChanged())
            savePodcasts();
        if (m_podcastBrowser == browser)
            m_podcastBrowser = nullptr;
        browser->deleteLater();
        refreshPopups();
    });
    centerOnWindow(this, browser);
    browser->show();
    refreshPopups();
}

void MainWindow::showBookmarks()
{
    if (BookmarkBrowser *open = m_bookmarkBrowser) {
        m_bookmarkBrowser = nullptr;
        open->close();
        return;
    }
    if (!bookmarksModel())
        loadBookmarks();
    BookmarksModel *model = bookmarksModel();
    if (model && model->topLevelBookmarks().isEmpty()) {
        // Nothing is fetched: the two entries are only addresses.
        const QModelIndex root = model->index(0, 0);
        model->appendBookmark(root, std::make_shared<Bookmark>(QStringLiteral("Google"), googleBookmarkUrl()));
        model->appendBookmark(root, std::make_shared<Bookmark>(QStringLiteral("Bing"), bingBookmarkUrl()));
    }
    auto *browser = new BookmarkBrowser(this);
    m_bookmarkBrowser = browser;
    browser->setModel(model);
    connect(browser, &BookmarkBrowser::linkOpened, this, &MainWindow::minimize);
    connect(browser, &QDialog::rejected, this, [this, browser] {
        if (browser->isModified())
            saveBookmarks();
        if (m_bookmarkBrowser == browser)
            m_bookmarkBrowser = nullptr;
        browser->deleteLater();
        refreshPopups();
    });
    centerOnWindow(this, browser);
    browser->show();
}

void MainWindow::toggleCollaborationService()
{
    if (MobileCollaboration::instance())
        MobileCollaboration::stopService();
    else
        MobileCollaboration::startService();
    refreshPopups();
}

void MainWindow::collaborationConnectScreen()
{
    startCollaboration();
    auto *screen = new MobileCollabConnectScreen(nullptr);
    screen->showFullScreen();
    refreshPopups();
}

void MainWindow::collaborationControlPanel()
{
    startCollaboration();
    refreshPopups();
    MobileCollabControlPanel panel(nullptr);
    if (panelRunner())
        panelRunner()(panel);
    else
        panel.exec();
}

void MainWindow::collaborationAcceptFiles()
{
    MobileCollaboration::setAcceptsFiles(!MobileCollaboration::acceptsFiles());
    refreshPopups();
}
