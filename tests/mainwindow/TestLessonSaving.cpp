// Saving never loses a lesson: failures keep the old file and say so, the
// file holds the lesson as it was when the save began, instruments travel
// with it; file names stay in their folder; export and printing report.

#include "LessonWindowFixture.h"
#include "tests/HangLimit.h"

#include "app/DataPaths.h"
#include "document/FramedShape.h"
#include "document/RemoveShapeCommand.h"
#include "document/ShapeFactory.h"
#include "instruments/Calculator.h"
#include "lesson/LessonSession.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/TextEditSession.h"
#include "shapes/ink/Text.h"
#include "tests/PeerCheck.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/importexport/PostedInput.h"

#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// A page-bound instrument that only keeps a number.
class Marker : public Instrument
{
public:
    // Being page-bound, the marker is expected in the record of its page in drawing.json, not in
    // the lesson-wide list where the calculator goes.
    bool isPageBound() const override { return true; }
    void save(QJsonObject &json) override { json.insert(QStringLiteral("value"), value); }
    void load(const QJsonObject &json) override { value = json.value(QStringLiteral("value")).toInt(); }
    // This name is what a saved record carries as its "type".
    QString typeName() const override { return QStringLiteral("testMarker"); }
    int value = 0;
};

/// A picture that does not compress: its PNG takes about 3 MB.
QPixmap noise()
{
    // Random pixels leave PNG nothing to shorten. In saveFailures() the picture has to overrun a
    // limit of 64 KB, so a plain fill would not do here.
    QImage image(1000, 800, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The format uses 32 bits for each pixel, so a line can be filled one quint32 at a time.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = QRandomGenerator::global()->generate();
    }
    return QPixmap::fromImage(image);
}

} // namespace

// Saves, closes, exports and prints from lesson windows, with Answers in place of the dialogs, and
// then reads the written files back. Several tests queue a call just before a save starts: the
// save runs an event loop while it writes, so the call lands in the middle of it. closeLesson()
// with "Save" returns 0 and goes on in the background; the window deletes itself on success, which
// the tests see as a QPointer turning null.
class TestLessonSaving : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saveFailures_data();
    void saveFailures();
    void directSaveAsksForAPathWhenItHasNone();
    void inputDuringTheSaveIsNotWritten();
    void tapsGoOnDuringTheSave();
    void textBeingEditedIsSavedAndAskedAbout();
    void instrumentsTravelWithABackgroundSave();
    void closingASavedLessonSavesInPlace();
    void aCloseDuringASaveWaitsForItAndSavesTheBoard();
    void aSaveDuringASaveFollowsIt();
    void uniqueLessonPath_data();
    void uniqueLessonPath();
    void saveImageNames_data();
    void saveImageNames();
    void pageToPdfWritesTheChosenPages();
    void failedExportIsReported();
    void printPageIntoPdf();

private:
    QTemporaryDir m_dir;
};

// Runs deletions still pending from the test before, so that no old window lives on into the next
// one.
void TestLessonSaving::init()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Crosses the two ways a write can fail with the two ways a save can run: directly, or behind a
// closing window.
void TestLessonSaving::saveFailures_data()
{
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("fullDevice");

    QTest::newRow("unwritable folder, foreground") << false << false;
    QTest::newRow("unwritable folder, background") << true << false;
    QTest::newRow("device full half way, foreground") << false << true;
    QTest::newRow("device full half way, background") << true << true;
}

