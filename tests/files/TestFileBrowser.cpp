/*
 * Works the file browser dialog from outside: a test sets a mode, types or selects through the
 * form's widgets, invokes a slot by name, and reads back the chosen path, the result code, the
 * signals or the message boxes. Online searches run against made-up services installed through
 * setServicesMaker(), with `gate` holding a run where a test needs it. Some state outlives a
 * single browser, such as the last folder, favourites, accounts and worker threads, so init()
 * clears much of it and tests wait for their search thread to end. Modal boxes block in an event
 * loop of their own, so a ModalAnswerer has to exist before the slot that opens one is called.
 */
#include "app/Clock.h"
#include "app/CloudAccount.h"
#include "app/FileTypes.h"
#include "app/Settings.h"
#include "files/FileBrowser.h"
#include "files/FileBrowserShared.h"
#include "files/GoogleDrive.h"
#include "files/ReplaceIconsModel.h"
#include "files/SafetyLibrary.h"
#include "files/ThumbnailProxyModel.h"
#include "mainwindow/CommandBarButton.h"
#include "online/FileSearchResults.h"
#include "online/OnlineSearchWorker.h"
#include "online/SearchOptions.h"
#include "online/SearchResultsModel.h"
#include "app/SearchProviders.h"
#include "online/SearchService.h"
#include "ui/Dialog.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/Notification.h"
#include "ui/VirtualKeyboard.h"
#include "tests/HangLimit.h"
#include "tests/QuietWait.h"

#include "ui_FileBrowser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTouchDevice>
#include <QTouchEvent>

#include <atomic>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

namespace {

// Answers every modal dialog that opens while it lives and records what it said.
class ModalAnswerer : public QObject
{
public:
    // Works by polling: exec() of a modal dialog runs a nested event loop in which this timer
    // still fires, finds the active modal widget and closes it. It must therefore be constructed
    // before the blocking call, and it stops answering when it goes out of scope.
    explicit ModalAnswerer(int answer)
        : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QString text;
            // The label texts are joined without a separator, so an expected text may run straight
            // from one label into the next.
            for (QLabel *label : dialog->findChildren<QLabel *>())
                text += label->text();
            titles << dialog->windowTitle();
            texts << text;
            // Ends the dialog's exec() with the chosen answer, which lets the slot under test go
            // on.
            dialog->done(m_answer);
        });
        m_timer.start(10);
    }
    // One entry is added for each dialog answered, so the size of the list tells how many boxes
    // appeared.
    QStringList titles;
    QStringList texts;

private:
    int m_answer;
    QTimer m_timer;
};

// Gives an empty string when the platform names no such folder; initTestCase() stops the run in
// that case.
QString documents()
{
    return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
}

// Runs a slot without arguments by its name, inside this call. When it returns, a modal box the
// slot opened has been closed again and the results can be read at once.
bool call(QObject *object, const char *slot)
{
    return QMetaObject::invokeMethod(object, slot, Qt::DirectConnection);
}

// Asks whether the widget would show if the browser did, so it also works for a browser that was
// never shown, as in modes().
bool visibleIn(QWidget *widget, QWidget *browser)
{
    return widget->isVisibleTo(browser);
}

QStringList notificationsOf(QWidget *widget)
{
    QStringList texts;
    for (Notification *note : widget->findChildren<Notification *>())
        texts << note->text();
    return texts;
}

QString menuText(FileBrowser &browser)
{
    if (!browser.openMenu())
        return QString();
    QStringList texts;
    for (MenuItem *item : browser.openMenu()->findChildren<MenuItem *>())
        texts << item->accessibleName() + item->property("text").toString();
    return texts.join(QLatin1Char('|'));
}

// Searches the tree at every depth from the first row and stops at the first exact match. The
// index is invalid when nothing matches, which tests use to check that an item is absent.
QModelIndex quickItem(FileBrowser &browser, const QString &text)
{
    const QModelIndexList found = browser.quickAccess()->match(browser.quickAccess()->index(0, 0), Qt::DisplayRole, text, 1,
                                                               Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

// The file model lists a folder in batches from its own thread; its indexes
// are looked up afresh each time, as a plain index does not survive that.
bool waitForRows(QFileSystemModel *model, const QString &folder, int rows)
{
    return QTest::qWaitFor(
        [&] {
            const QModelIndex root = model->index(folder);
            // The model reads a folder only on demand, so its rows would not arrive without this
            // request.
            if (model->canFetchMore(root))
                model->fetchMore(root);
            return model->rowCount(root) == rows;
        },
        15000);
}

// The title is the item's whole identity: the content address ends in it, so a test can tell from
// a chosen path which result was taken.
class TestItem : public MediaData
{
public:
    explicit TestItem(const QString &title)
        : MediaData(QUrl())
        , m_title(title)
    {
    }
    QString title() const override { return m_title; }
    QUrl contentUrl() const override { return QUrl(QStringLiteral("http://127.0.0.1/media/") + m_title); }

private:
    QString m_title;
};

// A search service with an image filter; its items carry the query and the
// filter in their titles. While `gate` is set, searches wait for it.
std::atomic<bool> gate{false};
class TestService : public SearchService
{
public:
    // The maker hands the worker's image type on, as the real services' maker does.
    TestService(const QString &name, const QString &imageType)
        : m_name(name)
        , m_filter(imageType)
    {
    }
    QString name() const override { return m_name; }
    void setImageFilter(const QString &filter) override { m_filter = filter; }
    bool hasImageFilter() const override { return true; }
    // Gives two results titled name-query-filter-number, for example "Alpha-fish-Photo-1", so that
    // a title alone shows which service, text and filter produced it.
    QList<MediaDataPtr> doSearch(const QString &text) override
    {
        // Checking for interruption lets a cancelled search end even if the gate is never opened.
        while (gate.load() && !QThread::currentThread()->isInterruptionRequested())
            QThread::msleep(5);
        return {std::make_shared<TestItem>(m_name + "-" + text + "-" + m_filter + "-1"),
                std::make_shared<TestItem>(m_name + "-" + text + "-" + m_filter + "-2")};
    }

private:
    QString m_name;
    QString m_filter;
};

// Items whose previews "load" until `gate` opens, handling their thread's
// events meanwhile, as a download's nested event loop does: a filter chosen
// then reaches the worker while its provider delivers.
class GatedItem : public TestItem
{
public:
    using TestItem::TestItem;
    void loadIcon() override
    {
        for (;;) {
            // The gate is read before the events are handled, not after. Events already queued
            // when the gate opens, such as a filter change, are thus still delivered before the
            // preview counts as loaded.
            const bool open = !gate.load() || QThread::currentThread()->isInterruptionRequested();
            QCoreApplication::processEvents();
            if (open)
                return;
            QThread::msleep(2);
        }
    }
};

class GatedPreviewService : public SearchService
{
public:
    GatedPreviewService(const QString &name, const QString &imageType) : m_name(name), m_filter(imageType) {}
    QString name() const override { return m_name; }
    void setImageFilter(const QString &filter) override { m_filter = filter; }
    bool hasImageFilter() const override { return true; }
    // Unlike TestService this returns at once; the waiting happens later, in each item's
    // loadIcon(). The sections can therefore already be on screen while the gate is shut.
    QList<MediaDataPtr> doSearch(const QString &text) override
    {
        return {std::make_shared<GatedItem>(m_name + "-" + text + "-" + m_filter + "-1"),
                std::make_shared<GatedItem>(m_name + "-" + text + "-" + m_filter + "-2")};
    }

private:
    QString m_name;
    QString m_filter;
};

} // namespace

class TestFileBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void modes_data();
    void modes();
    void addFilesMode();
    void aChosenFileIsPlacedOnce();
    void startFolders();
    void noMediaGoesBack();
    void localNames_data();
    void localNames();
    void emptyNames();
    void saveLocal();
    void saveProbeMessages();
    void cloudSave();
    void load();
    void favouritesAndMenus();
    void holdMenusOnQuickAccess();
    void doubleTapsLoadOnce();
    void keyboardAndReturn();
    void searchBoxReturnStartsASearch();
    void pressOnCommandBarButton_data();
    void pressOnCommandBarButton();
    void windowHandling();
    void threadPointerRule();
    void goneDriveDoesNothing();
    void searchSections();
    void resultTapsByMode();
    void filterDuringAndAfterARun();
    void aFilterKeepsItsTab();
    void archiveFolder();
    void searchOptionsWriteBack();

private:
    // Filled by initTestCase(); the folder a browser falls back to when it has no other to open.
    QString m_docs;
    // Shared by the tests for the whole run, so they must use different folder names in it. The
    // name "gone" must stay unused, because startFolders() relies on its absence.
    QTemporaryDir m_work;
};

