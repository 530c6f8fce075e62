// The lesson window opens lessons, scales them to the screen, closes with
// the unsaved-changes question and knows its button size.

#include "LessonWindowFixture.h"

#include "collaboration/AccountManager.h"
#include "document/AddPageCommand.h"
#include "instruments/Calculator.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Text.h"
#include "shapes/media/Image.h"
#include "tests/PackageSurgery.h"
#include "tests/QuietWait.h"
#include "tests/ZipFixture.h"
#include "tests/importexport/LegacyFixture.h"

#include <QPointer>
#include <QTextDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <qpa/qwindowsysteminterface.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

/// A zip holding one entry.
bool writePackage(const QString &path, const QString &entry, const QByteArray &bytes)
{
    // QuaZip writes through the zip handle, so the archive is opened before the entry and closed
    // after it.
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    QuaZipFile file(&zip);
    // A short write counts as failure too, so a test never goes on with half an entry.
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry)) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    zip.close();
    // Closing the zip writes its central directory, so the error is read only afterwards; asked
    // earlier it would miss a failure in that last step.
    return zip.getZipError() == 0;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a matching _data
// slot runs once for each row. Tests that can raise a message or question build an Answers object
// before the window; it supplies the choice, path or screen size and records what was shown.
class TestLessonWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadLesson_data();
    void loadLesson();
    void contentThatCannotBeShownIsToldOnce();
    void importLeavingContentOutSaysSoOnce();
    void boardSizeScalesShapes_data();
    void boardSizeScalesShapes();
    void closeLesson_data();
    void closeLesson();
    void saveThenCancelledBrowserKeepsTheWindow();
    void windowSystemCloseAsksFirst_data();
    void windowSystemCloseAsksFirst();
    void pageCommandsMoveTheCanvas();
    void buttonSize_data();
    void buttonSize();
    void secondWindowIsNotCurrentUntilShown();

private:
    QString writeLesson(const QString &name, QSize board = QSize());

    // One folder serves the whole run, so files of earlier rows are still there when a later row
    // uses the same name. Rows therefore remove or overwrite their target first.
    QTemporaryDir m_dir;
};

// Qt Test calls this before every test function and every data row. Objects left over from
// deleteLater() are destroyed here, so that a window from the row before cannot reach into the
// next one.
void TestLessonWindow::init()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Saves a lesson of two pages, the one a new Document already has and one appended, with a single
// box at (300, 300) on the first. The load and scaling tests count on these numbers. Returns an
// empty path when saving fails.
QString TestLessonWindow::writeLesson(const QString &name, QSize board)
{
    Document lesson;
    lesson.appendNewPage();
    addBox(lesson.pageAt(0), nullptr, 300, 300);
    // Both sizes get the same value. The default QSize() is invalid, with -1 for width and height,
    // and stands for a lesson that stored no board size.
    lesson.setBoardSize(board);
    lesson.setOriginalBoardSize(board);
    const QString path = m_dir.filePath(name);
    if (!lesson.save(path, QPixmap()))
        return {};
    return path;
}

