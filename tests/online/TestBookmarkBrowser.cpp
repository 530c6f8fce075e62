#include "app/LastDoubleClick.h"
#include "document/LinkOpener.h"
#include "online/BookmarkBrowser.h"
#include "online/BookmarkDelegate.h"
#include "online/BookmarksModel.h"
#include "online/BookmarksModelFolders.h"
#include "online/EnterUrlDialog.h"
#include "online/ImportBookmarksDialog.h"
#include "ui/Notification.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

// A folder is a bookmark with an empty address and the folder flag set; the flag has to be set by
// hand.
BookmarkPtr folder(const QString &name)
{
    auto node = std::make_shared<Bookmark>(name, QString());
    node->folder = true;
    return node;
}

/// Fills and accepts (or rejects) the next modal dialog.
void answerNext(bool accept, const QString &title = {}, const QString &url = {})
{
    // Must be queued before the call that opens the dialog, because that call returns only when
    // the dialog closes. The timer then fires inside the dialog's event loop. The values are
    // captured by copy, since answerNext() has long returned by that time. If no dialog is open
    // after 50 ms, nothing happens.
    QTimer::singleShot(50, [=] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Only the dialog with title and address fields is filled; a plain question or the import
        // dialog is just accepted or rejected.
        if (auto *enter = qobject_cast<EnterUrlDialog *>(dialog)) {
            enter->setTitle(title);
            enter->setUrl(url);
        }
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

/// The "Web links" dialog on a bookmark tree: the folder tree, the grid of the
/// chosen folder, and the changes that mark bookmarks.config for writing.
class TestBookmarkBrowser : public QObject
{
    Q_OBJECT

    BookmarksModel *model = nullptr;
    BookmarkBrowser *browser = nullptr;
    // Shares the node in the model's tree, so tests can read its children directly after a change
    // and find its index with indexOf().
    BookmarkPtr school;

private slots:
    // Builds the tree that the counts in the tests rely on: the root holds "Search" and "School",
    // and "School" holds the folder "Maths" and the bookmark "Atlas".
    void init()
    {
        // The time is shared by the whole process. Without the reset, a double click at the end of
        // one test could make the guard swallow the first one of the next.
        lastDoubleClickTime = 0;
        model = new BookmarksModel;
        // The root bookmark is itself row 0 of the model, so the entries a user sees are its
        // children and not top-level rows.
        const QModelIndex root = model->index(0, 0);
        model->appendBookmark(root, std::make_shared<Bookmark>("Search", "https://search.example/"));
        school = folder("School");
        model->appendBookmark(root, school);
        model->appendBookmark(model->indexOf(school), folder("Maths"));
        model->appendBookmark(model->indexOf(school), std::make_shared<Bookmark>("Atlas", "http://atlas.example/"));
        browser = new BookmarkBrowser;
        browser->setModel(model);
    }

    void cleanup()
    {
        // The browser goes first because it still shows the model.
        delete browser;
        delete model;
        school.reset();
    }

    void treeListsFoldersOnlyAndGridStartsAtRoot()
    {
        BookmarksModelFolders *folders = browser->folders();
        QCOMPARE(folders->rowCount(), 1);
        const QModelIndex rootFolder = folders->index(0, 0);
        QCOMPARE(folders->rowCount(rootFolder), 1); // "School", not "Search"
        QCOMPARE(folders->index(0, 0, rootFolder).data().toString(), QString("School"));
        QCOMPARE(browser->bookmarkView()->rootIndex(), model->index(0, 0));

        // The tree hands over an index of the folders-only model, while the grid's root is an
        // index of the full model, so the browser has to translate between the two. The comparison
        // below checks that it does.
        browser->treeClicked(folders->index(0, 0, rootFolder));
        QCOMPARE(browser->bookmarkView()->rootIndex(), model->indexOf(school));
        browser->goBack();
        QCOMPARE(browser->bookmarkView()->rootIndex(), model->index(0, 0));
        // Moving through folders is not a change, so it must not mark the bookmarks for writing.
        QVERIFY(!browser->isModified());
    }

    void doubleClickEntersFolderAndASecondWithinHalfASecondIsIgnored()
    {
        browser->doubleClicked(model->indexOf(school));
        QCOMPARE(browser->bookmarkView()->rootIndex(), model->indexOf(school));
        const QModelIndex maths = model->index(0, 0, model->indexOf(school));
        // Follows the first double click at once and falls within the guard time, so the grid must
        // stay in "School".
        browser->doubleClicked(maths);
        QCOMPARE(browser->bookmarkView()->rootIndex(), model->indexOf(school));
        // Moves the remembered click back by the guard time, so the next one counts as late enough
        // without the test having to wait.
        lastDoubleClickTime -= doubleClickGuardMs;
        browser->doubleClicked(maths);
        QCOMPARE(browser->bookmarkView()->rootIndex(), maths);
    }

    // In each row exactly one of "opened" and "notice" is filled: an address is either passed on
    // unchanged or refused with a notice that contains the given text.
    void doubleClickOpensByTheLinkRules_data()
    {
        QTest::addColumn<QString>("address"); // <dir>: a folder with the files below
        QTest::addColumn<QString>("opened");  // what reached the desktop, empty: nothing
        QTest::addColumn<QString>("notice");
        QTest::newRow("desktop entry") << "file://<dir>/x.desktop" << "" << "never start";
        QTest::newRow("script with a harmless name") << "file://<dir>/notes.txt.sh" << "" << "never start";
        QTest::newRow("javascript address") << "javascript:alert(1)" << "" << "Only web addresses";
        QTest::newRow("mail") << "mailto:head@school.example" << "" << "Only web addresses";
        QTest::newRow("page link") << "page://2" << "" << "Only web addresses";
        QTest::newRow("web page") << "https://example.org" << "https://example.org" << "";
        QTest::newRow("document, after the question") << "file://<dir>/notes.pdf" << "file://<dir>/notes.pdf" << "";
    }

    void doubleClickOpensByTheLinkRules()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        for (const char *name : {"x.desktop", "notes.txt.sh", "notes.pdf"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The two refused files hold a launcher's text, while the PDF starts with a PDF
            // header, so each row meets a real file on disk.
            file.write(QByteArray(name).endsWith(".pdf") ? "%PDF-1.4\n" : "[Desktop Entry]\nExec=xterm\n");
        }
        address.replace(QStringLiteral("<dir>"), dir.path());
        opened.replace(QStringLiteral("<dir>"), dir.path());
        QStringList reached;
        QStringList asked;
        // Takes the place of the desktop's opener and records the address. It refers to a local
        // list, so it must be taken out again before the test returns.
        LinkOpener::setOpenFunction([&reached](const QUrl &url) {
            reached << url.toString();
            return true;
        });
        // Answers yes to each question and records the path, so the test can count how often the
        // user would have been asked.
        LinkOpener::setConfirmFunction([&asked](const QString &path, QWidget *) {
            asked << path;
            return true;
        });
        model->appendBookmark(model->index(0, 0), std::make_shared<Bookmark>("Entry", address));
        QSignalSpy openedSpy(browser, &BookmarkBrowser::linkOpened);
        // Has to be announced before the double click. QtTest also fails the test if the announced
        // warning does not come, so this checks that the refusal is logged.
        if (!notice.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing to open")));
        // appendBookmark() puts the entry last: after "Search" and "School" it is row 2 of the
        // root.
        const QModelIndex entry = model->index(model->rowCount(model->index(0, 0)) - 1, 0, model->index(0, 0));
        browser->doubleClicked(entry);
        if (!notice.isEmpty()) {
            // A second try replaces the notice rather than piling another on it.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing to open")));
            lastDoubleClickTime -= doubleClickGuardMs;
            browser->doubleClicked(entry);
            // Objects given to deleteLater() normally wait for an event loop to run. Their
            // deletion is forced here, so that a replaced notice is not counted below.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Removes the functions that refer to this test's local lists, and does so before the
        // checks, because a failing QCOMPARE returns at once.
        LinkOpener::setOpenFunction({});
        LinkOpener::setConfirmFunction({});

        QCOMPARE(reached, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(openedSpy.count(), opened.isEmpty() ? 0 : 1);
        QCOMPARE(asked.size(), address.startsWith(QLatin1String("file:")) && !opened.isEmpty() ? 1 : 0);
        const QList<Notification *> notices = browser->findChildren<Notification *>();
        QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty()) {
            QVERIFY2(notices.first()->text().contains(notice), qPrintable(notices.first()->text()));
            QVERIFY(notices.first()->isError());
        }
    }

    void addedBookmarkLandsInTheShownFolder()
    {
        // The inner index is the root folder and its first child folder is "School", so the grid
        // now shows "School".
        browser->treeClicked(browser->folders()->index(0, 0, browser->folders()->index(0, 0)));
        answerNext(true, "Map", "http://map.example/");
        browser->addBookmark();
        // "Maths" and "Atlas" were there already, so the new entry is the third and comes last.
        QCOMPARE(school->children.size(), 3);
        QCOMPARE(school->children.last()->name, QString("Map"));
        QCOMPARE(school->children.last()->url, QString("http://map.example/"));
        QVERIFY(browser->isModified());

        answerNext(true, "Projects");
        browser->addFolder();
        QVERIFY(school->children.last()->folder);
        QCOMPARE(school->children.last()->name, QString("Projects"));
        // Counts the folders in "School": "Maths" and "Projects". "Map" and "Atlas" are bookmarks
        // and do not appear in the tree.
        QCOMPARE(browser->folders()->rowCount(browser->folders()->index(0, 0, browser->folders()->index(0, 0))), 2);
    }

    void cancelledDialogsChangeNothing()
    {
        // The fields are filled before the rejection, so the test shows that even typed text is
        // dropped.
        answerNext(false, "Never", "http://never.example/");
        browser->addBookmark();
        QCOMPARE(model->root()->children.size(), 2);
        QVERIFY(!browser->isModified());
        // Edit and remove need a selection.
        browser->edit();
        // No answer is queued for these two calls: with nothing selected they must return without
        // opening a dialog, which would otherwise wait for someone to close it.
        browser->remove();
        QCOMPARE(model->root()->children.size(), 2);
        QVERIFY(!browser->isModified());
    }

    void editAndRemoveTheSelectedEntry()
    {
        QListView *grid = browser->bookmarkView();
        const QModelIndex search = model->index(0, 0, model->index(0, 0));
        // Editing and removing act on the grid's selection, so the entry is selected there and not
        // just passed as an index.
        grid->selectionModel()->setCurrentIndex(search, QItemSelectionModel::ClearAndSelect);
        answerNext(true, "Finder", "https://finder.example/");
        browser->edit();
        QCOMPARE(model->root()->children.at(0)->name, QString("Finder"));
        QCOMPARE(model->root()->children.at(0)->url, QString("https://finder.example/"));
        QVERIFY(browser->isModified());

        grid->selectionModel()->setCurrentIndex(model->indexOf(school), QItemSelectionModel::ClearAndSelect);
        // Removing asks first. A rejected question leaves both entries in place, and an accepted
        // one takes "School" away with its contents.
        answerNext(false);
        browser->remove();
        QCOMPARE(model->root()->children.size(), 2);
        answerNext(true);
        browser->remove();
        QCOMPARE(model->root()->children.size(), 1);
        // "School" was the only folder below the root, so the tree must lose it along with the
        // grid.
        QCOMPARE(browser->folders()->rowCount(browser->folders()->index(0, 0)), 0);
    }

    void importDialogChecksFoldersWithTheirContents()
    {
        // Builds Bar > (Inner > Leaf, Other) by hand. No model appends these nodes, so children
        // and parent have to be set on both sides.
        auto bar = folder("Bar");
        auto inner = folder("Inner");
        auto leaf = std::make_shared<Bookmark>("Leaf", "https://leaf.example/");
        auto other = std::make_shared<Bookmark>("Other", "https://other.example/");
        inner->children << leaf;
        leaf->parent = inner;
        bar->children << inner << other;
        inner->parent = other->parent = bar;

        ImportBookmarksDialog dialog;
        dialog.setBookmarks({bar});
        BookmarksModel *m = dialog.model();
        ToggleCheckWholeRow toggle;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Plays a user's click in its two steps: the delegate gets the mouse release on the row,
        // then the dialog is told which row was clicked.
        auto click = [&](const BookmarkPtr &node) {
            const QModelIndex index = m->indexOf(node);
            QVERIFY(toggle.editorEvent(&release, m, QStyleOptionViewItem(), index));
            dialog.bookmarkClicked(index);
        };
        // Unchecking a folder unchecks everything below it.
        click(bar);
        QVERIFY(!bar->checked && !inner->checked && !leaf->checked && !other->checked);
        QVERIFY(dialog.selectedBookmarks().isEmpty());
        // Checking a leaf checks its folders, not its siblings.
        click(leaf);
        QVERIFY(leaf->checked && inner->checked && bar->checked);
        QVERIFY(!other->checked);
        QList<BookmarkPtr> chosen = dialog.selectedBookmarks();
        QCOMPARE(chosen.size(), 1);
        // The selection is a copy with an id of its own, so the caller can put it into another
        // tree without touching the nodes shown in the dialog.
        QVERIFY(chosen.at(0) != bar);
        QVERIFY(chosen.at(0)->id != bar->id);
        QCOMPARE(chosen.at(0)->children.size(), 1);
        QCOMPARE(chosen.at(0)->children.at(0)->children.at(0)->url, QString("https://leaf.example/"));
        // Parents in the copy must point into the copy and not back to the dialog's nodes.
        QCOMPARE(chosen.at(0)->children.at(0)->parent, chosen.at(0));
        // An unchecked folder is left out with its checked descendants.
        click(inner);
        QVERIFY(!inner->checked);
        // Set directly and not by a click, since a click on the leaf would check "Inner" again and
        // the case of a checked leaf in an unchecked folder could not arise.
        leaf->checked = true;
        for (BookmarkPtr &node : chosen)
            node->releaseTree();
        chosen = dialog.selectedBookmarks();
        QCOMPARE(chosen.size(), 1);
        // Only the copy of "Bar" is left: "Inner" is unchecked and takes "Leaf" with it, and
        // "Other" has been unchecked since the first click.
        QVERIFY(chosen.at(0)->children.isEmpty());
        for (BookmarkPtr &node : chosen)
            node->releaseTree();
    }

    void importedBookmarksLandUnderTheRoot()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("Favorites"));
        QFile file(dir.filePath("Favorites/Zoo.url"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("URL=https://zoo.example/\n");
        file.close();
        BookmarkSources sources;
        sources.favoritesFolder = dir.filePath("Favorites");
        // Only the favourites folder is given and no default browser is named, so the import reads
        // the file written above and not the bookmarks of the machine running the test.
        browser->setImportSources(sources);
        // "School" is shown during the import to prove that the shown folder does not matter here,
        // unlike when adding: the root grows from 2 to 3 entries and "School" keeps its 2.
        browser->treeClicked(browser->folders()->index(0, 0, browser->folders()->index(0, 0)));
        answerNext(true);
        browser->import();
        QCOMPARE(model->root()->children.size(), 3);
        QCOMPARE(model->root()->children.last()->url, QString("https://zoo.example/"));
        QCOMPARE(school->children.size(), 2);
        QVERIFY(browser->isModified());
    }

    void cellAddressLosesEverySchemePrefix_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("https") << "https://www.example.org/" << "www.example.org/";
        QTest::newRow("http") << "http://example.org" << "example.org";
        QTest::newRow("inner http") << "https://a.example/?u=http://b.example" << "a.example/?u=b.example";
        QTest::newRow("capitals stay") << "HTTP://x.example" << "HTTP://x.example";
    }
    void cellAddressLosesEverySchemePrefix()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QCOMPARE(BookmarkDelegate::shortAddress(address), shown);
    }
};

QTEST_MAIN(TestBookmarkBrowser)
#include "TestBookmarkBrowser.moc"
