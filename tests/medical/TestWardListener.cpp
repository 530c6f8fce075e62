// The ward schedule's HL7 listener as the table's connection dialog and the
// sending system see it: a second table on a port that another one holds
// says it cannot bind (in the schedule's state and in the dialog, also when
// that changes while the dialog is open); messages the ward changes nothing
// for are answered AE with the reason, which the program's log writer keeps
// (python3-hl7's mllp_send as the sender); and a stop while a message waits
// for the schedule's verdict neither hangs nor applies it.

#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "app/Logger.h"
#include "app/Settings.h"
#include "hl7/HL7SocketServer.h"
#include "medical/MedicalConnectDialog.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalSchedule.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"

namespace {

const QString kMllpSend = QStringLiteral("/usr/bin/mllp_send");

/// An ADT message of `type` (MSH-9) with control ID `id` and the segments
/// after EVN.
QByteArray message(const QByteArray &type, const QByteArray &id, const QByteArray &segments)
{
    return "MSH|^~\\&|REG|WARD|kelpa|SCHOOL|20240105083000||" + type + "|" + id + "|P|2.4\r"
         + "EVN|A01|20240105082900\r" + segments;
}

/// Sends `text` with mllp_send to 127.0.0.1:port, the event loop running
/// meanwhile (the schedule decides the answer on this thread); the MSA
/// segment of the answer, empty when none came.
QString sendWithPeer(int port, const QByteArray &text, QString *failure)
{
    QTemporaryDir dir;
    QFile stream(dir.filePath(QStringLiteral("one.mllp")));
    if (!stream.open(QIODevice::WriteOnly))
        return {};
    stream.write(QByteArray("\x0b") + text + QByteArray("\x1c\r"));
    stream.close();
    QProcess peer;
    peer.start(kMllpSend, {QStringLiteral("-p"), QString::number(port), QStringLiteral("-f"), stream.fileName(),
                           QStringLiteral("127.0.0.1")});
    if (!QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, HangLimit::kMs)) {
        *failure = QStringLiteral("mllp_send did not end");
        peer.kill();
        peer.waitForFinished();
        return {};
    }
    if (peer.exitCode() != 0)
        *failure = QString::fromLocal8Bit(peer.readAllStandardError());
    for (const QByteArray &line : peer.readAllStandardOutput().split('\r')) {
        const int at = line.indexOf("MSA|");
        if (at >= 0)
            return QString::fromLatin1(line.mid(at)).remove(QChar(0x1C)).trimmed();
    }
    return {};
}

QByteArray wholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Runs `step` every 10 ms on the event loop until it returns true.
void everyTick(std::function<bool()> step)
{
    QTimer::singleShot(10, [step] {
        if (!step())
            everyTick(step);
    });
}

} // namespace