void TestFileBrowser::initTestCase()
{
    setDialogSlideSuppressed(true);
    m_docs = documents();
    QVERIFY(!m_docs.isEmpty());
    // The folder may not exist yet on a bare test machine, and a missing start folder would not be
    // opened.
    QVERIFY(QDir().mkpath(m_docs));
    QVERIFY(m_work.isValid());
}

// Runs before each test and each data row, and clears what the browsers share across the process.
// Without it a folder, favourite, account, storage probe or double-tap time left by one test would
// change the next.
void TestFileBrowser::init()
{
    FileBrowserShared::instance().lastFolder.clear();
    FileBrowserShared::instance().lastDoubleClick = 0;
    FileBrowserShared::setStorageProbe({});
    favoriteFolders().clear();
    cloudAccounts().clear();
    QVERIFY(QDir().mkpath(m_docs));
}

void TestFileBrowser::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QStringList>("expectedFilters");

    const QStringList none;
    const int single = QAbstractItemView::SingleSelection;
    // The button names must stand in the order of the list in modes(), because the visible ones
    // are joined with spaces and compared as one string.
    QTest::newRow("0") << 0 << QString() << none << "Add Files" << "search add close"
                       << int(QAbstractItemView::ExtendedSelection) << mediaNameFilters();
    QTest::newRow("1") << 1 << QString() << none << "Save File" << "name save cancel" << single << QStringList{"*.klp"};
    // The default extension turns into the name filter when no filters are given: ".pdf" becomes
    // "*.pdf". Without an extension the filter is "*.klp".
    QTest::newRow("1 pdf") << 1 << ".pdf" << none << "Save File" << "name save cancel" << single << QStringList{"*.pdf"};
    // Filters given explicitly replace the one derived from the extension, so "*.pdf" does not
    // appear.
    QTest::newRow("1 filters win") << 1 << ".pdf" << QStringList{"*.png", "*.jpg"} << "Save File" << "name save cancel"
                                   << single << QStringList{"*.png", "*.jpg"};
    QTest::newRow("2") << 2 << QString() << none << "Load File" << "name load cancel" << single << QStringList{"*.klp"};
    QTest::newRow("3") << 3 << QString() << none << "Select Image" << "search name load cancel" << single
                       << QStringList{"*.klp"};
    QTest::newRow("4") << 4 << QString() << none << "Save Image" << "name save cancel" << single << QStringList{"*.klp"};
    QTest::newRow("5") << 5 << QString() << none << "Select Folder" << "name load cancel" << single << mediaNameFilters();
}

void TestFileBrowser::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, extension);
    QFETCH(QStringList, filters);
    auto account = makeSharedCloudAccount();
    account->setDriveName(QStringLiteral("School drive"));
    account->setDriveType(CloudAccount::GoogleDriveType);
    // The account is listed before the browser is made, so that its drive can show up among the
    // quick-access items.
    cloudAccounts().append(account);

    FileBrowser browser(m_docs, nullptr);
    if (!extension.isEmpty())
        browser.setDefaultExtension(extension);
    browser.setNameFilters(filters);
    browser.setMode(mode);
    Ui::FileBrowser *ui = browser.form();
    QTEST(browser.windowTitle(), "title");
    QStringList shown;
    // The order is part of the expectation: the names of the visible widgets are collected in it
    // and compared with the "buttons" column.
    const QList<QPair<QWidget *, QString>> buttons = {
        {ui->searchFrame, "search"}, {ui->fileNameBox, "name"}, {ui->addFilesBtn, "add"}, {ui->saveBtn, "save"},
        {ui->loadBtn, "load"},       {ui->cancelBtn, "cancel"}, {ui->closeBtn, "close"}};
    for (const auto &button : buttons) {
        if (visibleIn(button.first, &browser))
            shown << button.second;
    }
    QTEST(shown.join(QLatin1Char(' ')), "buttons");
    QTEST(int(ui->fileView->selectionMode()), "selection");
    QTEST(browser.files()->nameFilters(), "expectedFilters");
    // A mode 0 browser deletes itself when closed, so close() must not be called on one that lives
    // on the stack.
    QCOMPARE(browser.testAttribute(Qt::WA_DeleteOnClose), mode == 0);
    const bool driveItem = quickItem(browser, QStringLiteral("School drive")).isValid();
    // Selecting a folder is for local folders only, so the drive item must be missing in mode 5.
    QCOMPARE(driveItem, mode != 5);
    // The file list then shows folders alone, without the "." and ".." entries.
    if (mode == 5)
        QCOMPARE(browser.files()->filter(), QDir::AllDirs | QDir::NoDotAndDotDot);
}