void TestLessonWindow::loadLesson_data()
{
    // Each row names the file to open and a keyword or raw bytes from which loadLesson() builds
    // it. A new keyword needs its own branch there, or its text is written into the file as it
    // stands.
    QTest::addColumn<QString>("file");
    // "lesson" for a real lesson, "content.xml:..." for an IWB package,
    // "bomb", "cut file" and "cut description" for a lesson made unreadable
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("opens");
    // Part of the second line of the message, which names the cause.
    QTest::addColumn<QString>("reason");

    QTest::newRow("lesson") << "good.klp" << QByteArray("lesson") << true << QString();
    QTest::newRow("upper-case ending") << "GOOD.KLP" << QByteArray("lesson") << true << QString();
    // The content is a real lesson, so only the ending can be the cause of the refusal.
    QTest::newRow("unknown ending") << "good.lesson" << QByteArray("lesson") << false
                                    << "Files of this kind are not lessons.";
    // The bytes begin with the zip signature, so looking at the first four bytes is not enough to
    // refuse the file.
    QTest::newRow("damaged package") << "broken.klp" << QByteArray("PK\x03\x04 not really") << false
                                     << "cannot be opened as a package";
    QTest::newRow("package cut short") << "cut.klp" << QByteArray("cut file") << false
                                       << "cannot be opened as a package";
    QTest::newRow("description cut short") << "cut-description.klp" << QByteArray("cut description") << false
                                           << "The lesson description in";
    QTest::newRow("no description") << "empty.klp" << QByteArray("no description") << false
                                    << "(drawing.json)";
    QTest::newRow("zip bomb") << "bomb.klp" << QByteArray("bomb") << false << "(a zip bomb)";
    QTest::newRow("IWB not a package") << "board.iwb" << QByteArray("not a package") << false
                                         << "The file is not a zip archive.";
    // One page with a rectangle and one empty page, to meet the same checks as the written lesson:
    // two pages, one shape on the first.
    QTest::newRow("IWB package") << "board.iwb"
                                 << QByteArray("content.xml:<iwb><svg><page><rect/></page><page/></svg></iwb>") << true
                                 << QString();
    QTest::newRow("IWB package that throws") << "board.iwb" << QByteArray("content.xml:<iwb><svg>") << false
                                             << "The file is not an IWB file.";
    // Empty content matches no branch that writes a file, so nothing exists at this path; no other
    // row may use the name none.klp.
    QTest::newRow("missing file") << "none.klp" << QByteArray() << false << "does not exist";
    // Earlier packages the importer refuses name their reason too.
    QTest::newRow("earlier package") << "old.klx" << QByteArray("klx:lesson") << true << QString();
    QTest::newRow("earlier package, not a package") << "old.klx" << QByteArray("not a package") << false
                                                    << "is not a lesson package of the earlier program";
    QTest::newRow("earlier package with a trigger")
        << "old.klx" << QByteArray("klx:trigger") << false
        << "The lesson database is damaged: the table “Content” has a trigger.";
    QTest::newRow("earlier package whose database is a zip bomb")
        << "old.klx" << QByteArray("klx:bomb") << false << "is damaged or too large";
}