class TestWardListener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_logFolder.isValid());
        startLogger(m_logFolder.path());
        setHl7AllowedSenders({});
    }
    void cleanupTestCase() { stopLogger(); }

    // Two tables on one port: the second runs, binds nothing and says why;
    // its dialog shows it, and follows when the first lets the port go
    // while the dialog is open; then the second listens on that port.
    void secondTableOnAPortSaysItCannotBind()
    {
        MedicalSchedule first;
        first.startListening(0);
        QTRY_VERIFY_WITH_TIMEOUT(first.listeningPort() != 0, HangLimit::kMs);
        const int port = first.listeningPort();
        MedicalSchedule second;
        QSignalSpy changed(&second, &MedicalSchedule::hl7ClientChanged);
        second.startListening(port);
        QTRY_COMPARE_WITH_TIMEOUT(second.portProblem(), socketErrorText(EADDRINUSE), HangLimit::kMs);
        QVERIFY(changed.count() >= 1);
        QVERIFY(second.isListening());
        QCOMPARE(second.listeningPort(), 0);
        QCOMPARE(second.portInUse(), port);
        MedicalGridSupport support;
        QCOMPARE(support.connection(&second), GridScheduleSupport::PortUnavailable);
        QCOMPARE(support.connection(&first), GridScheduleSupport::Listening);
        QVERIFY(first.portProblem().isEmpty());

        QString shownWhileHeld;
        bool fits = false;
        bool hiddenAfterwards = false;
        MedicalConnectDialog *seen = nullptr;
        everyTick([&] {
            auto *dialog = qobject_cast<MedicalConnectDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            if (dialog != seen) {
                seen = dialog;
                QLabel *line = dialog->problemLabel();
                shownWhileHeld = line->isVisible() ? line->text() : QString();
                // The dialog grew to show the whole of its wrapped lines.
                fits = line->height() >= line->heightForWidth(line->width())
                    && line->geometry().bottom() < dialog->height();
                first.stopListening();
                return false;
            }
            if (dialog->problemLabel()->isVisible())
                return false;
            hiddenAfterwards = true;
            dialog->findChild<QPushButton *>(QStringLiteral("startBtn"))->click();
            return true;
        });
        int chosen = 0;
        bool stop = true;
        QVERIFY(MedicalGridSupport::defaultPrompts().connection(&second, chosen, stop));
        QCOMPARE(shownWhileHeld, MedicalConnectDialog::portProblemText(port, socketErrorText(EADDRINUSE)));
        QVERIFY(shownWhileHeld.contains(QString::number(port)));
        QVERIFY(fits);
        QVERIFY(hiddenAfterwards);
        QCOMPARE(chosen, port);
        QTRY_COMPARE_WITH_TIMEOUT(second.listeningPort(), port, HangLimit::kMs);
        QCOMPARE(support.connection(&second), GridScheduleSupport::Listening);
        second.stopListening();
    }

    // Each message the ward changes nothing for is answered AE with the
    // reason (the sender learns it did not arrive), and the log writer gets
    // the answer with the control ID; the rows stay as they were.
    void ignoredMessagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("answer");
        const QByteArray anonymous = "PID|1||||Doe^Jane||19700312|F\r";
        QTest::newRow("admission naming no patient")
            << message("ADT^A01^ADT_A01", "NOPID-1", "PV1|1|I|W1^201^A")
            << "MSA|AE|NOPID-1|No patient is named in the message";
        QTest::newRow("transfer naming no patient")
            << message("ADT^A02^ADT_A02", "NOPID-2", "PV1|1|I|W1^201^A")
            << "MSA|AE|NOPID-2|No patient is named in the message";
        QTest::newRow("discharge without patient ID of a bed not on the schedule")
            << message("ADT^A03^ADT_A03", "NOBED-3", anonymous + "PV1|1|I|W9^999^Z")
            << "MSA|AE|NOBED-3|No patient ID, and no bed of the ward schedule is named";
        QTest::newRow("update without patient ID of a bed not on the schedule")
            << message("ADT^A08^ADT_A01", "NOBED-4", anonymous + "PV1|1|I|W9^999^Z")
            << "MSA|AE|NOBED-4|No patient ID, and no bed of the ward schedule is named";
        QTest::newRow("other event without patient ID")
            << message("ADT^A05^ADT_A05", "OTHER-5", anonymous + "PV1|1|I|W1^201^A")
            << "MSA|AE|OTHER-5|Event A05 without patient ID changes nothing on the ward schedule";
        QTest::newRow("admission of a patient")
            << message("ADT^A01^ADT_A01", "ADM-6", "PID|1||100234^^^HOSP^MR||Doe^John||19700312|M\rPV1|1|I|W1^201^A")
            << "MSA|AA|ADM-6";
    }
    void ignoredMessagesAreRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, answer);
        KL_REQUIRE_PEER(PeerCheck::programExists(kMllpSend),
                        "python3-hl7's mllp_send is not installed (scripts/install-deps.sh)");
        MedicalSchedule schedule;
        schedule.startListening(0);
        QTRY_VERIFY_WITH_TIMEOUT(schedule.listeningPort() != 0, HangLimit::kMs);
        QString failure;
        QCOMPARE(sendWithPeer(schedule.listeningPort(), text, &failure), answer);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const bool applied = answer.startsWith(QLatin1String("MSA|AA"));
        QCOMPARE(schedule.rowCount(), applied ? 1 : 0);
        schedule.stopListening();

        if (applied)
            return;
        const QStringList fields = answer.split(QLatin1Char('|'));
        QVERIFY(loggedEntry(QStringLiteral("HL7 message %1 ").arg(fields.value(2)),
                            QStringLiteral("answered AE - ") + fields.value(3)));
    }

    // Stopped while a message waits for the schedule's verdict (this
    // thread, not running its loop): the stop returns, the sender gets AE or
    // a closed connection, and the message is never applied.
    void stopWhileAMessageAwaitsTheVerdict()
    {
        MedicalSchedule schedule;
        schedule.startListening(0);
        QTRY_VERIFY_WITH_TIMEOUT(schedule.listeningPort() != 0, HangLimit::kMs);
        FileDescriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(schedule.listeningPort()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(client.get(), reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
        const QByteArray frame = "\x0b" + message("ADT^A01^ADT_A01", "WAIT-1",
                                                  "PID|1||100234^^^HOSP^MR||Doe^John||19700312|M\rPV1|1|I|W1^201^A")
                               + "\x1c\r";
        QCOMPARE(::send(client.get(), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL), ssize_t(frame.size()));
        // Without the event loop: the verdict cannot come meanwhile.
        QElapsedTimer waited;
        waited.start();
        while (!schedule.awaitsVerdict() && waited.elapsed() < HangLimit::kMs)
            QThread::yieldCurrentThread();
        QVERIFY(schedule.awaitsVerdict());
        schedule.stopListening();
        QVERIFY(!schedule.isListening());
        QCoreApplication::processEvents();
        QCOMPARE(schedule.rowCount(), 0);
        char answer[512] = {};
        const ssize_t n = ::recv(client.get(), answer, sizeof answer - 1, 0);
        QVERIFY2(n <= 0 || QByteArray(answer, int(n)).contains("MSA|AE|WAIT-1|The ward schedule stopped receiving"),
                 answer);
        // Answered by the stop (the socket may be gone by then), not by the
        // end of the wait.
        QVERIFY(loggedEntry(QStringLiteral("HL7 message WAIT-1 "),
                            QStringLiteral("answered AE - The ward schedule stopped receiving")));
    }

private:
    /// Whether the log writer's file holds an entry with both texts.
    bool loggedEntry(const QString &part, const QString &otherPart)
    {
        activeLogger()->flush();
        const QString log = QString::fromLatin1(wholeFile(activeLogger()->filePath()));
        for (const QString &entry : log.split(QStringLiteral("\n\n"))) {
            if (entry.contains(part) && entry.contains(otherPart))
                return true;
        }
        qWarning().noquote() << "not in the log:" << part << otherPart;
        return false;
    }

    QTemporaryDir m_logFolder;
};

QTEST_MAIN(TestWardListener)
#include "TestWardListener.moc"
