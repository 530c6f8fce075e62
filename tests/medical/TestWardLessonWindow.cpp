// The ward table in the lesson window, fed over 127.0.0.1 by python3-hl7's
// MLLP client (mllp_send, run by Debian's python): an admission makes the
// lesson ask on close and is saved with it; undo of a record edited in its
// form leaves what the hospital sent after the edit and while the form was
// open, and the open form follows it; a schedule too large to show stays
// whole through attempted edits and a save.

#include "app/EducationEdition.h"
#include "canvas/Canvas.h"
#include "document/Attachment.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/LessonGrid.h"
#include "mainwindow/MainWindow.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalRecordDialog.h"
#include "medical/MedicalSchedule.h"
#include "shapes/ink/TextEditEx.h"
#include "shapes/media/Image.h"
#include "shapes/structured/Grid.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "tests/WhenShown.h"
#include "tests/mainwindow/LessonWindowFixture.h"
#include "tests/medical/KeptWardLesson.h"

#include <QApplication>
#include <QBuffer>
#include <QDateEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

class HealthEdition : public EducationEdition
{
public:
    bool hasHealth() const override { return true; }
};

const QString kMllpSend = QStringLiteral("/usr/bin/mllp_send");

/// Sends `messages` to the listener on `port` with mllp_send; the MSA
/// segments of the answers ("MSA|AA|<control id>").
QStringList sendWithPeer(int port, const QList<QByteArray> &messages)
{
    QTemporaryDir dir;
    QFile stream(dir.filePath(QStringLiteral("messages.mllp")));
    if (!stream.open(QIODevice::WriteOnly))
        return {};
    for (const QByteArray &text : messages)
        stream.write(QByteArray("\x0b") + text + QByteArray("\x1c\r"));
    stream.close();
    QProcess peer;
    peer.start(PeerCheck::python3(), {kMllpSend, QStringLiteral("-p"), QString::number(port), QStringLiteral("-f"),
                                      stream.fileName(), QStringLiteral("127.0.0.1")});
    // The acknowledgement waits for the schedule's verdict on this thread:
    // the event loop runs while the peer sends.
    if (!peer.waitForStarted(HangLimit::kMs)
        || !QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, HangLimit::kMs)
        || peer.exitStatus() != QProcess::NormalExit || peer.exitCode() != 0)
        return {};
    QStringList answers;
    for (const QByteArray &line : peer.readAllStandardOutput().split('\r')) {
        const int at = line.indexOf("MSA|");
        if (at >= 0)
            answers << QString::fromLatin1(line.mid(at)).remove(QChar(0x1C)).trimmed();
    }
    return answers;
}

/// An ADT message of `event` for the patient P100 ("Lee^Ann" unless
/// `name`): PV1 with room and bed of ward W3, the attending doctor and the
/// admission date when given.
QByteArray adt(const QByteArray &event, const QByteArray &control, const QByteArray &room, const QByteArray &bed,
               const QByteArray &doctor = QByteArray(), const QByteArray &admitted = QByteArray(),
               const QByteArray &name = "Lee^Ann")
{
    const QByteArray structure = event == "A08" ? QByteArray("ADT_A01") : QByteArray("ADT_") + event;
    QList<QByteArray> pv1;
    for (int field = 0; field <= 44; ++field)
        pv1.append(QByteArray());
    pv1[0] = "PV1";
    pv1[1] = "1";
    pv1[2] = "I";
    pv1[3] = "W3^" + room + "^" + bed;
    pv1[7] = doctor;
    pv1[44] = admitted;
    return "MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||ADT^" + event + "^" + structure + "|" + control
           + "|P|2.4\rEVN|" + event + "|20240105082900\rPID|1||P100||" + name + "\r" + pv1.join('|');
}

using TestDialogs::whenShown;

/// A lesson file at `path` with one empty ward table.
bool writeWardLesson(const QString &path)
{
    Document lesson;
    auto grid = makeLessonGrid(new MedicalSchedule, nullptr);
    grid->setBoundingRect(QRectF(50, 100, 1000, 500));
    lesson.pageAt(0)->addShape(grid);
    return lesson.save(path, QPixmap());
}

MedicalSchedule *scheduleOf(const std::shared_ptr<Grid> &grid)
{
    return grid ? qobject_cast<MedicalSchedule *>(grid->tableModel()) : nullptr;
}

QPointF controlButton(const std::shared_ptr<Grid> &grid, int index)
{
    return grid->controlButtonRect().center() + QPointF(index * grid->controlButtonStep(), 0);
}

} // namespace