// A failed save must leave the window shown and the lesson modified, with one message and one
// saveFinished(false). The old file has to survive byte for byte, and where there was none, none
// may appear.
void TestLessonSaving::saveFailures()
{
    QFETCH(bool, background);
    QFETCH(bool, fullDevice);
    Answers answers;
    answers.choice = 0;
    QString path;
    QByteArray old;
    if (fullDevice) {
        path = m_dir.filePath(QStringLiteral("kept.klp"));
        // A valid lesson is put at the path first, and its bytes are kept to compare with after
        // the failed save.
        Document previous;
        QVERIFY(previous.save(path, QPixmap()));
        old = fileBytes(path);
        QVERIFY(!old.isEmpty());
    } else {
        // Below a plain file no folder can be made, for root too.
        QFile blocker(m_dir.filePath(QStringLiteral("plain-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        path = m_dir.filePath(QStringLiteral("plain-file/lesson.klp"));
    }
    answers.path = path;

    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    window->document()->pageAt(0)->setBackgroundImage(noise());
    window->canvas()->setModified(true);
    QSignalSpy finished(window.data(), &MainWindow::saveFinished);
    {
        // Limits files to 65536 bytes, far less than the noise picture needs, so the write breaks
        // off part of the way. The limit lasts until the block ends, so a background save has to
        // finish inside it.
        FileSizeLimit limit(fullDevice ? 64 * 1024 : RLIM_INFINITY);
        if (background) {
            // The result 0 says just that the save was started and the window hidden. The failure
            // becomes known with saveFinished, which is waited for while the limit still holds.
            QCOMPARE(window->closeLesson(false), 0);
            QVERIFY(window->isHidden());
            QTRY_COMPARE(finished.count(), 1);
        } else {
            QVERIFY(!window->saveTo(false, path, nullptr));
        }
    }
    // If the failed save had scheduled the window for deletion, this would carry it out and the
    // next check would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);
    QVERIFY(!window->isHidden());
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY2(answers.messages.at(0).startsWith(QStringLiteral("Save error: ")), qPrintable(answers.messages.at(0)));
    QVERIFY(window->canvas()->isModified());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    if (fullDevice)
        QVERIFY(fileBytes(path) == old);
    else
        QVERIFY(!QFileInfo::exists(path));
    delete window;
}

// The first direct save has to ask, and the path it gets is remembered, so the second does not.
// The recorded modes show how often the browser came.
void TestLessonSaving::directSaveAsksForAPathWhenItHasNone()
{
    Answers answers;
    answers.path = m_dir.filePath(QStringLiteral("first.klp"));
    MainWindow window;
    window.canvas()->setModified(true);
    window.homeSaveDirect(); // never saved: the browser comes
    QCOMPARE(answers.modes, QList<int>{1});
    QCOMPARE(window.filePath(), answers.path);
    QVERIFY(QFileInfo(answers.path).isFile());
    QVERIFY(!window.canvas()->isModified());

    window.homeSaveDirect(); // now it knows where
    QCOMPARE(answers.modes.size(), 1);

    // A cancelled browser saves nothing and keeps the path.
    window.homeSaveAs();
    // An empty path in the answer means a cancelled browser. The "Save As" before it still had a
    // path and went through.
    answers.path.clear();
    window.homeSaveAs();
    QCOMPARE(window.filePath(), m_dir.filePath(QStringLiteral("first.klp")));
    QVERIFY(answers.messages.isEmpty());
}

// The file must hold the lesson as it was when the save began. The removal is queued beforehand
// and runs while the file is written, so the page ends up empty although the file has the box.
void TestLessonSaving::inputDuringTheSaveIsNotWritten()
{
    Answers answers;
    const QString path = m_dir.filePath(QStringLiteral("snapshot.klp"));
    MainWindow window;
    const PagePtr page = window.document()->pageAt(0);
    const ShapePtr box = addBox(page, window.canvas(), 10, 10);
    window.canvas()->setModified(true);
    // A tap that deletes the shape, waiting in the queue when the save starts:
    // the progress box lets it through while the file is written.
    QMetaObject::invokeMethod(
        &window, [&] { window.canvas()->executeCommand(std::make_shared<RemoveShapeCommand>(box, page)); },
        Qt::QueuedConnection);

    // Runs an event loop while it writes, which is when the queued removal is carried out.
    QVERIFY(window.saveNow(path, QSize(), {}, {}));

    QVERIFY(page->shapes().isEmpty()); // the tap ran during the save
    QCOMPARE(savedShapeCount(path, 0), 1);
    // The removal came after the copy was taken, so a successful save must not clear the modified
    // state.
    QVERIFY(window.canvas()->isModified()); // what is on screen is not what was saved
    QVERIFY(answers.messages.isEmpty());
}

void TestLessonSaving::tapsGoOnDuringTheSave()
{
    // Unlike a load, the save behind the panel writes a copy, so the
    // teacher's taps are handled while it runs.
    Answers answers;
    MainWindow window;
    addBox(window.document()->pageAt(0), window.canvas(), 10, 10);
    QWidget other;
    other.resize(200, 100);
    auto *button = new QPushButton(QStringLiteral("Tap"), &other);
    // Gives the button a size of 120 by 40, so the click posted at (60, 20) hits its centre.
    button->setGeometry(20, 20, 120, 40);
    int taps = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++taps; });
    other.show();
    // Waiting handles events too, so it has to come before the tap is queued; afterwards the tap
    // would be used up before the save starts.
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The tap comes while the save is running: posted from its first report.
    QMetaObject::invokeMethod(
        this, [&] { postClick(button, QPoint(60, 20)); }, Qt::QueuedConnection);

    QVERIFY(window.saveNow(m_dir.filePath(QStringLiteral("taps.klp")), QSize(), {}, {}));
    // Compared directly after the save, with no further event loop, so the tap must have been
    // handled during it.
    QCOMPARE(taps, 1);
    QVERIFY(answers.messages.isEmpty());
}

// Text still open in an editor has to reach the file. Saving ends the edit first; closing does so
// as well, which turns a saved lesson into a modified one and brings up the question.
void TestLessonSaving::textBeingEditedIsSavedAndAskedAbout()
{
    Answers answers;
    answers.path = m_dir.filePath(QStringLiteral("editing.klp"));
    // Answers the keyboard question with no for the whole test; the empty function at the end
    // takes this answer away again.
    TextEditSession::setSystemKeyboardChooser([](QWidget *) { return false; });
    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    const PagePtr page = window->document()->pageAt(0);
    auto box = std::make_shared<Text>(window->canvas());
    box->setBoundingRect(QRectF(100, 100, 300, 80));
    page->addShape(box);

    // Given a box whose edit is open with typed text
    auto typeInto = [&box](const QString &text) {
        box->startEditing(false);
        TextEditSession *edit = TextEditSession::of(box.get());
        QVERIFY(edit);
        // Selecting everything first makes the new text replace the old, so the second edit leaves
        // "Tschüss" and not both words.
        edit->editor()->selectAll();
        edit->editor()->insertPlainText(text);
    };
    typeInto(QStringLiteral("Grüße"));

    // When the lesson is saved, the edit ends and the file holds the text
    window->homeSaveAs();
    // No session is left for the box: the save has closed the editor, not merely read from it.
    QVERIFY(!TextEditSession::of(box.get()));
    QVERIFY(QString::fromUtf8(zipEntry(answers.path, QStringLiteral("text0.html"))).contains(QStringLiteral("Grüße")));
    QVERIFY(!window->canvas()->isModified());

    // When the saved lesson is closed while a new edit is open, the typed
    // text makes it modified, so the question comes and the save keeps it
    typeInto(QStringLiteral("Tschüss"));
    answers.choice = 0;
    QCOMPARE(window->closeLesson(false), 0);
    // The lesson was unmodified before the second edit, so the question proves that the open text
    // was counted.
    QCOMPARE(answers.questions, 1);
    // The close saves in the background, and the window going away marks its end; the file is read
    // only after that.
    QTRY_VERIFY(!window);
    QVERIFY(QString::fromUtf8(zipEntry(answers.path, QStringLiteral("text0.html"))).contains(QStringLiteral("Tschüss")));
    TextEditSession::setSystemKeyboardChooser({});
}

// Saves one instrument of a page and one of the whole lesson through a closing window, then looks
// for each in its own place in the drawing and opens the lesson again.
void TestLessonSaving::instrumentsTravelWithABackgroundSave()
{
    Answers answers;
    answers.choice = 0;
    answers.path = m_dir.filePath(QStringLiteral("instruments.klp"));
    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    window->document()->appendNewPage();
    auto *marker = new Marker;
    marker->value = 42;
    window->document()->pageAt(1)->instruments().append(marker);
    // Without a change there would be no question and so no save; opening the calculator supplies
    // it.
    window->showCalculator(); // lesson-wide, and it modifies the lesson
    QVERIFY(window->openCalculator());

    QCOMPARE(window->closeLesson(false), 0);
    QVERIFY(window->isHidden());
    QVERIFY(!window->openCalculator()->isVisible()); // nothing shows while it is written
    QTRY_VERIFY(!window);

    const QJsonObject drawing = drawingOf(answers.path);
    // The calculator belongs to the whole lesson, so it is listed at the top level of the drawing,
    // while the marker is listed under its page, at index 1.
    QCOMPARE(drawing.value(QStringLiteral("instruments")).toArray().at(0).toObject().value(QStringLiteral("type")).toString(),
             QStringLiteral("calculator"));
    const QJsonObject onPage =
        drawing.value(QStringLiteral("pages")).toArray().at(1).toObject().value(QStringLiteral("instruments")).toArray().at(0).toObject();
    QCOMPARE(onPage.value(QStringLiteral("type")).toString(), QStringLiteral("testMarker"));
    QCOMPARE(onPage.value(QStringLiteral("value")).toInt(), 42);
    QCOMPARE(drawing.value(QStringLiteral("originalBoardWidth")).toInt(), 1920);
    QCOMPARE(drawing.value(QStringLiteral("originalBoardHeight")).toInt(), 1080);

    MainWindow reopened;
    reopened.showWindow(false);
    QVERIFY(reopened.loadLesson(answers.path, nullptr, true));
    QVERIFY(reopened.openCalculator());
    QVERIFY(reopened.openCalculator()->isVisible());
    // Bringing the calculator back while loading must not count as a change, unlike opening it by
    // hand.
    QVERIFY(!reopened.canvas()->isModified());
}

void TestLessonSaving::closingASavedLessonSavesInPlace()
{
    // As the home popup's Save: a lesson that has its file is saved there
    // when it is closed with "Save", without a browser.
    Answers answers;
    answers.choice = 0;
    answers.path = m_dir.filePath(QStringLiteral("in-place.klp"));
    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    const PagePtr page = window->document()->pageAt(0);
    addBox(page, window->canvas(), 10, 10);
    window->homeSaveAs();
    QCOMPARE(answers.modes, QList<int>{1});
    // One box is in the file now; the second is added after this save, so a count of 2 at the end
    // shows that the close wrote the file again.
    QCOMPARE(savedShapeCount(answers.path, 0), 1);

    addBox(page, window->canvas(), 200, 200);
    window->canvas()->setModified(true);
    answers.path.clear(); // a browser now would save nothing
    QCOMPARE(window->closeLesson(false), 0);
    QCOMPARE(answers.questions, 1);
    // The list still has the one entry from "Save As": the close asked its question but opened no
    // browser.
    QCOMPARE(answers.modes, QList<int>{1});
    QTRY_VERIFY(!window);
    QCOMPARE(savedShapeCount(m_dir.filePath(QStringLiteral("in-place.klp")), 0), 2);
    QVERIFY(answers.messages.isEmpty());
}

void TestLessonSaving::aCloseDuringASaveWaitsForItAndSavesTheBoard()
{
    // The Save's progress box lets taps through: "Home, Close, Save" while
    // it writes starts no second save beside it; the close waits, then
    // writes what is on the board, so the newer copy lands last.
    Answers answers;
    answers.choice = 0;
    answers.path = m_dir.filePath(QStringLiteral("close-while-saving.klp"));
    QPointer<MainWindow> window = new MainWindow;
    window->showWindow(false);
    const PagePtr page = window->document()->pageAt(0);
    // The large picture has to be written with every save, which gives the queued close a save to
    // run into.
    page->setBackgroundImage(noise());
    addBox(page, window->canvas(), 10, 10);
    window->homeSaveAs();
    QCOMPARE(savedShapeCount(answers.path, 0), 1);

    addBox(page, window->canvas(), 200, 200);
    window->canvas()->setModified(true);
    // Both values start out wrong, so the checks below fail if the queued call did not run during
    // the save.
    int closed = -1;
    bool twoAtOnce = true;
    QMetaObject::invokeMethod(
        window.data(),
        [&] {
            addBox(page, window->canvas(), 400, 400);
            window->canvas()->setModified(true);
            // Called from inside the event loop of homeSaveDirect(), so the first save is still
            // unfinished when the close begins.
            closed = window->closeLesson(false);
            // Read as soon as closeLesson() has returned: its own save must not be running yet,
            // because the first one cannot finish before this call hands control back.
            twoAtOnce = window->session()->backgroundSaveRunning();
        },
        Qt::QueuedConnection);
    window->homeSaveDirect();
    // Compared right after homeSaveDirect() returns, which shows that the close was made within
    // that save.
    QCOMPARE(closed, 0);
    QVERIFY(!twoAtOnce);
    QTRY_VERIFY_WITH_TIMEOUT(!window, 30000);
    // The boxes came before the first save, before the second, and during the second. All three
    // are in the file only if the close wrote the board after the running save.
    QCOMPARE(savedShapeCount(answers.path, 0), 3);
    QCOMPARE(answers.modes, QList<int>{1});
    QVERIFY(answers.messages.isEmpty());
}

void TestLessonSaving::aSaveDuringASaveFollowsIt()
{
    // A second Save tapped while the first writes waits for it and then
    // writes the board as it is then: the file ends with the newest copy.
    Answers answers;
    const QString path = m_dir.filePath(QStringLiteral("save-while-saving.klp"));
    answers.path = path;
    MainWindow window;
    window.showWindow(false);
    const PagePtr page = window.document()->pageAt(0);
    page->setBackgroundImage(noise());
    addBox(page, window.canvas(), 10, 10);
    window.homeSaveAs();
    addBox(page, window.canvas(), 200, 200);
    window.canvas()->setModified(true);
    // Attached after "Save As", so it counts the two overlapping saves and not the one before
    // them.
    QSignalSpy finished(&window, &MainWindow::saveFinished);
    QMetaObject::invokeMethod(
        &window,
        [&] {
            addBox(page, window.canvas(), 400, 400);
            window.canvas()->setModified(true);
            // Tapped while the outer homeSaveDirect() is still writing, so this save has to wait
            // for its turn.
            window.homeSaveDirect();
        },
        Qt::QueuedConnection);
    window.homeSaveDirect();
    // Both saves have reported by the time the outer call returns, so the file can be read without
    // waiting.
    QCOMPARE(finished.count(), 2);
    QVERIFY(finished.at(0).at(0).toBool());
    QVERIFY(finished.at(1).at(0).toBool());
    // The third box was added during the first of the two saves, so a count of 3 shows that the
    // follow-up save took the board anew.
    QCOMPARE(savedShapeCount(path, 0), 3);
    QVERIFY(!window.canvas()->isModified());
    QVERIFY(answers.messages.isEmpty());
}

// A taken name gets the first free number before its suffix: with lesson.klp, lesson_1.klp and
// lesson_2.klp there, the result is lesson_3.klp. A lesson suffix in capitals comes back in small
// letters. Parts that would lead out of the folder become underscores: in "../x" the two dots give
// one and the slash another, hence "__x".
void TestLessonSaving::uniqueLessonPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free name") << "free.klp" << QStringList() << "free.klp";
    QTest::newRow("three taken") << "lesson.klp" << QStringList{"lesson.klp", "lesson_1.klp", "lesson_2.klp"}
                                 << "lesson_3.klp";
    QTest::newRow("ending in capitals") << "LESSON.KLP" << QStringList{"LESSON.KLP"} << "LESSON_1.klp";
    QTest::newRow("parent folder in the name") << "../x" << QStringList() << "__x";
    QTest::newRow("absolute name") << "/etc/passwd" << QStringList() << "_etc_passwd";
    QTest::newRow("picture keeps its suffix") << "board.png" << QStringList{"board.png"} << "board_1.png";
}

