// How long a ward table's HL7 listener lives in the lesson window: once a
// close of its lesson is decided no sender is answered AA for what will not
// be saved (a message waiting for the schedule's verdict is answered AE, the
// port goes), unless the close is cancelled or its save fails and the window
// comes back listening; and a table taken off the lesson's pages stops
// listening and frees its port, while one moved into a group goes on. The
// senders are python3-hl7's mllp_send (Debian's python) and plain sockets,
// on 127.0.0.1.

#include "app/EducationEdition.h"
#include "app/FileDescriptor.h"
#include "canvas/Canvas.h"
#include "canvas/Eraser.h"
#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/LessonGrid.h"
#include "mainwindow/MainWindow.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalSchedule.h"
#include "shapes/ink/Scribble.h"
#include "shapes/structured/Grid.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "tests/mainwindow/LessonWindowFixture.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

class HealthEdition : public EducationEdition
{
public:
    bool hasHealth() const override { return true; }
};

const QString kMllpSend = QStringLiteral("/usr/bin/mllp_send");

/// An A01 admission with control ID `control` of patient `id` (room 12, bed
/// `bed`).
QByteArray admission(const QByteArray &control, const QByteArray &id, const QByteArray &bed)
{
    return "MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^A01^ADT_A01|" + control
         + "|P|2.4\rEVN|A01|20240105082900\rPID|1||" + id + "||Lee^Ann\rPV1|1|I|W3^12^" + bed;
}

/// Sends `text` with mllp_send to 127.0.0.1:port, the event loop running
/// meanwhile (the schedule decides the answer on this thread); the MSA
/// segment of the answer, empty when none came.
QString sendWithPeer(int port, const QByteArray &text)
{
    QTemporaryDir dir;
    QFile stream(dir.filePath(QStringLiteral("one.mllp")));
    if (!stream.open(QIODevice::WriteOnly))
        return {};
    stream.write("\x0b" + text + "\x1c\r");
    stream.close();
    QProcess peer;
    peer.start(PeerCheck::python3(), {kMllpSend, QStringLiteral("-p"), QString::number(port), QStringLiteral("-f"),
                                      stream.fileName(), QStringLiteral("127.0.0.1")});
    if (!peer.waitForStarted(HangLimit::kMs)
        || !QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, HangLimit::kMs))
        return {};
    for (const QByteArray &line : peer.readAllStandardOutput().split('\r')) {
        const int at = line.indexOf("MSA|");
        if (at >= 0)
            return QString::fromLatin1(line.mid(at)).remove(QChar(0x1C)).trimmed();
    }
    return {};
}