// Builds the file the row asks for, loads it into a window already marked as modified, and checks
// the window's state for success or failure. The branches compare keywords first and treat
// whatever is left as raw bytes, so their order matters.
void TestLessonWindow::loadLesson()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    Answers answers;
    QString path = m_dir.filePath(file);
    if (content == "cut file" || content == "cut description") {
        const QString written = writeLesson(QStringLiteral("source.klp"));
        // QFile::copy() does not overwrite, so a file left by an earlier row would make the copy
        // fail.
        QFile::remove(path);
        QVERIFY(QFile::copy(written, path));
        if (content == "cut file") {
            // A zip keeps its directory at the end, so dropping the second half takes the
            // directory away and the package cannot be opened at all.
            QFile cut(path);
            QVERIFY(cut.resize(cut.size() / 2));
        } else {
            // The zip stays whole and only the JSON inside stops in the middle of a shape, so the
            // error has to come from reading the description and not from opening the package.
            QVERIFY(PackageSurgery::replaceEntry(path, QStringLiteral("drawing.json"),
                                                 QByteArray("{\"pages\": [{\"shapes\": [{\"type\""), -1));
        }
    } else if (content == "no description") {
        QVERIFY(writeZip(path, {{"thumbnail.png", QByteArray()}}));
    } else if (content == "bomb") {
        // Inflates a thousand times its packed size.
        QVERIFY(writeZip(path, {{"drawing.json", QByteArray(32 << 20, ' ')}}));
    } else if (content.startsWith("klx:")) {
        // One lesson with two sheets and one shape on the first sheet, which again gives two pages
        // and one shape. The trigger row adds one statement to this otherwise good database, so
        // the trigger alone is the reason to refuse it.
        QStringList statements = legacy::schema();
        statements << QStringLiteral("INSERT INTO Lesson VALUES (1, 1, 'u', 'L', 1)")
                   << QStringLiteral("INSERT INTO Sheet VALUES (1, 1, '', 1)")
                   << QStringLiteral("INSERT INTO Sheet VALUES (2, 1, '', 2)")
                   << legacy::content(1, 1, QStringLiteral("SHAPE"), QString(), QString(),
                                      QStringLiteral("Vertices=[(0,0),(5,5)]"), QString(), 1);
        if (content == "klx:trigger")
            statements << QStringLiteral("CREATE TRIGGER grow AFTER INSERT ON Content BEGIN SELECT 1; END");
        QByteArray database;
        if (content == "klx:bomb") {
            // 64 MiB of spaces under the database's name; it packs very small, and the size has to
            // be noticed before anything is read as a database.
            database = QByteArray(64 << 20, ' ');
        } else {
            const QString databasePath = path + QStringLiteral(".s3db");
            // An empty string means success; on failure the comparison prints the text that came
            // back.
            QCOMPARE(legacy::writeDatabase(databasePath, statements), QString());
            database = legacy::readAll(databasePath);
            QFile::remove(databasePath);
        }
        QVERIFY(writeZip(path, {{"lesson.s3db", database}}));
    } else if (content.startsWith("content.xml:")) {
        // The prefix "content.xml:" is 12 characters long, so mid(12) leaves just the XML.
        QVERIFY(writePackage(path, QStringLiteral("content.xml"), content.mid(12)));
    } else if (content == "lesson") {
        const QString written = writeLesson(QStringLiteral("source.klp"));
        QFile::remove(path);
        QVERIFY(QFile::copy(written, path));
    } else if (!content.isEmpty()) {
        // WriteOnly truncates a file left by an earlier row, and the QFile closes at the end of
        // this block, so the bytes are on disk before the window opens the file.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    QPointer<MainWindow> window = new MainWindow;
    // Set beforehand so that the check after loading shows the flag being cleared, which has to
    // happen after a failed load as well.
    window->canvas()->setModified(true);
    // Qt Test fails the row if the announced warning does not come, so this also checks that the
    // failure is logged.
    if (!opens)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot open the lesson")));
    QCOMPARE(window->loadLesson(path, nullptr, true), opens);

    // The window keeps the path even when the file could not be opened.
    QCOMPARE(window->filePath(), path);
    QVERIFY(!window->canvas()->isModified());
    if (opens) {
        QCOMPARE(window->document()->pageCount(), 2);
        QCOMPARE(window->document()->pageAt(0)->shapes().size(), 1);
        QVERIFY(answers.messages.isEmpty());
    } else {
        // A failed load leaves one blank page without shapes or instruments, not a half-read
        // lesson.
        QCOMPARE(window->document()->pageCount(), 1);
        QVERIFY(window->document()->pageAt(0)->shapes().isEmpty());
        QVERIFY(window->document()->instruments().isEmpty());
        // The canvas must show the page of the document the window holds now; a page kept from
        // before the load would no longer belong to it.
        QCOMPARE(window->canvas()->page(), window->document()->pageAt(0));
        // The landed sentence first, the reader's reason under it.
        QCOMPARE(answers.messages.size(), 1);
        const QStringList lines = answers.messages.first().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("File Corrupt: Unfortunately the selected file could not be loaded."));
        QVERIFY2(lines.last().contains(reason), qPrintable(lines.last()));
    }
    delete window;
}