void TestLessonSaving::uniqueLessonPath()
{
    QFETCH(QString, name);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    const QString folder = documentsPath();
    // The folder is emptied for every row, as files of an earlier row would count as taken names.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    for (const QString &file : existing) {
        QFile taken(folder + file);
        QVERIFY(taken.open(QIODevice::WriteOnly));
    }
    QCOMPARE(MainWindow::uniqueLessonPath(name), folder + expected);
}

// A suffix counts only in the file name, so the dot in "my.pics/board" does not stop ".png" from
// being added. An unknown suffix is kept and ".png" follows it: "x.xyz" becomes "x.xyz.png".
void TestLessonSaving::saveImageNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("no suffix") << "board" << "board.png" << QByteArray("png");
    QTest::newRow("dot in the folder only") << "my.pics/board" << "my.pics/board.png" << QByteArray("png");
    QTest::newRow("unknown suffix") << "x.xyz" << "x.xyz.png" << QByteArray("png");
    QTest::newRow("picture suffix") << "photo.jpg" << "photo.jpg" << QByteArray("jpeg");
}

void TestLessonSaving::saveImageNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    // One row writes into this folder, so it has to exist beforehand.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("my.pics")));
    Answers answers;
    answers.path = m_dir.filePath(chosen);
    MainWindow window;
    QPixmap picture(64, 48);
    picture.fill(Qt::darkGreen);
    window.saveImage(picture);
    // Pictures are asked for with mode 4, where lessons and the PDF export use mode 1.
    QCOMPARE(answers.modes, QList<int>{4});
    QCOMPARE(answers.nameFilters.first(), QStringLiteral("*.bmp"));
    // Opens the name the row expects, not the one chosen, so a wrong suffix shows up as an
    // unreadable file. The format and size then show that the picture itself was written.
    QImageReader reader(m_dir.filePath(written));
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(64, 48));
    QVERIFY(answers.messages.isEmpty());
}