/// A connection to 127.0.0.1:port; invalid when refused (`refused` set).
FileDescriptor connectTo(int port, bool *refused = nullptr)
{
    FileDescriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(client.get(), reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    if (refused)
        *refused = !connected && errno == ECONNREFUSED;
    return connected ? std::move(client) : FileDescriptor();
}

/// A message sent on its own connection that waits for the schedule's
/// verdict: this thread runs no event loop until the listener waits for it.
struct WaitingMessage
{
    bool sendTo(int port, const QByteArray &text, const MedicalSchedule &schedule)
    {
        client = connectTo(port);
        const QByteArray frame = "\x0b" + text + "\x1c\r";
        if (!client
            || ::send(client.get(), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != ssize_t(frame.size()))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!schedule.awaitsVerdict() && waited.elapsed() < HangLimit::kMs)
            QThread::yieldCurrentThread();
        return schedule.awaitsVerdict();
    }
    /// The answer (empty when the connection closed without one), the event
    /// loop running until it comes.
    QByteArray answer()
    {
        pollfd fd{client.get(), POLLIN, 0};
        if (!QTest::qWaitFor([&] { return ::poll(&fd, 1, 0) > 0; }, HangLimit::kMs))
            return "no answer and no close";
        char bytes[1024] = {};
        const ssize_t n = ::recv(client.get(), bytes, sizeof bytes, 0);
        return n > 0 ? QByteArray(bytes, int(n)) : QByteArray();
    }
    FileDescriptor client;
};

MedicalSchedule *scheduleOf(const std::shared_ptr<Grid> &grid)
{
    return grid ? qobject_cast<MedicalSchedule *>(grid->tableModel()) : nullptr;
}

std::shared_ptr<Grid> tableOn(const Document &document)
{
    for (const ShapePtr &shape : document.pageAt(0)->shapes()) {
        if (auto grid = std::dynamic_pointer_cast<Grid>(shape))
            return grid;
    }
    return nullptr;
}

/// Taps the table's connection button (the port comes from the prompt).
bool tapConnect(const std::shared_ptr<Grid> &grid)
{
    return grid->tap(grid->controlButtonRect().center() + QPointF(grid->controlButtonStep(), 0), grid);
}

/// A lesson file at `path` with one empty ward table.
bool writeWardLesson(const QString &path)
{
    Document lesson;
    auto grid = makeLessonGrid(new MedicalSchedule, nullptr);
    grid->setBoundingRect(QRectF(50, 100, 800, 300));
    lesson.pageAt(0)->addShape(grid);
    return lesson.save(path, QPixmap());
}

/// Whether `grid` lies on a page of `lesson`, itself or in a group.
bool liesIn(const std::shared_ptr<Grid> &grid, const Document &lesson)
{
    for (const PagePtr &page : lesson.pages()) {
        if (page->locate(grid.get()))
            return true;
    }
    return false;
}

/// A stroke across (100 .. 500, y), on the canvas's page.
std::shared_ptr<Scribble> stroke(Canvas *canvas, double y)
{
    auto s = std::make_shared<Scribble>(canvas);
    for (double x = 100; x <= 500; x += 10)
        s->addPoint(QPointF(x, y), 10);
    s->finish(s);
    s->setLineWidth(10);
    return s;
}

} // namespace