void TestLessonWindow::contentThatCannotBeShownIsToldOnce()
{
    // Two pictures on two pages whose bytes are no picture.
    Document lesson;
    lesson.appendNewPage();
    // Both pictures are given the same name, yet the message tells them apart: the saved lesson
    // numbers its images across the pages, from image0.png on, while pages are counted from 1.
    for (int page = 0; page < 2; ++page)
        lesson.pageAt(page)->addShape(
            std::make_shared<Image>(QByteArray("not a picture"), QStringLiteral("photo.png"), nullptr));
    const QString path = m_dir.filePath(QStringLiteral("unshown.klp"));
    QVERIFY(lesson.save(path, QPixmap()));

    Answers answers;
    MainWindow window;
    QVERIFY(window.loadLesson(path, nullptr, true));
    QCOMPARE(answers.messages.size(), 1);
    const QString message = answers.messages.first();
    QVERIFY2(message.startsWith(QStringLiteral("Some content could not be shown: ")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("“image0.png” on page 1")));
    QVERIFY(message.contains(QStringLiteral("“image1.png” on page 2")));
    // Content that could not be shown is no change by the user, so closing must not ask to save.
    QVERIFY(!window.canvas()->isModified());
}

void TestLessonWindow::importLeavingContentOutSaysSoOnce()
{
    // An IWB page with a plain text, two circles and a widget without a video.
    const QString path = m_dir.filePath(QStringLiteral("left-out.iwb"));
    QVERIFY(writePackage(path, QStringLiteral("content.xml"),
                         "<iwb><svg><page><circle r=\"4\"/><text x=\"10\" y=\"40\">Plain words</text>"
                         "<circle r=\"8\"/><g xlink:href=\"html/w\" xml:id=\"w\"/></page></svg></iwb>"));
    Answers answers;
    MainWindow window;
    QVERIFY(window.loadLesson(path, nullptr, true));
    // The text comes in,
    const QList<ShapePtr> shapes = window.document()->pageAt(0)->shapes();
    // Of the four elements on the page only the text becomes a shape; the circles and the widget
    // are left out.
    QCOMPARE(shapes.size(), 1);
    auto text = std::dynamic_pointer_cast<Text>(shapes.first());
    QVERIFY(text);
    QCOMPARE(text->document()->toPlainText(), QStringLiteral("Plain words"));
    // and what could not is named in one message.
    QCOMPARE(answers.messages.size(), 1);
    const QString message = answers.messages.first();
    QVERIFY2(message.startsWith(QStringLiteral("Some content was not imported: ")), qPrintable(message));
    // Left-out elements are grouped by kind with a count, so the two circles share one line and
    // the widget has its own.
    QVERIFY2(message.endsWith(QStringLiteral("\n\n“circle” elements: 2\nwidgets without a video: 1")), qPrintable(message));
}

void TestLessonWindow::boardSizeScalesShapes_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("factor");

    // The width decides here: 1280 / 1920 is about 0.667, while 1024 / 1080 would be about 0.948.
    // The box's left edge moves from 300 to 200 and its width shrinks from 100 to about 66.7.
    QTest::newRow("wide board on a smaller screen") << QSize(1920, 1080) << QSize(1280, 1024) << 1280.0 / 1920.0;
    QTest::newRow("same size") << QSize(1920, 1080) << QSize(1920, 1080) << 1.0;
    // Without a stored size there is nothing to scale from, so the shapes keep their coordinates
    // whatever the screen.
    QTest::newRow("no stored size") << QSize() << QSize(1280, 1024) << 1.0;
}

void TestLessonWindow::boardSizeScalesShapes()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, screen);
    QFETCH(double, factor);
    const QString path = writeLesson(QStringLiteral("board.klp"), stored);
    QVERIFY(!path.isEmpty());
    // The file must carry -1 for the missing size; otherwise this row would not test a lesson
    // without one.
    if (stored.isEmpty())
        QCOMPARE(drawingOf(path).value(QStringLiteral("originalBoardWidth")).toInt(), -1);
    Answers answers;
    // Replaces the real screen size, so the factor does not depend on the machine running the
    // test; it has to be set before the lesson is loaded.
    answers.screen = screen;
    MainWindow window;
    QVERIFY(window.loadLesson(path, nullptr, true));
    const QRectF box = window.document()->pageAt(0)->shapes().at(0)->boundingRect();
    QVERIFY2(qAbs(box.left() - 300 * factor) < 0.01, qPrintable(QString::number(box.left())));
    QVERIFY(qAbs(box.width() - 100 * factor) < 0.01);
}