// Chooses two of three pages and lets pdfinfo, a program from outside, count what was written. The
// order of the pages is not checked.
void TestLessonSaving::pageToPdfWritesTheChosenPages()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/pdfinfo")), "pdfinfo (poppler-utils)");
    Answers answers;
    answers.path = m_dir.filePath(QStringLiteral("pages.pdf"));
    QList<int> offered;
    LessonWindowServices::instance().choosePages = [&](Document *document, Canvas *, QWidget *, QList<int> *pages) {
        offered.append(document->pageCount());
        *pages = {2, 0};
        return true;
    };
    MainWindow window;
    window.resize(800, 600);
    window.document()->appendNewPage();
    window.document()->appendNewPage();
    window.pageToPdf();
    // A single entry of 3 shows that the page chooser came once and was given the whole lesson.
    QCOMPARE(offered, QList<int>{3});
    QCOMPARE(answers.modes, QList<int>{1});
    QProcess info;
    info.start(QStringLiteral("/usr/bin/pdfinfo"), {answers.path});
    QVERIFY(info.waitForFinished(HangLimit::kMs));
    // The word boundary after the 2 keeps a count such as 20 from matching.
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
    QVERIFY(answers.messages.isEmpty());
}

void TestLessonSaving::failedExportIsReported()
{
    Answers answers;
    // The folder is missing, so the PDF cannot be created although a path and a page were chosen.
    // The teacher must get exactly one message about it.
    answers.path = m_dir.filePath(QStringLiteral("no-such-folder/pages.pdf"));
    LessonWindowServices::instance().choosePages = [](Document *, Canvas *, QWidget *, QList<int> *pages) {
        *pages = {0};
        return true;
    };
    MainWindow window;
    window.resize(800, 600);
    window.pageToPdf();
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY(answers.messages.at(0).startsWith(QStringLiteral("Export error: ")));
}