void TestFileBrowser::addFilesMode()
{
    QTemporaryDir dir;
    for (const char *name : {"a.png", "b.png"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    auto *browser = new FileBrowser(dir.path(), nullptr);
    // Becomes null if the browser is deleted, which lets the check after "cancel" tell hiding from
    // deleting.
    QPointer<FileBrowser> guard(browser);
    browser->setMode(0); // a new browser is in mode 0 already: nothing changes
    QCOMPARE(browser->windowTitle(), QStringLiteral("Add Files"));
    QVERIFY(browser->form()->closeBtn->isVisibleTo(browser));
    QVERIFY(browser->form()->addFilesBtn->isVisibleTo(browser));
    QVERIFY(browser->form()->fileNameBox->isHidden());
    browser->show();
    QSignalSpy added(browser, &FileBrowser::addFile);
    QListView *view = browser->form()->fileView;
    QVERIFY(waitForRows(browser->files(), dir.path(), 2));
    // The view still shows the folder, not the top of the file system, when
    // the listings of the folders above it come in late.
    QVERIFY(expectQuietFor([&] { return browser->files()->filePath(view->rootIndex()) == dir.path(); }, 300));
    const QModelIndex first = browser->files()->index(dir.filePath("a.png"));
    QVERIFY(QMetaObject::invokeMethod(browser, "fileClicked", Q_ARG(QModelIndex, first)));
    // takeFirst() also empties the spy, so the list read further down holds just what the button
    // added.
    QCOMPARE(added.takeFirst().value(0).toString(), dir.filePath("a.png"));

    // The direct call of fileClicked() above selected nothing, so selecting a.png now is a new
    // choice. That is why the button places both files, a.png included.
    for (const char *name : {"a.png", "b.png"})
        view->selectionModel()->select(browser->files()->index(dir.filePath(QString::fromLatin1(name))),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    call(browser, "addSelectedFiles");
    QStringList paths;
    for (const QList<QVariant> &args : added)
        paths << args.value(0).toString();
    // Sorted because the order in which the selected files are reported is not part of the rule.
    paths.sort();
    QCOMPARE(paths, QStringList({dir.filePath("a.png"), dir.filePath("b.png")}));

    // Cancelling hides the browser but leaves the object alive when the call returns, so the test
    // still has to delete it.
    call(browser, "cancel");
    QVERIFY(guard);
    QVERIFY(browser->isHidden());
    delete browser;
}

void TestFileBrowser::aChosenFileIsPlacedOnce()
{
    QTemporaryDir dir;
    for (const char *name : {"a.pdf", "b.png"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The maker builds its services from the worker's image type; that type ends up in the result
    // titles, where "Photo" is expected below.
    OnlineSearchWorker::setServicesMaker(
        [](const OnlineSearchWorker &worker) { return QList<SearchService *>{new TestService("Alpha", worker.imageType())}; });
    auto *browser = new FileBrowser(dir.path(), nullptr);
    browser->show();
    QSignalSpy added(browser, &FileBrowser::addFile);
    QSignalSpy media(browser, &FileBrowser::addOnlineMedia);
    QListView *view = browser->form()->fileView;
    QVERIFY(waitForRows(browser->files(), dir.path(), 2));
    const auto indexOf = [&](const char *name) { return browser->files()->index(dir.filePath(QString::fromLatin1(name))); };
    // Returns the names placed since the last call and clears the spy, so each comparison covers
    // one step alone.
    const auto placed = [&] {
        QStringList paths;
        for (const QList<QVariant> &args : added)
            paths << QFileInfo(args.value(0).toString()).fileName();
        added.clear();
        return paths;
    };
    // A tap selects the file (on the press) and places it (on the release).
    const auto tap = [&](QAbstractItemView *on, const QModelIndex &index) {
        // Selection comes before the click, as with a real tap. In the other order the file would
        // be selected after it was placed and could pass for a fresh choice.
        on->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit on->clicked(index);
    };

    tap(view, indexOf("a.pdf"));
    QCOMPARE(placed(), QStringList{"a.pdf"});
    // The tap has already placed a.pdf and it is still selected, so the button adds nothing.
    call(browser, "addSelectedFiles"); // "Add to workspace" with the tapped file selected
    QCOMPARE(placed(), QStringList());
    // A second file joins the selection without a tap: the button places it alone.
    view->selectionModel()->select(indexOf("b.png"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    call(browser, "addSelectedFiles");
    QCOMPARE(placed(), QStringList{"b.png"});
    // Deselected and chosen again by selecting it, the tapped file is the button's.
    view->selectionModel()->clearSelection();
    view->selectionModel()->select(indexOf("a.pdf"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    call(browser, "addSelectedFiles");
    QCOMPARE(placed(), QStringList{"a.pdf"});
    // Another tap is another choice: one more copy.
    tap(view, indexOf("a.pdf"));
    QCOMPARE(placed(), QStringList{"a.pdf"});

    // Online results: the same.
    browser->form()->searchBox->setText(QStringLiteral("fish"));
    call(browser, "startSearch");
    // The section appears only once the worker has reported its service, so it has to be waited
    // for; the rows follow separately.
    QTRY_VERIFY(browser->section("Alpha"));
    auto *results = qobject_cast<FileSearchResults *>(browser->section("Alpha"));
    QTRY_COMPARE(results->model()->rowCount(), 2);
    // A cleared thread pointer means that the run is over, so no late result can change the model
    // during the taps.
    QTRY_VERIFY(!FileBrowserShared::instance().searchThread);
    browser->form()->tabWidget->setCurrentWidget(results);
    QListView *found = results->searchView();
    tap(found, results->model()->index(0, 0));
    QCOMPARE(media.count(), 1);
    // Adds row 1 next to the tapped row 0. The button must place row 1 alone, so the count goes
    // from 1 to 2 and the second title ends in "-2".
    found->selectionModel()->select(results->model()->index(1, 0), QItemSelectionModel::Select);
    call(browser, "addSelectedFiles");
    QCOMPARE(media.count(), 2);
    QCOMPARE(media.at(1).value(0).value<MediaDataPtr>()->title(), QStringLiteral("Alpha-fish-Photo-2"));
    // The maker is static and would otherwise keep supplying these services to later searches in
    // the process.
    OnlineSearchWorker::setServicesMaker({});
    delete browser;
}

void TestFileBrowser::startFolders()
{
    const QString sub = m_work.filePath("start");
    QVERIFY(QDir().mkpath(sub));
    {
        FileBrowser first(sub, nullptr);
        QCOMPARE(first.folder(), sub);
    }
    {
        // Given no folder, the browser takes the one shared by the earlier browser, although that
        // one is already gone.
        FileBrowser second(nullptr);
        QCOMPARE(second.folder(), sub);
    }
    // With the shared folder forgotten, the start falls back to Documents; a folder that does not
    // exist is replaced by it as well.
    FileBrowserShared::instance().lastFolder.clear();
    {
        FileBrowser fresh(nullptr);
        QCOMPARE(fresh.folder(), m_docs);
        FileBrowser missing(m_work.filePath("gone"), nullptr);
        QCOMPARE(missing.folder(), m_docs);
    }
}

void TestFileBrowser::noMediaGoesBack()
{
    const QString ready = m_work.filePath("ready");
    const QString empty = m_work.filePath("empty");
    QVERIFY(QDir().mkpath(ready));
    QVERIFY(QDir().mkpath(empty));
    // Stands in for the check whether a storage place is ready and reports only `empty` as having
    // no medium. The path is captured by copy, as the probe outlives this function until init()
    // drops it.
    FileBrowserShared::setStorageProbe([empty](const QString &path) { return path != empty; });
    FileBrowser browser(ready, nullptr);
    QTreeView *tree = browser.form()->folderView;
    QCOMPARE(browser.folder(), ready);
    tree->setCurrentIndex(browser.folders()->index(empty));
    QCOMPARE(browser.folder(), ready); // nothing shown from the empty drive
    QPointer<QWidget> box;
    // The message box does not block, so the call above has returned while it is open. It is
    // looked up by its title among the top-level windows.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == QLatin1String("No media."))
            box = widget;
    }
    QVERIFY(box);
    // The tree jumps back a little later than the refusal, so its selection is waited for, while
    // folder() was right from the start.
    QTRY_COMPARE(browser.folders()->filePath(tree->currentIndex()), ready);
    // The box goes away by itself. The QPointer covers both ways this can happen, being deleted or
    // merely hidden.
    QTRY_VERIFY(!box || !box->isVisible());
}

void TestFileBrowser::localNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // relative to Documents unless absolute
    QTest::newRow("plain") << "lesson" << "lesson.klp";
    // ".klp" is added only to a name without an extension, so "notes.old" keeps its own.
    QTest::newRow("own extension") << "notes.old" << "notes.old";
    // A folder outside Documents that may be written (a refused one leaves no path).
    QTest::newRow("absolute") << m_work.filePath("abs/y") << m_work.filePath("abs/y.klp");
    QTest::newRow("below the folder") << "sub/x" << "sub/x.klp";
    // Just the last part of the path is searched for an extension. The dot in "a.b" does not
    // count, so "c" still becomes "c.klp".
    QTest::newRow("dotted folder") << "a.b/c" << "a.b/c.klp";
    // The path is simplified before it is returned: "sub/../z" comes out as "z.klp" directly in
    // Documents.
    QTest::newRow("no escape by dots") << "sub/../z" << "z.klp";
}

void TestFileBrowser::localNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    FileBrowser browser(m_docs, nullptr);
    browser.setMode(2);
    browser.form()->fileNameBox->setText(typed);
    call(&browser, "load"); // the file does not exist: rejected, but the name was resolved first
    QCOMPARE(browser.selectedPath(), QString());
    // resolve again through save into a writable folder to see the path
    FileBrowser saving(m_docs, nullptr);
    saving.setMode(1);
    saving.form()->fileNameBox->setText(typed);
    const QString path = expected.startsWith('/') ? expected : m_docs + QLatin1Char('/') + expected;
    // Saving tests whether the target folder can be written, so the folder has to exist before the
    // slot runs.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // No question is expected here. Should one open, it is declined instead of blocking the run,
    // and the empty path then fails the comparison below.
    ModalAnswerer answer(QDialog::Rejected);
    call(&saving, "save");
    QCOMPARE(saving.selectedPath(), path);
    QCOMPARE(saving.result(), int(QDialog::Accepted));
    // The browser only chooses a name. Neither the save nor its test of the folder may leave a
    // file at that path.
    QVERIFY(!QFileInfo::exists(path));
}

void TestFileBrowser::emptyNames()
{
    {
        FileBrowser browser(m_docs, nullptr);
        browser.setMode(1);
        browser.show();
        ModalAnswerer answer(QDialog::Accepted);
        // An empty name on saving brings up a message and keeps the browser open, so that the user
        // can type one.
        call(&browser, "save");
        QCOMPARE(answer.titles, QStringList{"Enter name"});
        QVERIFY(answer.texts.value(0).contains("Cannot save. Please enter a file name."));
        QVERIFY(browser.isVisible());
    }
    FileBrowser browser(m_docs, nullptr);
    browser.setMode(2);
    browser.show();
    // Loading treats an empty name differently: it ends at once as rejected, without a message, so
    // no answerer is needed.
    call(&browser, "load");
    QCOMPARE(browser.result(), int(QDialog::Rejected));
    QVERIFY(browser.selectedPath().isEmpty());
}

void TestFileBrowser::saveLocal()
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("old.klp");
    {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    // The same save runs twice against an existing file. "old" resolves to "old.klp", so one
    // question opens each time, first declined and then confirmed.
    for (const int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        FileBrowser browser(dir.path(), nullptr);
        browser.setMode(1);
        browser.show();
        browser.form()->fileNameBox->setText(QStringLiteral("old"));
        ModalAnswerer answerer(answer);
        call(&browser, "save");
        QCOMPARE(answerer.titles.size(), 1);
        QCOMPARE(browser.isVisible(), answer == QDialog::Rejected);
        if (answer == QDialog::Accepted)
            QCOMPARE(browser.result(), int(QDialog::Accepted));
        // Declined, the name is no choice while the browser stays open.
        QCOMPARE(browser.selectedPath(), answer == QDialog::Accepted ? existing : QString());
    }
    // Even a confirmed overwrite leaves the contents alone; the browser hands back the path and
    // does not touch the file.
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep"));
    // Hidden files are listed too, so that a leftover of the write test would show even under a
    // dotted name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.klp"});
}

void TestFileBrowser::saveProbeMessages()
{
    // A folder this process may not write: a read-only file system for root,
    // a folder without write permission for anyone else.
    QTemporaryDir dir;
    QString readOnly = QStringLiteral("/proc");
    // Root is not held back by permission bits, so for root the test uses /proc, which takes no
    // new files from anyone.
    if (geteuid() != 0) {
        readOnly = dir.filePath("locked");
        QVERIFY(QDir().mkpath(readOnly));
        // Read and execute without write: the folder can be opened and listed, but nothing can be
        // created in it.
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    }
    {
        FileBrowser browser(readOnly, nullptr);
        browser.setMode(1);
        browser.show();
        browser.form()->fileNameBox->setText(QStringLiteral("x"));
        ModalAnswerer answer(QDialog::Accepted);
        call(&browser, "save");
        QCOMPARE(answer.titles, QStringList{"Cannot save here."});
        QVERIFY(answer.texts.value(0).contains("You must have write permissions to the output folder.Please select"));
        QVERIFY(browser.isVisible());
        QCOMPARE(browser.selectedPath(), QString());
        QVERIFY(!QFileInfo::exists(readOnly + "/x.klp"));
    }
    FileBrowser browser(dir.path(), nullptr);
    browser.setMode(1);
    browser.show();
    // 300 characters exceed the 255 bytes that common Linux file systems allow for one name, even
    // before the extension is added.
    browser.form()->fileNameBox->setText(QString(300, QLatin1Char('n')));
    ModalAnswerer answer(QDialog::Accepted);
    call(&browser, "save");
    QCOMPARE(answer.titles.size(), 1);
    QVERIFY(answer.texts.value(0).contains("too long"));
    QVERIFY(browser.isVisible());
    QCOMPARE(browser.selectedPath(), QString());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestFileBrowser::cloudSave()
{
    auto account = makeSharedCloudAccount();
    account->setDriveName(QStringLiteral("School drive"));
    account->setDriveType(CloudAccount::GoogleDriveType);
    cloudAccounts().append(account);
    FileBrowser browser(m_docs, nullptr);
    browser.setMode(1);
    browser.show();
    const QModelIndex accountItem = quickItem(browser, QStringLiteral("School drive"));
    QVERIFY(accountItem.isValid());
    // The folder item is built by hand with the roles the browser reads, so no listing from the
    // service is needed.
    auto *folder = new QStandardItem(QStringLiteral("Lessons"));
    folder->setData(1, FileBrowser::DriveKindRole);
    folder->setData(QStringLiteral("F123"), FileBrowser::FolderIdRole);
    // The item carries the same drive as its account, which is how save() finds the drive for a
    // folder further down the tree.
    folder->setData(accountItem.data(FileBrowser::DriveRole), FileBrowser::DriveRole);
    browser.quickAccess()->itemFromIndex(accountItem)->appendRow(folder);

    browser.form()->quickAccessView->setCurrentIndex(folder->index());
    browser.form()->fileNameBox->setText(QStringLiteral("a"));
    call(&browser, "save");
    // The path is made of parts separated by "::", ending in the folder's id and the file name.
    // "a" in folder F123 gives "...::F123::a.klp", with the extension added as for local files.
    QCOMPARE(browser.selectedPath(), QStringLiteral("::cloud::google::drive::F123::a.klp"));
    QCOMPARE(browser.cloudDrive(), account->drive());

    FileBrowser atRoot(m_docs, nullptr);
    atRoot.setMode(1);
    atRoot.show();
    // With the account itself selected there is no folder id, and the path says "root" in its
    // place.
    atRoot.form()->quickAccessView->setCurrentIndex(quickItem(atRoot, QStringLiteral("School drive")));
    atRoot.form()->fileNameBox->setText(QStringLiteral("b.klp"));
    call(&atRoot, "save");
    QCOMPARE(atRoot.selectedPath(), QStringLiteral("::cloud::google::drive::root::b.klp"));

    // None of these can serve as a cloud file name: two contain a path separator, "::" would split
    // the cloud path in the wrong place, and the last has a tab in it. Each must bring up one
    // message and leave neither a path nor a drive.
    for (const QString &bad : {QStringLiteral("x/y"), QStringLiteral("x\\y"), QStringLiteral("a::b"), QStringLiteral("t\tab")}) {
        FileBrowser refusing(m_docs, nullptr);
        refusing.setMode(1);
        refusing.show();
        refusing.form()->quickAccessView->setCurrentIndex(quickItem(refusing, QStringLiteral("School drive")));
        refusing.form()->fileNameBox->setText(bad);
        ModalAnswerer answer(QDialog::Accepted);
        call(&refusing, "save");
        QCOMPARE(answer.titles.size(), 1);
        QVERIFY(refusing.isVisible());
        QVERIFY(!refusing.cloudDrive());
        QCOMPARE(refusing.selectedPath(), QString());
    }
}

void TestFileBrowser::load()
{
    QTemporaryDir dir;
    // A name that is no valid UTF-8, and one with a line break.
    QProcess python;
    // Python creates the files from raw bytes, because Qt's file classes take names as QString and
    // could not express the byte 0xff.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import os,sys; d=os.fsencode(sys.argv[1]);"
                                 "[os.close(os.open(os.path.join(d,n),os.O_CREAT|os.O_WRONLY)) for n in (b'\\xff.klp', b'a\\nb.klp')]"),
                  dir.path()});
    QVERIFY(python.waitForFinished(HangLimit::kMs));
    QCOMPARE(python.exitCode(), 0);

    FileBrowser browser(dir.path(), nullptr);
    browser.setMode(2);
    browser.show();
    // The file system model leaves out the name it cannot decode; only the
    // other one can be picked from the view.
    QVERIFY(waitForRows(browser.files(), dir.path(), 1));
    // Just one of the two files made it into the model, so row 0 is the name with the line break.
    const QModelIndex shown = browser.files()->index(0, 0, browser.files()->index(dir.path()));
    browser.form()->fileView->setCurrentIndex(shown);
    // Picking a file in the view puts its full path into the name box, line break included; load()
    // must give back exactly that text.
    QCOMPARE(browser.form()->fileNameBox->text(), dir.path() + QStringLiteral("/a\nb.klp"));
    call(&browser, "load");
    QCOMPARE(browser.result(), int(QDialog::Accepted));
    QCOMPARE(browser.selectedPath(), dir.path() + QStringLiteral("/a\nb.klp"));
    QVERIFY(QFileInfo::exists(browser.selectedPath()));

    // A name that has no form in the file-name encoding names no file: the
    // browser says so and stays open instead of rejecting as if cancelled.
    FileBrowser undecodable(dir.path(), nullptr);
    undecodable.setMode(2);
    undecodable.show();
    // A low surrogate on its own is no valid character and cannot be written as UTF-8.
    undecodable.form()->fileNameBox->setText(QString(QChar(0xDC80)) + QStringLiteral(".klp"));
    {
        ModalAnswerer answer(QDialog::Accepted);
        call(&undecodable, "load");
        QCOMPARE(answer.titles.size(), 1);
    }
    QVERIFY(undecodable.isVisible());
    QVERIFY(undecodable.selectedPath().isEmpty());

    // A well-formed name that matches no file is treated differently from the one above: the
    // dialog ends as rejected and shows no message.
    FileBrowser missing(dir.path(), nullptr);
    missing.setMode(2);
    missing.show();
    missing.form()->fileNameBox->setText(QStringLiteral("nothing"));
    call(&missing, "load");
    QCOMPARE(missing.result(), int(QDialog::Rejected));
    QVERIFY(missing.selectedPath().isEmpty());

    // A symlink loop below the folder: the folder opens, its subfolders are
    // listed once per tap.
    QVERIFY(QDir().mkpath(dir.filePath("loop/inner")));
    // "back" points to the folder above it, so listing subfolders without a limit would never
    // finish here.
    QVERIFY(QFile::link(dir.filePath("loop"), dir.filePath("loop/inner/back")));
    favoriteFolders() << dir.filePath("loop");
    FileBrowser looping(dir.path(), nullptr);
    const QModelIndex favorite = quickItem(looping, QStringLiteral("loop"));
    QVERIFY(favorite.isValid());
    QVERIFY(QMetaObject::invokeMethod(&looping, "quickAccessClicked", Q_ARG(QModelIndex, favorite)));
    QVERIFY(QMetaObject::invokeMethod(&looping, "quickAccessClicked", Q_ARG(QModelIndex, favorite)));
    QCOMPARE(looping.folder(), dir.filePath("loop"));
    // Two taps still give one child, "inner": the second tap does not add the same folder again.
    QCOMPARE(looping.quickAccess()->rowCount(favorite), 1);
    // QDir cannot see the undecodable name, so it cannot remove it either.
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()}), 0);
}

void TestFileBrowser::favouritesAndMenus()
{
    QWidget owner;
    owner.resize(1400, 900);
    const QString folder = m_work.filePath("fav");
    QVERIFY(QDir().mkpath(folder));
    // The browser gets a parent here because its notifications appear as children of that owner,
    // where notificationsOf() collects them.
    auto *browser = new FileBrowser(folder, &owner);
    QStandardItem *favorites = browser->quickAccess()->item(0);
    QCOMPARE(favorites->text(), QStringLiteral("Favorites"));

    call(browser, "toggleFavorite");
    QCOMPARE(favoriteFolders(), QStringList{folder});
    QCOMPARE(favorites->rowCount(), 1);
    QCOMPARE(notificationsOf(&owner), QStringList{"fav added to favorites."});
    // Adding a folder twice must change neither the list nor the tree, and must not show a second
    // notification.
    browser->addFavorite(folder); // listed already: nothing
    QCOMPARE(notificationsOf(&owner).size(), 1);
    QCOMPARE(favorites->rowCount(), 1);

    // The folder tree's menu now offers the removal.
    browser->show();
    QTreeView *tree = browser->form()->folderView;
    const QModelIndex treeIndex = browser->folders()->index(folder);
    tree->scrollTo(treeIndex);
    // The folder model fills in its own time. Until the row is laid out its rectangle is invalid,
    // and the hold below would hit a different place.
    QTRY_VERIFY(tree->visualRect(treeIndex).isValid());
    QVERIFY(QMetaObject::invokeMethod(browser, "folderViewTapAndHold", Q_ARG(QPoint, tree->visualRect(treeIndex).center())));
    QVERIFY(browser->openMenu());
    auto *item = browser->openMenu()->findChild<MenuItem *>();
    QVERIFY(item);
    // While the menu is open a tap on the quick-access tree does nothing.
    const QString shown = browser->folder();
    QVERIFY(QMetaObject::invokeMethod(browser, "quickAccessClicked",
                                      Q_ARG(QModelIndex, quickItem(*browser, QStringLiteral("Documents")))));
    QCOMPARE(browser->folder(), shown);
    // The folder is a favourite now, so the menu's entry removes it. The click may take effect
    // later, which is why the list is waited for.
    QTest::mouseClick(item, Qt::LeftButton);
    QTRY_VERIFY(!favoriteFolders().contains(folder));
    QCOMPARE(favorites->rowCount(), 0);
    QVERIFY(notificationsOf(&owner).contains("fav removed from favorites."));
    browser->removeFavorite(folder); // not listed: nothing
    // Shown notifications remain among the owner's children. The count of two is the one for
    // adding and the one for removing; the last call added none.
    QCOMPARE(notificationsOf(&owner).size(), 2);
    delete browser;
}

void TestFileBrowser::holdMenusOnQuickAccess()
{
    auto account = makeSharedCloudAccount();
    account->setDriveName(QStringLiteral("School drive"));
    account->setDriveType(CloudAccount::GoogleDriveType);
    cloudAccounts().append(account);
    FileBrowser browser(m_docs, nullptr);
    browser.resize(1200, 800);
    browser.show();
    QTreeView *view = browser.form()->quickAccessView;
    const QModelIndex accountItem = quickItem(browser, QStringLiteral("School drive"));
    auto *folder = new QStandardItem(QStringLiteral("Lessons"));
    folder->setData(1, FileBrowser::DriveKindRole);
    folder->setData(QStringLiteral("F1"), FileBrowser::FolderIdRole);
    browser.quickAccess()->itemFromIndex(accountItem)->appendRow(folder);
    // "Lessons" lies below the account. In a collapsed branch it would have no rectangle, and the
    // hold would not land on it.
    view->expandAll();

    // Among these items just the account has a hold menu; a folder inside the drive, a local
    // folder and a group heading have none.
    const struct {
        const char *text;
        bool menu;
    } rows[] = {{"School drive", true}, {"Lessons", false}, {"Documents", false}, {"Favorites", false}};
    for (const auto &row : rows) {
        const QModelIndex index = quickItem(browser, QString::fromLatin1(row.text));
        QVERIFY2(index.isValid(), row.text);
        view->scrollTo(index);
        QVERIFY(QMetaObject::invokeMethod(&browser, "quickAccessTapAndHold", Q_ARG(QPoint, view->visualRect(index).center())));
        QVERIFY2(bool(browser.openMenu()) == row.menu, row.text);
        // Clears the menu before the next row. Deleting a null pointer does nothing, so the rows
        // without a menu need no test first.
        delete browser.openMenu();
    }
}

void TestFileBrowser::doubleTapsLoadOnce()
{
    // Puts the time under the test's control, so the gaps between taps are exact and no real
    // waiting is needed.
    ManualClock clock;
    QTemporaryDir dir;
    {
        QFile file(dir.filePath("l.klp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FileBrowser browser(dir.path(), nullptr);
    browser.setMode(2);
    browser.form()->fileNameBox->setText(QStringLiteral("l.klp"));
    QSignalSpy accepted(&browser, &QDialog::accepted);
    // An empty index is enough, because the file to load comes from the name box.
    QVERIFY(QMetaObject::invokeMethod(&browser, "fileDoubleClicked", Q_ARG(QModelIndex, QModelIndex())));
    // 400 ms after the first double tap the second one is swallowed, and the dialog has been
    // accepted once.
    clock.advance(400);
    QVERIFY(QMetaObject::invokeMethod(&browser, "fileDoubleClicked", Q_ARG(QModelIndex, QModelIndex())));
    QCOMPARE(accepted.count(), 1);
    // Now 1000 ms have passed since the tap that loaded and 600 ms since the swallowed one, so
    // this double tap loads again.
    clock.advance(600);
    QVERIFY(QMetaObject::invokeMethod(&browser, "fileDoubleClicked", Q_ARG(QModelIndex, QModelIndex())));
    QCOMPARE(accepted.count(), 2);
}

void TestFileBrowser::keyboardAndReturn()
{
    QTemporaryDir dir;
    // Mode 2 must not bring up the keyboard, and its round ends there. Modes 4 and 1 both show one
    // but differ in what Return does.
    for (const int mode : {4, 1, 2}) {
        FileBrowser browser(dir.path(), nullptr);
        browser.setMode(mode);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QLineEdit *name = browser.form()->fileNameBox;
        name->setText(QStringLiteral("typed"));
        // The focus slot is called directly, so the test does not depend on the window system
        // giving the window focus.
        QVERIFY(QMetaObject::invokeMethod(&browser, "widgetFocused", Q_ARG(QWidget *, nullptr), Q_ARG(QWidget *, name)));
        auto *keyboard = browser.findChild<VirtualKeyboard *>();
        QCOMPARE(bool(keyboard), mode != 2);
        if (!keyboard)
            continue;
        QVERIFY(keyboard->isVisible());
        QSignalSpy accepted(&browser, &QDialog::accepted);
        // Starts at -1 so that a time mark that never ran cannot be taken for a count of zero.
        int acceptedEarly = -1;
        // Started before the save's own timer: not yet at 50 ms, the save comes 100 ms later.
        TimeMark early(50, [&] { acceptedEarly = accepted.count(); });
        emit name->returnPressed();
        QVERIFY(early.wait());
        QCOMPARE(acceptedEarly, 0);
        // Return saves only in mode 1, where "typed" becomes "typed.klp". In mode 4 the test waits
        // past the 100 ms delay to show that nothing follows.
        if (mode == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, 30000);
            QCOMPARE(browser.selectedPath(), dir.filePath("typed.klp"));
        } else {
            QVERIFY(waitPastTimersOf(100));
            QCOMPARE(accepted.count(), 0);
        }
    }
}

void TestFileBrowser::searchBoxReturnStartsASearch()
{
    OnlineSearchWorker::setServicesMaker(
        [](const OnlineSearchWorker &worker) { return QList<SearchService *>{new TestService("Alpha", worker.imageType())}; });
    // Of the six modes, these two show the search box.
    for (const int mode : {0, 3}) {
        FileBrowser browser(m_docs, nullptr);
        browser.setMode(mode);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QLineEdit *search = browser.form()->searchBox;
        search->setText(QStringLiteral("fish"));
        QVERIFY(QMetaObject::invokeMethod(&browser, "widgetFocused", Q_ARG(QWidget *, nullptr), Q_ARG(QWidget *, search)));
        // Held by a QPointer because the keyboard is deleted during the test; a plain pointer
        // could not tell.
        QPointer<VirtualKeyboard> keyboard = browser.findChild<VirtualKeyboard *>();
        QVERIFY(keyboard && keyboard->isVisible());
        QSignalSpy accepted(&browser, &QDialog::accepted);
        TimeMark pastASave(110); // a save would come 100 ms after Return

        emit search->returnPressed();

        // The search starts at once, the keyboard goes and nothing is saved or loaded.
        QVERIFY(browser.form()->busyIndicator->isVisibleTo(&browser));
        // The keyboard is hidden by the time returnPressed() has been handled, while its deletion
        // is left to the event loop and waited for.
        QVERIFY(keyboard->isHidden());
        QTRY_VERIFY(!keyboard);
        QTRY_VERIFY(browser.section("Alpha"));
        auto *results = qobject_cast<FileSearchResults *>(browser.section("Alpha"));
        QTRY_COMPARE(results->model()->rowCount(), 2);
        // The second dash-separated part of the title is the query: "Alpha-fish-Photo-1" gives
        // "fish".
        QCOMPARE(results->model()->index(0, 0).data().toString().section('-', 1, 1), QStringLiteral("fish"));
        // The run has to be over before the browser goes out of scope and the next mode starts its
        // own search.
        QTRY_VERIFY(!FileBrowserShared::instance().searchThread);
        QVERIFY(pastASave.wait());
        QCOMPARE(accepted.count(), 0);
        QVERIFY(browser.isVisible());
    }
    OnlineSearchWorker::setServicesMaker({});
}

void TestFileBrowser::pressOnCommandBarButton_data()
{
    QTest::addColumn<bool>("commandButton");
    QTest::addColumn<bool>("drags");
    QTest::newRow("command bar button: ignored") << true << false;
    QTest::newRow("plain child: the dialog drags") << false << true;
}

void TestFileBrowser::pressOnCommandBarButton()
{
    QFETCH(bool, commandButton);
    QFETCH(bool, drags);
    // Static so that both data rows share one device; a touch device stays registered for the life
    // of the process.
    static QTouchDevice *device = QTest::createTouchDevice();
    FileBrowser browser(m_docs, nullptr);
    browser.setMode(2);
    browser.move(100, 80);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QWidget *probe = commandButton ? new CommandBarButton(QStringLiteral("page_add"), &browser) : new QWidget(&browser);
    probe->setGeometry(browser.width() / 2 - 30, browser.height() / 2 - 30, 60, 60);
    probe->show();
    // Lifts the probe above the form's widgets, or childAt() would find one of those at the
    // centre.
    probe->raise();
    const QPoint local = probe->geometry().center();
    QCOMPARE(browser.childAt(local), probe);
    const QPoint global = browser.mapToGlobal(local);
    const QPoint start = browser.pos();

    // The touch is built by hand and sent straight to the browser, so positions are in the
    // browser's coordinates, not the probe's. The dialog has to find out for itself which child
    // lies under the finger.
    QTouchEvent::TouchPoint point(0);
    point.setState(Qt::TouchPointPressed);
    point.setPos(local);
    point.setStartPos(local);
    point.setLastPos(local);
    point.setScreenPos(global);
    point.setStartScreenPos(global);
    point.setLastScreenPos(global);
    QTouchEvent press(QEvent::TouchBegin, device, Qt::NoModifier, Qt::TouchPointPressed, {point});
    press.setTarget(&browser);
    QApplication::sendEvent(&browser, &press);
    // A widget claims a touch sequence by accepting its TouchBegin. Over a command bar button the
    // dialog must decline it, so that the button can have the press.
    QCOMPARE(press.isAccepted(), drags);

    // Far past the drag threshold.
    point.setState(Qt::TouchPointMoved);
    point.setPos(local + QPoint(40, 25));
    point.setScreenPos(global + QPoint(40, 25));
    QTouchEvent move(QEvent::TouchUpdate, device, Qt::NoModifier, Qt::TouchPointMoved, {point});
    move.setTarget(&browser);
    QApplication::sendEvent(&browser, &move);
    // A drag moves the window by exactly as much as the finger, 40 to the right and 25 down; an
    // ignored press leaves it in place.
    QCOMPARE(browser.pos(), drags ? start + QPoint(40, 25) : start);

    // The sequence is completed, so no half-finished touch is left for the next row.
    point.setState(Qt::TouchPointReleased);
    QTouchEvent release(QEvent::TouchEnd, device, Qt::NoModifier, Qt::TouchPointReleased, {point});
    release.setTarget(&browser);
    QApplication::sendEvent(&browser, &release);
}

void TestFileBrowser::windowHandling()
{
    QWidget owner;
    owner.resize(1500, 1000);
    owner.show();
    auto *browser = new FileBrowser(m_docs, &owner);
    browser->setGeometry(100, 80, 1108, 600);
    browser->show();
    const QRect before = browser->geometry();
    // Maximised means filling the owner widget, not the screen. The second call has to bring back
    // the exact geometry from before.
    call(browser, "toggleMaximized");
    QCOMPARE(browser->geometry(), owner.rect());
    call(browser, "toggleMaximized");
    QCOMPARE(browser->geometry(), before);
    // Minimising takes the browser out of its owner and removes the stay-on-top flag.
    call(browser, "minimize");
    QVERIFY(!browser->parentWidget());
    QVERIFY(!(browser->windowFlags() & Qt::WindowStaysOnTopHint));
    // Without a parent the owner no longer deletes the browser, so the test does.
    delete browser;
}

void TestFileBrowser::threadPointerRule()
{
    QThread first;
    QThread second;
    QPointer<QThread> slot = &first;
    slot = &second; // the successor took over
    // A thread that ends late may clear the shared pointer only while it still names that thread.
    // Here `second` has taken over, so the call for `first` must leave it alone.
    FileBrowserShared::clearIfCurrent(slot, &first);
    QCOMPARE(slot.data(), &second);
    FileBrowserShared::clearIfCurrent(slot, &second);
    QVERIFY(slot.isNull());

    // A finished thread deleted before its finished handler cleared the slot
    // (a wait that delivers only deletions) leaves no name of it behind for
    // a browser's destructor to read.
    FileBrowserShared::instance().thumbnailThread = new QThread;
    // The thread was never started, so it may be deleted directly. The QPointer becomes null by
    // itself, without a finished handler.
    delete FileBrowserShared::instance().thumbnailThread.data();
    QVERIFY(FileBrowserShared::instance().thumbnailThread.isNull());
    {
        FileBrowser browser(m_docs, nullptr);
    }

    // The destructor only asks running threads to stop.
    QThread running;
    // QThread's default run() just runs an event loop and never looks at the interruption flag.
    // The thread therefore goes on after the request, and both facts can be checked.
    running.start();
    FileBrowserShared::instance().searchThread = &running;
    {
        FileBrowser browser(m_docs, nullptr);
    }
    QVERIFY(running.isRunning());
    QVERIFY(running.isInterruptionRequested());
    FileBrowserShared::instance().searchThread = nullptr;
    // The thread must have stopped before it leaves the scope, because destroying a running
    // QThread aborts the program.
    running.quit();
    running.wait();
}

void TestFileBrowser::goneDriveDoesNothing()
{
    auto account = makeSharedCloudAccount();
    account->setDriveName(QStringLiteral("School drive"));
    account->setDriveType(CloudAccount::GoogleDriveType);
    cloudAccounts().append(account);
    FileBrowser browser(m_docs, nullptr);
    browser.setMode(1);
    const QModelIndex item = quickItem(browser, QStringLiteral("School drive"));
    // Shows that the item does lead to a drive at first, so the later null really comes from the
    // removed account.
    QVERIFY(FileBrowser::itemDrive(item));
    // The settings dialog removes the account while the browser keeps its item.
    cloudAccounts().clear();
    account.reset();
    // Both owning references are gone by now, the list's and the test's. The item must not keep
    // the drive alive, and asking it must give null.
    QVERIFY(!FileBrowser::itemDrive(item));
    QVERIFY(QMetaObject::invokeMethod(&browser, "quickAccessClicked", Q_ARG(QModelIndex, item)));
    browser.form()->quickAccessView->setCurrentIndex(item);
    browser.form()->fileNameBox->setText(QStringLiteral("a"));
    // No answerer is set up, as no box may open here: with its drive gone, the save ends without a
    // path, a drive or a message.
    call(&browser, "save");
    QVERIFY(!browser.cloudDrive());
    QVERIFY(browser.selectedPath().isEmpty());
    QCOMPARE(browser.result(), int(QDialog::Rejected));
}

void TestFileBrowser::searchSections()
{
    OnlineSearchWorker::setServicesMaker([](const OnlineSearchWorker &worker) {
        return QList<SearchService *>{new TestService("Alpha", worker.imageType()),
                                      new TestService("Beta", worker.imageType())};
    });
    FileBrowser browser(m_docs, nullptr);
    browser.show();
    QTabWidget *tabs = browser.form()->tabWidget;
    call(&browser, "startSearch"); // empty text: nothing starts
    QVERIFY(!FileBrowserShared::instance().searchThread);
    // The one tab left is the local folder; a search adds its sections after it.
    QCOMPARE(tabs->count(), 1);

    browser.form()->searchBox->setText(QStringLiteral("fish"));
    call(&browser, "startSearch");
    // The local tab and one section for each of the two services make three.
    QTRY_COMPARE(tabs->count(), 3);
    QTRY_VERIFY(!FileBrowserShared::instance().searchThread);
    QCOMPARE(tabs->currentIndex(), 1); // the local tab was current
    auto *alpha = qobject_cast<FileSearchResults *>(browser.section("Alpha"));
    QVERIFY(alpha);
    QCOMPARE(alpha->model()->rowCount(), 2);
    QVERIFY(!alpha->findChildren<QToolButton *>().isEmpty());
    QVERIFY(browser.form()->busyIndicator->isHidden());

    // A second search replaces every tab; the current one stays where it is.
    tabs->setCurrentIndex(2);
    browser.form()->searchBox->setText(QStringLiteral("cat"));
    call(&browser, "startSearch");
    QTRY_COMPARE(tabs->count(), 3);
    QTRY_VERIFY(!FileBrowserShared::instance().searchThread);
    // Looked up again because the second search has replaced the sections; the pointer `alpha`
    // must not be used from here on.
    auto *fresh = qobject_cast<FileSearchResults *>(browser.section("Alpha"));
    QTRY_COMPARE(fresh->model()->rowCount(), 2);
    QCOMPARE(fresh->model()->index(0, 0).data().toString(), QStringLiteral("Alpha-cat-Photo-1"));
    QVERIFY(tabs->currentIndex() != 0);
    OnlineSearchWorker::setServicesMaker({});
}

void TestFileBrowser::resultTapsByMode()
{
    OnlineSearchWorker::setServicesMaker(
        [](const OnlineSearchWorker &worker) { return QList<SearchService *>{new TestService("Alpha", worker.imageType())}; });
    // The slots are called directly, so a search also runs in the modes whose search box is
    // hidden.
    for (const int mode : {0, 1, 2, 3, 4, 5}) {
        FileBrowser browser(m_docs, nullptr);
        browser.setMode(mode);
        browser.form()->searchBox->setText(QStringLiteral("fish"));
        call(&browser, "startSearch");
        QTRY_VERIFY(browser.section("Alpha"));
        auto *results = qobject_cast<FileSearchResults *>(browser.section("Alpha"));
        QTRY_COMPARE(results->model()->rowCount(), 2);
        QTRY_VERIFY(!FileBrowserShared::instance().searchThread);
        QSignalSpy media(&browser, &FileBrowser::addOnlineMedia);
        const QModelIndex first = results->model()->index(0, 0);
        QVERIFY(QMetaObject::invokeMethod(&browser, "onlineFileClicked", Q_ARG(QModelIndex, first)));
        // In modes 1, 2 and 4 a tapped result only supplies the name, here "Alpha-fish-Photo-1".
        // In modes 0, 3 and 5 it is placed as online media and the name box stays empty.
        const bool fills = mode == 1 || mode == 2 || mode == 4;
        QCOMPARE(media.count(), fills ? 0 : 1);
        QCOMPARE(browser.form()->fileNameBox->text(), fills ? first.data().toString() : QString());
        if (mode == 2) {
            // A selected result beats the typed name.
            results->searchView()->selectionModel()->select(first, QItemSelectionModel::Select);
            browser.form()->fileNameBox->setText(QStringLiteral("typed"));
            call(&browser, "load");
            QCOMPARE(browser.result(), int(QDialog::Accepted));
            // For an online result the chosen path is the item's content address, which ends in
            // the title, and not the title alone.
            QCOMPARE(browser.selectedPath(), QStringLiteral("http://127.0.0.1/media/Alpha-fish-Photo-1"));
        }
    }
    OnlineSearchWorker::setServicesMaker({});
}

void TestFileBrowser::filterDuringAndAfterARun()
{
    OnlineSearchWorker::setServicesMaker(
        [](const OnlineSearchWorker &worker) { return QList<SearchService *>{new TestService("Alpha", worker.imageType())}; });
    FileBrowser browser(m_docs, nullptr);
    browser.form()->searchBox->setText(QStringLiteral("fish"));
    // Holds the worker inside doSearch(), so that the filter below certainly arrives while the
    // search runs.
    gate = true;
    call(&browser, "startSearch");
    QSignalSpy redo(&browser, &FileBrowser::redoSearch);
    QTRY_VERIFY(FileBrowserShared::instance().searchThread);
    // During a run no second search starts. The filter goes out with the redoSearch signal, whose
    // second argument is the new image type.
    QVERIFY(QMetaObject::invokeMethod(&browser, "applyProviderFilter", Q_ARG(QString, "Alpha"), Q_ARG(QString, "Line")));
    QCOMPARE(redo.count(), 1);
    QCOMPARE(redo.first().value(1).toString(), QStringLiteral("Line"));
    gate = false;
    QTRY_VERIFY(!FileBrowserShared::instance().searchThread);
    auto *results = qobject_cast<FileSearchResults *>(browser.section("Alpha"));
    QVERIFY(results);

    // After the run: a new images-only search into the same section.
    QVERIFY(QMetaObject::invokeMethod(&browser, "applyProviderFilter", Q_ARG(QString, "Alpha"), Q_ARG(QString, "Clipart")));
    // Still one signal: with no run to redo, the filter started a search of its own. The section
    // is the same object as before, now with two rows whose titles contain "Clipart".
    QCOMPARE(redo.count(), 1);
    QTRY_COMPARE(results->model()->rowCount(), 2);
    QCOMPARE(browser.section("Alpha"), results);
    QCOMPARE(results->model()->index(0, 0).data().toString(), QStringLiteral("Alpha-fish-Clipart-1"));
    QTRY_VERIFY(!FileBrowserShared::instance().searchThread);
    OnlineSearchWorker::setServicesMaker({});
}

// Tapping a filter while the search runs: the image section stays the
// current tab, at its place, with the filter checked, and fills again.
void TestFileBrowser::aFilterKeepsItsTab()
{
    OnlineSearchWorker::setServicesMaker([](const OnlineSearchWorker &worker) {
        return QList<SearchService *>{new GatedPreviewService("Bing Images", worker.imageType()),
                                      new GatedPreviewService("Beta", worker.imageType())};
    });
    FileBrowser browser(m_docs, nullptr);
    browser.show();
    QTabWidget *tabs = browser.form()->tabWidget;
    browser.form()->searchBox->setText(QStringLiteral("fish"));
    gate = true;
    call(&browser, "startSearch");
    // The three tabs are there although the gate is shut, because these services hold back their
    // previews and not their results.
    QTRY_COMPARE(tabs->count(), 3);
    auto *images = qobject_cast<FileSearchResults *>(browser.section("Bing Images"));
    QVERIFY(images);
    QCOMPARE(tabs->indexOf(images), 1);
    QCOMPARE(tabs->currentWidget(), images);

    auto *clipart = images->findChild<QToolButton *>(QStringLiteral("filter_clipart"));
    QVERIFY(clipart);
    QTest::mouseClick(clipart, Qt::LeftButton);
    // The old results disappear as soon as the filter is tapped, before the worker has anything
    // new to show.
    QCOMPARE(images->model()->rowCount(), 0);
    gate = false;
    QTRY_VERIFY_WITH_TIMEOUT(!FileBrowserShared::instance().searchThread, 20000);

    QCOMPARE(browser.section("Bing Images"), images);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->indexOf(images), 1);
    QCOMPARE(tabs->currentWidget(), images);
    QVERIFY(clipart->isChecked());
    // Two rows and not four: what the interrupted pass had found must not mix with the results for
    // the new filter.
    QCOMPARE(images->model()->rowCount(), 2);
    QCOMPARE(images->model()->index(0, 0).data().toString(), QStringLiteral("Bing Images-fish-Clipart-1"));
    QCOMPARE(images->model()->index(1, 0).data().toString(), QStringLiteral("Bing Images-fish-Clipart-2"));
    auto *beta = qobject_cast<FileSearchResults *>(browser.section("Beta"));
    // The redone search must not fill the other section twice either.
    QCOMPARE(beta->model()->rowCount(), 2);
    // searchProviders() is shared by the whole process, so the image type is put back to "Photo",
    // which the titles expected in other tests contain.
    searchProviders()->bingImageType = QStringLiteral("Photo");
    OnlineSearchWorker::setServicesMaker({});
}

void TestFileBrowser::archiveFolder()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("src/safetyLibrary/signs");
    QVERIFY(QDir().mkpath(source));
    QImage picture(240, 120, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(source + "/exit.png"));
    QVERIFY(picture.save(source + "/fire.png"));
    const QString archive = dir.filePath("safetyLibrary.zip");
    QProcess zip;
    // Run from inside "src", zip stores paths relative to it, such as
    // safetyLibrary/signs/exit.png. The archive itself lies outside that folder and so does not
    // end up in its own contents.
    zip.setWorkingDirectory(dir.filePath("src"));
    zip.start(QStringLiteral("/usr/bin/zip"), {"-q", "-r", "-P", "secret", archive, "."});
    QVERIFY(zip.waitForFinished(30000));
    QCOMPARE(zip.exitCode(), 0);
    // The source has to be set before the browser is made, so that the library can appear in quick
    // access. The password must be the one given to zip above.
    setSafetyLibraryAccessSource([archive] {
        SafetyLibraryAccess access;
        access.enabled = true;
        access.archivePath = archive;
        access.password = "secret";
        return access;
    });
    {
        FileBrowser browser(m_docs, nullptr);
        const QModelIndex library = quickItem(browser, QStringLiteral("Safety Library"));
        QVERIFY(library.isValid());
        const QModelIndex signs = quickItem(browser, QStringLiteral("signs"));
        QVERIFY(signs.isValid());
        // The folders inside the archive become child items of the library; tapping one opens its
        // pictures in a tab of their own.
        QCOMPARE(signs.parent(), library);
        QVERIFY(QMetaObject::invokeMethod(&browser, "quickAccessClicked", Q_ARG(QModelIndex, signs)));
        QVERIFY(browser.form()->busyIndicator->isHidden());
        QTRY_COMPARE(browser.form()->tabWidget->count(), 2);
        auto *results = qobject_cast<FileSearchResults *>(browser.form()->tabWidget->widget(1));
        QVERIFY(results);
        QTRY_COMPARE(results->model()->rowCount(), 2);
        // Reading the archive has its own thread. It must be done before the browser and the
        // temporary folder disappear.
        QTRY_VERIFY(!FileBrowserShared::instance().archiveThread);
        QVERIFY(browser.form()->busyIndicator->isHidden());
        const QIcon icon = results->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!icon.isNull());

        // Mode 5 has no drive items.
        browser.setMode(5);
        QVERIFY(!quickItem(browser, QStringLiteral("Safety Library")).isValid());
    }
    // Removes the source, which would otherwise keep pointing later browsers at an archive that is
    // deleted with `dir`.
    setSafetyLibraryAccessSource({});
}

void TestFileBrowser::searchOptionsWriteBack()
{
    // The dialog works on this object through a pointer, so it has to outlive both dialogs below.
    SearchProviders switches;
    switches.nasa = false;
    switches.youtube = true;
    // The declined round comes first, while the switches still have their starting values. Nothing
    // may change then: nasa stays false and youtube true. After the accepted round both are
    // reversed.
    for (const bool accepted : {false, true}) {
        SearchOptions options(&switches, nullptr);
        options.findChild<QCheckBox *>("cbNASA")->setChecked(true);
        options.findChild<QCheckBox *>("cbYouTube")->setChecked(false);
        options.done(accepted ? QDialog::Accepted : QDialog::Rejected);
        QCOMPARE(switches.nasa, accepted);
        QCOMPARE(switches.youtube, !accepted);
    }
}

// The class is declared in this source file, so the code moc generates for it has to be included
// here, after the class.
QTEST_MAIN(TestFileBrowser)
#include "TestFileBrowser.moc"