class TestWardLessonWindow : public QObject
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
        // The listener answers the loopback sender alone, on any free port.
        MedicalGridSupport::Prompts prompts;
        prompts.connection = [](MedicalSchedule *, int &port, bool &stop) {
            port = 0;
            stop = false;
            return true;
        };
        prompts.tell = [this](const QString &title, const QString &text) { m_told << title + QStringLiteral(": ") + text; };
        MedicalGridSupport::setPrompts(prompts);
        m_told.clear();
    }
    void cleanupTestCase()
    {
        MedicalGridSupport::setPrompts({});
        Grid::setEdition(nullptr);
    }

    // An admission the hospital sends makes the lesson modified: closing it
    // asks, and "Save" writes the admitted patient into the file.
    void admissionAsksOnCloseAndIsSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ward.klp"));
        QVERIFY(writeWardLesson(path));
        Answers answers;
        answers.choice = 0;
        answers.path = dir.filePath(QStringLiteral("closed.klp"));
        QPointer<MainWindow> window = new MainWindow;
        MainWindow::current = window;
        window->resize(1200, 800);
        QVERIFY(window->loadLesson(path, nullptr, false));
        window->showWindow(false);
        const std::shared_ptr<Grid> grid = KeptWard::tableOn(*window->document());
        MedicalSchedule *schedule = scheduleOf(grid);
        QVERIFY(schedule);
        QVERIFY(grid->tap(controlButton(grid, 1), grid));
        QTRY_VERIFY_WITH_TIMEOUT(schedule->listeningPort() != 0, HangLimit::kMs);
        QVERIFY(!window->document()->isModified());

        QCOMPARE(sendWithPeer(schedule->listeningPort(), {adt("A01", "ADM-1", "12", "1", "D7^Moss^Rita")}),
                 QStringList{"MSA|AA|ADM-1"});
        QTRY_COMPARE_WITH_TIMEOUT(schedule->rowCount(), 1, HangLimit::kMs);
        QVERIFY(window->document()->isModified());
        QCOMPARE(window->document()->historySize(), 0);

        QCOMPARE(window->closeLesson(false), 0);
        QCOMPARE(answers.questions, 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(answers.path), HangLimit::kMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Document saved;
        QVERIFY(saved.load(answers.path));
        MedicalSchedule *reread = scheduleOf(KeptWard::tableOn(saved));
        QVERIFY(reread);
        QCOMPARE(reread->rowCount(), 1);
        QCOMPARE(reread->recordAt(0)->patientName, QStringLiteral("Ann Lee"));
        QCOMPARE(reread->recordAt(0)->roomNumber, QStringLiteral("12"));
    }

    // Notes written in a patient's record form, undone and redone: what the
    // hospital sent after the edit or while the form was open stays, and the
    // open form shows it. Ann Lee lies in room 12, bed 1, admitted on
    // 10 January by Dr Moss.
    void undoLeavesWhatTheWardSent_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("whileOpen");
        QTest::addColumn<QString>("ward");
        const QByteArray update = adt("A08", "UPD-1", "12", "1", "D9^Kay^Ann", "20240202", "Hall^Ann");
        const QByteArray transfer = adt("A02", "TRF-1", "205", "2");
        const QByteArray discharge = adt("A03", "DIS-1", "12", "1");
        const QString updated = QStringLiteral("Ann Hall in 12/1 since 2024-02-02, 2 doctors, on the board");
        const QString moved = QStringLiteral("Ann Lee in 205/2 since 2024-01-10, 1 doctors, on the board");
        const QString gone = QStringLiteral("Ann Lee in 12/1 since 2024-01-10, 1 doctors, off the board");
        QTest::newRow("an update after the edit") << update << false << updated;
        QTest::newRow("a transfer after the edit") << transfer << false << moved;
        QTest::newRow("an update while the form is open") << update << true << updated;
        QTest::newRow("a discharge while the form is open") << discharge << true << gone;
    }

    void undoLeavesWhatTheWardSent()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, whileOpen);
        QFETCH(QString, ward);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ward.klp"));
        QVERIFY(writeWardLesson(path));
        Answers answers;
        MainWindow window;
        MainWindow::current = &window;
        window.resize(1200, 800);
        QVERIFY(window.loadLesson(path, nullptr, false));
        window.showWindow(false);
        const std::shared_ptr<Grid> grid = KeptWard::tableOn(*window.document());
        MedicalSchedule *schedule = scheduleOf(grid);
        QVERIFY(schedule);
        QVERIFY(grid->tap(controlButton(grid, 1), grid));
        QTRY_VERIFY_WITH_TIMEOUT(schedule->listeningPort() != 0, HangLimit::kMs);
        const int port = schedule->listeningPort();
        QCOMPARE(sendWithPeer(port, {adt("A01", "ADM-1", "12", "1", "D7^Moss^Rita", "20240110")}),
                 QStringList{"MSA|AA|ADM-1"});
        QTRY_COMPARE_WITH_TIMEOUT(schedule->rowCount(), 1, HangLimit::kMs);
        const MedicalRecordPtr ann = schedule->patient(QStringLiteral("P100"));
        QVERIFY(ann);
        const auto state = [&] {
            return QStringLiteral("%1 in %2/%3 since %4, %5 doctors, %6")
                .arg(ann->patientName, ann->roomNumber, ann->bedNumber, ann->admissionDate.toString(Qt::ISODate))
                .arg(ann->doctors.size())
                .arg(schedule->rowOfPatient(ann->patientId) >= 0 ? QStringLiteral("on the board")
                                                                  : QStringLiteral("off the board"));
        };
        const QString before = state();
        const int steps = window.document()->historySize();

        QString shownWhileOpen;
        bool acted = false;
        whenShown("MedicalRecordDialog", [&](QDialog *shown) {
            auto *form = static_cast<MedicalRecordDialog *>(shown);
            form->notesBox()->setPlainText(QStringLiteral("Nil by mouth"));
            if (whileOpen) {
                const QStringList answered = sendWithPeer(port, {message});
                if (answered.size() == 1 && answered.first().startsWith(QStringLiteral("MSA|AA|"))) {
                    QTRY_VERIFY_WITH_TIMEOUT(state() != before, HangLimit::kMs);
                    shownWhileOpen = form->nameBox()->text() + QLatin1Char(' ')
                                     + form->admissionDateBox()->date().toString(Qt::ISODate);
                }
            }
            acted = true;
            form->okButton()->click();
        });
        grid->editRecord(0);
        QVERIFY(acted);
        QCOMPARE(ann->notesPlain, QStringLiteral("Nil by mouth"));
        QCOMPARE(window.document()->historySize(), steps + 1);
        if (whileOpen) {
            // The form showed the hospital's update; its write-back kept it.
            if (message.contains("A08"))
                QCOMPARE(shownWhileOpen, QStringLiteral("Ann Hall 2024-02-02"));
            QCOMPARE(state(), ward);
        } else {
            QCOMPARE(sendWithPeer(port, {message}).size(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(state(), ward, HangLimit::kMs);
        }

        window.document()->undo();
        QCOMPARE(ann->notesPlain, QString());
        QCOMPARE(state(), ward);
        window.document()->redo();
        QCOMPARE(ann->notesPlain, QStringLiteral("Nil by mouth"));
        QCOMPARE(state(), ward);
        schedule->stopListening();
    }

    // A lesson whose ward schedule is too large to show: the table's add
    // buttons and its HL7 button tell why they do nothing, the lesson stays
    // unmodified, and a save writes the schedule's text and the pictures its
    // records name exactly as the file held them.
    void keptScheduleStaysWholeThroughAnAttemptedEdit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.klp"));
        const KeptWard::Lesson kept = KeptWard::write(path, dir.path());
        QVERIFY(!kept.schedule.isEmpty());
        Answers answers;
        MainWindow window;
        MainWindow::current = &window;
        window.resize(1200, 800);
        QVERIFY(window.loadLesson(path, nullptr, false));
        window.showWindow(false);
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY2(answers.messages.first().startsWith(QStringLiteral("Some content could not be shown: ")),
                 qPrintable(answers.messages.first()));
        const std::shared_ptr<Grid> grid = KeptWard::tableOn(*window.document());
        MedicalSchedule *schedule = scheduleOf(grid);
        QVERIFY(schedule && schedule->holdsKeptSchedule());

        // The teacher would add a record and a column, and start the listener.
        MedicalGridSupport::Prompts prompts;
        prompts.newRecord = [](MedicalSchedule &, const MedicalRecordPtr &record, Canvas *,
                               MedicalGridSupport::RecordWrite &) {
            record->patientName = QStringLiteral("Bo Roe");
            return true;
        };
        prompts.columns = [](QVector<MedicalSchedule::CustomColumn> &columns, bool &) {
            columns.append({QStringLiteral("Diet"), 0});
            return true;
        };
        prompts.connection = [](MedicalSchedule *, int &port, bool &stop) {
            port = 0;
            stop = false;
            return true;
        };
        prompts.tell = [this](const QString &title, const QString &text) { m_told << title + QStringLiteral(": ") + text; };
        MedicalGridSupport::setPrompts(prompts);
        for (int button = 0; button < 3; ++button)
            QVERIFY(grid->tap(controlButton(grid, button), grid));
        QCOMPARE(schedule->rowCount(), 0);
        QCOMPARE(m_told.size(), 3);
        QVERIFY(m_told.at(1).endsWith(QStringLiteral("The HL7 listener does not start on it.")));
        QVERIFY(!schedule->isListening());
        QVERIFY(!window.document()->isModified());

        const QString saved = dir.filePath(QStringLiteral("saved.klp"));
        QVERIFY(window.saveNow(saved, QSize(), {}, {}));
        const QByteArray drawing = KeptWard::entry(saved, QStringLiteral("drawing.json"));
        QVERIFY(drawing.contains("\"medicalSchedule\": " + kept.schedule));
        for (const QString &name : kept.entries) {
            QVERIFY(!KeptWard::entry(path, name).isEmpty());
            QCOMPARE(KeptWard::entry(saved, name), KeptWard::entry(path, name));
        }
    }

private:
    HealthEdition m_health;
    QStringList m_told;
};

QTEST_MAIN(TestWardLessonWindow)
#include "TestWardLessonWindow.moc"