class TestWardTableLife : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KL_REQUIRE_PEER(PeerCheck::programExists(kMllpSend),
                        "python3-hl7's mllp_send is not installed (scripts/install-deps.sh)");
        Grid::setEdition(&m_health);
    }
    void init()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_port = 0;
        MedicalGridSupport::Prompts prompts;
        prompts.connection = [this](MedicalSchedule *, int &port, bool &stop) {
            port = m_port;
            stop = false;
            return true;
        };
        MedicalGridSupport::setPrompts(prompts);
    }
    void cleanupTestCase()
    {
        MedicalGridSupport::setPrompts({});
        Grid::setEdition(nullptr);
    }

    // A message waits for the table's verdict as the lesson is closed. Once
    // the close is decided it is answered AE (or its connection closes), is
    // never applied, and a close with Save writes what came before it; a
    // cancelled close applies it. A close whose save fails brings the window
    // back, its table listening on its port again.
    void messageDuringACloseIsNotLost_data()
    {
        QTest::addColumn<int>("choice"); // the question's answer: 0 Save, 1 Discard, 2 Cancel
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<int>("result");
        QTest::newRow("Save") << 0 << true << false << 0;
        QTest::newRow("Discard") << 1 << true << false << 1;
        QTest::newRow("nothing to save") << 1 << false << false << 1;
        QTest::newRow("Cancel") << 2 << true << false << 2;
        QTest::newRow("Save, which fails") << 0 << true << true << 0;
    }
    void messageDuringACloseIsNotLost()
    {
        QFETCH(int, choice);
        QFETCH(bool, modified);
        QFETCH(bool, saveFails);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ward.klp"));
        QVERIFY(writeWardLesson(path));
        Answers answers;
        answers.choice = choice;
        // A plain file where the folder of the file to save should be.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        answers.path = dir.filePath(saveFails ? QStringLiteral("blocker/closed.klp") : QStringLiteral("closed.klp"));
        QPointer<MainWindow> window = new MainWindow;
        MainWindow::current = window;
        window->resize(1200, 800);
        QVERIFY(window->loadLesson(path, nullptr, false));
        window->showWindow(false);
        const std::shared_ptr<Grid> grid = tableOn(*window->document());
        MedicalSchedule *schedule = scheduleOf(grid);
        QVERIFY(schedule);
        QVERIFY(tapConnect(grid));
        QTRY_VERIFY_WITH_TIMEOUT(schedule->listeningPort() != 0, HangLimit::kMs);
        const int port = schedule->listeningPort();
        if (modified) {
            QCOMPARE(sendWithPeer(port, admission("ADM-1", "P100", "1")), QStringLiteral("MSA|AA|ADM-1"));
            QTRY_COMPARE_WITH_TIMEOUT(schedule->rowCount(), 1, HangLimit::kMs);
        }
        QCOMPARE(window->document()->isModified(), modified);

        WaitingMessage waiting;
        QVERIFY(waiting.sendTo(port, admission("ADM-2", "P200", "2"), *schedule));
        QCOMPARE(window->closeLesson(false), result);
        QCOMPARE(answers.questions, modified ? 1 : 0);
        const QByteArray answer = waiting.answer();
        if (result == 2) {
            QVERIFY2(answer.contains("MSA|AA|ADM-2"), answer.constData());
            QCOMPARE(schedule->rowCount(), 2);
            QVERIFY(schedule->isListening());
            delete window;
            return;
        }
        QVERIFY2(answer.isEmpty() || answer.contains("MSA|AE|ADM-2|The lesson of the ward table is closing"),
                 answer.constData());

        if (saveFails) {
            QTRY_VERIFY_WITH_TIMEOUT(!answers.messages.isEmpty(), HangLimit::kMs);
            QVERIFY2(answers.messages.first().startsWith(QStringLiteral("Save error")),
                     qPrintable(answers.messages.first()));
            QVERIFY(window && window->isVisible());
            QCOMPARE(schedule->rowCount(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(schedule->listeningPort(), port, HangLimit::kMs);
            QCOMPARE(sendWithPeer(port, admission("ADM-3", "P300", "3")), QStringLiteral("MSA|AA|ADM-3"));
            QCOMPARE(schedule->rowCount(), 2);
            delete window;
            return;
        }
        if (choice == 0) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(answers.path), HangLimit::kMs);
            Document saved;
            QVERIFY(saved.load(answers.path));
            MedicalSchedule *written = scheduleOf(tableOn(saved));
            QVERIFY(written);
            QCOMPARE(written->rowCount(), 1);
            QCOMPARE(written->recordAt(0)->patientId, QStringLiteral("P100"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window, HangLimit::kMs);
        bool refused = false;
        QVERIFY(!connectTo(port, &refused));
        QVERIFY(refused);
    }

    // A listening table that leaves the lesson's pages stops listening: its
    // port is refused, and another table can Start on it. Given back by
    // undo (redo for an undone insertion), it Starts on that port again. A
    // table moved into a group stays in the lesson and goes on listening;
    // one whose pages a lesson read into the window replaced stops, though
    // the step that put it there still holds it.
    void tableOffTheLessonStopsListening_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("deleted") << "delete" << true;
        QTest::newRow("its insertion undone") << "undo insertion" << true;
        QTest::newRow("its page deleted") << "delete page" << true;
        QTest::newRow("its group deleted") << "delete group" << true;
        QTest::newRow("its group erased into a copy") << "erase group" << true;
        QTest::newRow("moved into a group") << "group" << false;
        QTest::newRow("a lesson read in place of it") << "read lesson" << true;
    }
    void tableOffTheLessonStopsListening()
    {
        QFETCH(QString, way);
        QFETCH(bool, leaves);
        Answers answers;
        LessonWindowServices::instance().askQuestion = [](const QString &, const QString &, QWidget *) {
            return true;
        };
        MainWindow window;
        window.resize(1200, 800);
        window.showWindow(false);
        Canvas *canvas = window.canvas();
        Document *lesson = window.document();
        auto grid = makeLessonGrid(new MedicalSchedule, canvas);
        grid->setBoundingRect(QRectF(50, 100, 800, 300));
        canvas->addShape(grid);
        const auto partner = stroke(canvas, 550);
        lesson->pageAt(0)->addShape(partner);
        MedicalSchedule *schedule = scheduleOf(grid);
        QVERIFY(tapConnect(grid));
        QTRY_VERIFY_WITH_TIMEOUT(schedule->listeningPort() != 0, HangLimit::kMs);
        const int port = schedule->listeningPort();

        if (way.contains(QLatin1String("group"))) {
            canvas->deselectAll();
            canvas->toggleShapeSelection(grid);
            canvas->toggleShapeSelection(partner);
            canvas->groupShapes();
            canvas->deselectAll();
        }
        ShapePtr group;
        lesson->pageAt(0)->locate(grid.get(), &group);
        if (way == QLatin1String("delete") || way == QLatin1String("delete group")) {
            canvas->deleteShape(way == QLatin1String("delete") ? ShapePtr(grid) : group);
            canvas->finishPendingDeletes();
        } else if (way == QLatin1String("undo insertion")) {
            lesson->undo();
        } else if (way == QLatin1String("delete page")) {
            window.removePage();
        } else if (way == QLatin1String("read lesson")) {
            QTemporaryDir dir;
            const QString other = dir.filePath(QStringLiteral("other.klp"));
            QVERIFY(Document().save(other, QPixmap()));
            QVERIFY(window.loadLesson(other, nullptr, false));
        } else if (way == QLatin1String("erase group")) {
            // Across the stroke only: the group is replaced by a copy whose
            // table is another.
            auto eraser = std::make_shared<Eraser>(canvas);
            eraser->setDiameter(20);
            eraser->addPoint(QPointF(300, 500), 0);
            eraser->addPoint(QPointF(300, 600), 0);
            eraser->finish(eraser);
            QVERIFY(!lesson->pageAt(0)->locate(grid.get()));
        }
        QCOMPARE(liesIn(grid, *lesson), !leaves);

        if (!leaves) {
            QVERIFY(group);
            QVERIFY(schedule->isListening());
            QCOMPARE(sendWithPeer(port, admission("GRP-1", "P100", "1")), QStringLiteral("MSA|AA|GRP-1"));
            QCOMPARE(schedule->rowCount(), 1);
            return;
        }
        QVERIFY(!schedule->isListening());
        bool refused = false;
        QVERIFY(!connectTo(port, &refused));
        QVERIFY(refused);
        {
            MedicalSchedule another;
            another.startListening(port);
            QTRY_COMPARE_WITH_TIMEOUT(another.listeningPort(), port, HangLimit::kMs);
            QVERIFY(another.portProblem().isEmpty());
        }

        if (way == QLatin1String("read lesson"))
            return;
        if (way == QLatin1String("undo insertion"))
            lesson->redo();
        else
            lesson->undo();
        QVERIFY(liesIn(grid, *lesson));
        QVERIFY(!schedule->isListening());
        m_port = port;
        QVERIFY(tapConnect(grid));
        QTRY_COMPARE_WITH_TIMEOUT(schedule->listeningPort(), port, HangLimit::kMs);
        QCOMPARE(sendWithPeer(port, admission("BACK-1", "P100", "1")), QStringLiteral("MSA|AA|BACK-1"));
        QCOMPARE(schedule->rowCount(), 1);
    }

private:
    HealthEdition m_health;
    int m_port = 0;
};

QTEST_MAIN(TestWardTableLife)
#include "TestWardTableLife.moc"