// Prints into a PDF, has pdftoppm turn it into a picture and looks for the red of the shape, so
// the whole way from the page to the paper is covered.
void TestLessonSaving::printPageIntoPdf()
{
    KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/pdftoppm")), "pdftoppm (poppler-utils)");
    Answers answers;
    const QString pdf = m_dir.filePath(QStringLiteral("printed.pdf"));
    // Takes the place of the print dialog: it points the printer at a file and returns true, as if
    // the teacher had confirmed.
    LessonWindowServices::instance().askPrinter = [&](QPrinter *printer, QWidget *) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    };
    MainWindow window;
    window.showWindow(false); // the page is printed at the canvas's size
    // The picture has the same size as the frame it is given below, 200 by 150.
    QPixmap filling(200, 150);
    filling.fill(Qt::red);
    const std::shared_ptr<FramedShape> picture = ShapeFactory::createPictureShape(filling, window.canvas());
    QVERIFY(picture);
    picture->setBoundingRect(QRectF(100, 100, 200, 150));
    window.document()->pageAt(0)->addShape(picture);
    window.printPage();
    QVERIFY(answers.messages.isEmpty());
    QProcess render;
    // Renders at 20 dots per inch, which keeps the image small. With -singlefile the output name
    // gets no page number, so "printed" becomes printed.png.
    render.start(QStringLiteral("/usr/bin/pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-singlefile"), pdf,
                  m_dir.filePath(QStringLiteral("printed"))});
    QVERIFY(render.waitForFinished(HangLimit::kMs));
    QCOMPARE(render.exitCode(), 0);
    const QImage page(m_dir.filePath(QStringLiteral("printed.png")));
    QVERIFY(!page.isNull());
    // Somewhere on the page is the picture's red.
    bool red = false;
    // Looks at every second pixel in both directions and stops at the first hit. White paper has a
    // high red value too, so the green value must be low as well: (255, 0, 0) passes, (255, 255,
    // 255) does not.
    for (int y = 0; y < page.height() && !red; y += 2)
        for (int x = 0; x < page.width() && !red; x += 2)
            red = page.pixelColor(x, y).red() > 200 && page.pixelColor(x, y).green() < 60;
    QVERIFY(red);
}

QTEST_MAIN(TestLessonSaving)
#include "TestLessonSaving.moc"