void TestLessonWindow::closeLesson_data()
{
    QTest::addColumn<bool>("modified");
    // The choice is 0 for save, 1 for discard and 2 for cancel. The result uses the same numbers:
    // 0 closed with saving, 1 closed without, 2 still open.
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("startScreen");
    QTest::addColumn<bool>("loggedOut");

    // The choice in the unchanged rows is cancel, so a question asked by mistake would keep the
    // window open and fail the row. A free window that closes leads to the start screen, a split
    // one logs the account out instead, and a cancelled close does neither.
    QTest::newRow("unchanged, free") << false << 2 << false << 1 << true << true << false;
    QTest::newRow("unchanged, split") << false << 2 << true << 1 << true << false << true;
    QTest::newRow("discard, free") << true << 1 << false << 1 << true << true << false;
    QTest::newRow("discard, split") << true << 1 << true << 1 << true << false << true;
    QTest::newRow("cancel, free") << true << 2 << false << 2 << false << false << false;
    QTest::newRow("cancel, split") << true << 2 << true << 2 << false << false << false;
    QTest::newRow("save, free") << true << 0 << false << 0 << true << true << false;
    QTest::newRow("save, split") << true << 0 << true << 0 << true << false << true;
}

void TestLessonWindow::closeLesson()
{
    QFETCH(bool, modified);
    QFETCH(int, choice);
    QFETCH(bool, split);
    QFETCH(int, result);
    QFETCH(bool, closes);
    QFETCH(bool, startScreen);
    QFETCH(bool, loggedOut);
    Answers answers;
    answers.choice = choice;
    answers.path = m_dir.filePath(QStringLiteral("closing.klp"));
    // All rows save to the same name; with the old file gone, finding it later proves that this
    // row wrote it.
    QFile::remove(answers.path);
    int startScreens = 0;
    const MainWindow::StartScreenOpener opener = MainWindow::startScreenOpener();
    MainWindow::startScreenOpener() = [&](bool, std::function<void()>) { ++startScreens; };
    auto account = std::make_shared<Account>();
    account->id = 7;
    // Someone has to be logged in, or the rows that expect a logout could not tell it from the
    // starting state.
    AccountManager::instance()->setCurrentAccount(account);

    QWidget container;
    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    if (split)
        window->joinSplitScreen(&container);
    window->canvas()->setModified(modified);
    QSignalSpy saved(window.data(), &MainWindow::saveFinished);

    QCOMPARE(window->closeLesson(true), result);
    MainWindow::startScreenOpener() = opener;

    QCOMPARE(answers.questions, modified ? 1 : 0);
    // Checked before the wait below, so in the save rows too the start screen has to open during
    // closeLesson() and not when the file is done.
    QCOMPARE(startScreens, startScreen ? 1 : 0);
    QCOMPARE(!AccountManager::instance()->isLoggedIn(), loggedOut);
    if (choice == 0 && modified) {
        // Hidden at once, gone when the worker has written the file.
        QVERIFY(window && window->isHidden());
        QTRY_VERIFY(!window);
        QVERIFY(QFileInfo(answers.path).isFile());
    }
    // The test runs no event loop of its own here, so windows waiting for deleteLater() are
    // destroyed by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.isNull(), closes);
    if (!closes) {
        QVERIFY(!window->isHidden());
        QVERIFY(window->canvas()->isModified());
        // After a cancel the window must still sit where it was: inside the container when split,
        // without a parent when free.
        QCOMPARE(window->parentWidget() != nullptr, split);
        // Deleted here because a window that stayed open has no other owner when free, and when
        // split must go before the container leaves scope.
        delete window;
    }
    AccountManager::instance()->logout();
}

void TestLessonWindow::saveThenCancelledBrowserKeepsTheWindow()
{
    Answers answers;
    answers.choice = 0; // save, then the browser is cancelled (empty path)
    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    window->canvas()->setModified(true);
    // Cancelling the file browser counts as cancelling the close, so the result is 2 although the
    // answer to the question was save.
    QCOMPARE(window->closeLesson(true), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->canvas()->isModified());
    // The browser came up exactly once; a cancelled browser is not offered again.
    QCOMPARE(answers.modes, QList<int>{1});
    delete window;
}

void TestLessonWindow::windowSystemCloseAsksFirst_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("closes");
    QTest::newRow("unchanged") << false << 2 << true;
    QTest::newRow("changed, discarded") << true << 1 << true;
    QTest::newRow("changed, cancelled") << true << 2 << false;
}

void TestLessonWindow::windowSystemCloseAsksFirst()
{
    QFETCH(bool, modified);
    QFETCH(int, choice);
    QFETCH(bool, closes);
    Answers answers;
    answers.choice = choice;
    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    // windowHandle() is null until the native window exists, so the close event can be sent only
    // once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->canvas()->setModified(modified);

    // Alt+F4 or a title bar's close: a close event from the window system.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
    QTRY_COMPARE(answers.questions, modified ? 1 : 0);
    if (closes) {
        // The window may already be destroyed or only hidden at this point; the deferred deletes
        // below settle which.
        QTRY_VERIFY(!window || window->isHidden());
    } else {
        // The window has to stay visible for a while, since a close that is merely delayed would
        // slip past a single look.
        QVERIFY(expectQuietFor([&window] { return window && window->isVisible(); }));
        QVERIFY(window->canvas()->isModified());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.isNull(), closes);
    // The pointer is null when the window has closed, and deleting null does nothing, so both
    // outcomes share this line.
    delete window;
    AccountManager::instance()->logout();
}

void TestLessonWindow::pageCommandsMoveTheCanvas()
{
    MainWindow window;
    Document *lesson = window.document();
    auto page = std::make_shared<Page>(lesson);
    // Executing the command adds the page and also moves the canvas to it; undo has to bring the
    // canvas back, or it would go on showing a page that has left the lesson.
    lesson->execute(std::make_shared<AddPageCommand>(&window, page));
    QCOMPARE(lesson->pageCount(), 2);
    QCOMPARE(window.canvas()->page(), page);
    QVERIFY(window.canvas()->isModified());
    lesson->undo();
    QCOMPARE(lesson->pageCount(), 1);
    QCOMPARE(window.canvas()->page(), lesson->pageAt(0));
}

void TestLessonWindow::buttonSize_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    // At 1440 the size is a twentieth of the height, 72. The same share of 1080 would be 54, which
    // lies below the least size and becomes 60.
    QTest::newRow("1080 rises to the least") << 1080 << 60;
    QTest::newRow("1440") << 1440 << 72;
}

void TestLessonWindow::buttonSize()
{
    QFETCH(int, height);
    QFETCH(int, size);
    QCOMPARE(MainWindow::buttonSizeFor(height), size);
}

void TestLessonWindow::secondWindowIsNotCurrentUntilShown()
{
    auto *first = new MainWindow;
    first->showWindow(false);
    QCOMPARE(MainWindow::current, first);
    auto *second = new MainWindow;
    // Building a window must not take over the role of the current one; that happens in
    // showWindow().
    QCOMPARE(MainWindow::current, first);
    // Both spies are connected before the window is shown, because hasShown comes during
    // showWindow() itself.
    QSignalSpy shown(second, &MainWindow::hasShown);
    QSignalSpy faded(second, &MainWindow::transitionDone);
    second->showWindow(false);
    QCOMPARE(MainWindow::current, second);
    QCOMPARE(shown.count(), 1);
    QVERIFY(expectQuietFor(faded)); // shown without a fade
    delete second;
    delete first;
    // With both windows gone the static pointer has to be null, so that it never points to a
    // destroyed window.
    QVERIFY(!MainWindow::current);
}

// The windows are widgets, so the main function made here creates a QApplication. The moc file is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestLessonWindow)
#include "TestLessonWindow.moc"
