// The task e-mails: the message bodies, the SMTP sender against a real peer
// (aiosmtpd in plain, SMTPS and STARTTLS modes, tests/shapes/structured/
// smtp_peer.py, with a certificate for 127.0.0.1 made here by openssl), the
// notifications of the results, and an accepted edit mailing the people it
// added and removed.

#include "../../PeerCheck.h"
#include "../../TestFolders.h"
#include "../../QuietWait.h"
#include "tests/HangLimit.h"

#include "app/Clock.h"
#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "tests/ProbeDialogServices.h"
#include "document/Page.h"
#include "instruments/GroupMembersModel.h"
#include "shapes/structured/EmailWorker.h"
#include "shapes/structured/MailSender.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskDialog.h"
#include "ui/Notification.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Serves as the From address and, through serverFor(), as the SMTP login. That is why a failure
// reason that quotes the login is masked as well as one that quotes the password.
const QString kSender = QStringLiteral("teacher@school.example");
// The space matters: masking has to replace the whole phrase, so "Login denied for correct horse"
// must end as "Login denied for ***".
const QString kPassword = QStringLiteral("correct horse");

QString peerScript()
{
    return TestFolders::source(QStringLiteral("smtp_peer.py"));
}

// Asks the interpreter itself by importing the module. All three conditions count: a missing
// python3 or a hang fails waitForFinished(), a crash fails the exit status, and a missing module
// gives a non-zero exit code.
bool peerAvailable()
{
    QProcess probe;
    probe.start(PeerCheck::python3(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
    return probe.waitForFinished(HangLimit::kMs) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Makes a self-signed certificate for 127.0.0.1: <stem>.pem and <stem>.key.
bool makeCertificate(const QString &folder, const QString &stem)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", folder + "/" + stem + ".key", "-out",
                   folder + "/" + stem + ".pem"});
    // If openssl is not installed the process never starts, waitForFinished() returns false and
    // the exit code is not looked at.
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

// One run of the peer; stopped (stdin closed, then killed if needed) when destroyed.
class SmtpPeer
{
public:
    // Starts the script and blocks until it has printed its port. The run number in the output
    // folder keeps two peers of one mode apart: plainSendsNoLogin() starts "plain" twice under the
    // same temporary folder, and the second must not see the files of the first.
    SmtpPeer(const QString &mode, const QString &folder, const QStringList &extra = {})
        : m_out(folder + "/" + mode + QString::number(++s_runs))
    {
        QStringList args{peerScript(), "--mode", mode, "--out", m_out, "--cert", folder + "/server.pem",
                         "--key", folder + "/server.key", "--user", kSender, "--password", kPassword};
        m_process.start(PeerCheck::python3(), args + extra);
        // The wait returns false when the process ends or stays quiet past the limit. m_port then
        // stays 0, which the tests checking port() > 0 turn into a failure. A line "PORT 2525"
        // gives 2525, since mid(5) drops "PORT " with its blank.
        while (m_process.waitForReadyRead(HangLimit::kMs)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT ")) {
                m_port = line.mid(5).toInt();
                break;
            }
        }
    }
    ~SmtpPeer()
    {
        // Closing stdin is the peer's signal to quit. The second wait, after kill(), reaps the
        // process, so that QProcess is not destroyed while its child still runs.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    int port() const { return m_port; }
    QString out() const { return m_out; }
    // Lists the folder afresh on each call, so polling it sees mails as they arrive. message() and
    // envelope() both index this name-sorted list, so the same index means the same mail in both.
    QStringList messages() const
    {
        return QDir(m_out).entryList({"*.eml"}, QDir::Files, QDir::Name);
    }
    QByteArray message(int index) const
    {
        // An index past the end gives an empty name, so the path is the folder itself, open()
        // fails and the result is empty. A mail that never came therefore fails the comparison in
        // the test instead of crashing it.
        QFile file(m_out + "/" + messages().value(index));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QJsonObject envelope(int index) const
    {
        // The envelope lies beside its mail under the same stem: "x.eml" belongs to "x.json". A
        // missing file gives an empty object.
        QFile file(m_out + "/" + messages().value(index).replace(".eml", ".json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    // Tells whether the peer logged a login attempt at all, which is stricter than looking at the
    // login recorded with a delivered mail.
    bool sawAuth() const { return QFile::exists(m_out + "/auth.log"); }
    /// True once the "silent" peer has accepted a connection.
    bool sawConnection() const { return QFile::exists(m_out + "/connections.log"); }

private:
    static int s_runs;
    QString m_out;
    QProcess m_process;
    int m_port = 0;
};
int SmtpPeer::s_runs = 0;

// The encryption numbers pair with the peer modes in the tests below: 0 with "plain", 1 with
// "smtps", 2 with "starttls". User and password are filled in for all of them, so a plain run
// without a login shows that the sender held them back, not that it had none. An empty caFile
// leaves the check to the system's certificate store.
MailServer serverFor(const SmtpPeer &peer, int encryption, const QString &caFile)
{
    MailServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    server.encryption = encryption;
    server.user = kSender;
    server.password = kPassword;
    server.caFile = caFile;
    server.connectTimeoutMs = 10000;
    server.totalTimeoutMs = 20000;
    return server;
}

// The fixed task behind most tests. Priority 1 reads "Major", the date reads "Thu Dec 24 2026",
// and an empty template selects the plain text body. Tests that need other titles or descriptions
// build their EmailWorker directly.
EmailWorker worker(const QStringList &assigned, const QStringList &unassigned, const MailServer &server,
                   const QString &templateText = QString(), int priority = 1)
{
    return EmailWorker(assigned, unassigned, QStringLiteral("Read chapter 3"), priority,
                       QStringLiteral("Pages 10 to 20"), QDate(2026, 12, 24), server, kSender, templateText);
}

GroupMember person(const QString &name, const QString &email)
{
    GroupMember member;
    member.name = name;
    member.emailAddress = email;
    return member;
}

} // namespace

// The first tests need no peer and check texts, addresses and masking. The later ones start their
// own SmtpPeer and pass the flags found by initTestCase() to KL_REQUIRE_PEER, so what they depend
// on is probed once and not in each test.
class TestTaskEmail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // "server" is the certificate the peers present. "other" is an equally valid but unrelated
        // one, which otherCaFails() uses as the wrong authority.
        m_haveOpenssl = makeCertificate(m_dir.path(), "server") && makeCertificate(m_dir.path(), "other");
        m_havePeer = peerAvailable();
    }
    // --- bodies ----------------------------------------------------------------
    void emptyTemplateGivesFiveCrLfLines()
    {
        const EmailWorker w = worker({}, {}, MailServer());
        // Starts as the opposite of the expected answer, so the check also proves that
        // composeBody() writes the flag.
        bool html = true;
        const QString body = w.composeBody(QStringLiteral("A new task has been assigned to you"), &html);
        QVERIFY(!html);
        // The order is heading, title, priority, description, date, and the last line ends in CR
        // LF too.
        QCOMPARE(body, QStringLiteral("A new task has been assigned to you\r\nRead chapter 3\r\npriority: Major\r\n"
                                      "Pages 10 to 20\r\nThu Dec 24 2026\r\n"));
        QCOMPARE(body.count(QStringLiteral("\r\n")), 5);
    }

    void priorityOutsideTheNamesIsEmpty()
    {
        const EmailWorker w = worker({}, {}, MailServer(), QString(), 7);
        // The label stays and just the name is missing, so the number of lines does not change.
        // The null pointer shows that a caller may ignore the html flag.
        QVERIFY(w.composeBody(QStringLiteral("h"), nullptr).contains(QStringLiteral("\r\npriority: \r\n")));
        QCOMPARE(EmailWorker::priorityName(-1), QString());
        QCOMPARE(EmailWorker::priorityName(3), QStringLiteral("Trivial"));
    }

    void placeholdersFilledTwiceAndEscaped()
    {
        // Each placeholder stands twice, so a fill that stops after the first hit is caught. The
        // paragraph separator U+2029 before "end" must come out as a plain line feed.
        const QString templateText = QStringLiteral("<h2>{{summary}}</h2>{{summary}}|{{priority}}{{priority}}|"
                                                    "{{description}}/{{description}}|{{due-date}}{{due-date}}|"
                                                    "{{heading-text}}{{heading-text}}|\u2029end");
        // The title and description carry the characters that HTML gives a meaning: unescaped,
        // "<b>" would become markup in the mail. The line break in the description has to turn
        // into <br>, as HTML would otherwise show it as a blank.
        EmailWorker w(QStringList(), QStringList(), QStringLiteral("<b>Tom & Jerry</b>"), 2,
                      QStringLiteral("line \"one\"\nline <two>"), QDate(2026, 1, 5), MailServer(), kSender,
                      templateText);
        bool html = false;
        const QString body = w.composeBody(QStringLiteral("Heads <up>"), &html);
        QVERIFY(html);
        const QString summary = QStringLiteral("&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;");
        const QString description = QStringLiteral("line &quot;one&quot;<br>line &lt;two&gt;");
        QCOMPARE(body, QStringLiteral("<h2>%1</h2>%1|MinorMinor|%2/%2|Mon Jan 5 20262026|").arg(summary, description)
                           .replace("Mon Jan 5 20262026", "Mon Jan 5 2026Mon Jan 5 2026")
                       + QStringLiteral("Heads &lt;up&gt;Heads &lt;up&gt;|\nend"));

        EmailWorker plain(QStringList(), QStringList(), QStringLiteral("x"), 0, QString(), QDate(2026, 1, 5),
                          MailServer(), kSender, QStringLiteral("<p>no placeholders</p>"));
        QCOMPARE(plain.composeBody(QStringLiteral("h"), nullptr), QStringLiteral("<p>no placeholders</p>"));
    }

    // The template must be filled in one pass over its own text. With one replacement after
    // another, a placeholder typed into the title or description would be filled in turn.
    void valuesAreNotReadAsPlaceholders_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<QString>("body");
        QTest::newRow("title names the description")
            << "See {{description}}" << "Pages 10 to 20" << "<h2>{{summary}}</h2><p>{{description}}</p>"
            << "<h2>See {{description}}</h2><p>Pages 10 to 20</p>";
        QTest::newRow("description names the title and the date")
            << "Essay" << "{{summary}} by {{due-date}}" << "{{description}}|{{summary}}"
            << "{{summary}} by {{due-date}}|Essay";
        // The title "{{" followed by the template's own "description}}" spells a complete
        // placeholder in the output. It has to stay as text and not become "x".
        QTest::newRow("value builds a placeholder with the template")
            << "{{" << "x" << "{{summary}}description}}" << "{{description}}";
        // In "{{{summary}}}" the inner pair of braces is the placeholder, so title "A" gives "{A}"
        // with one brace left on each side. Unknown or unclosed names pass through unchanged.
        QTest::newRow("unknown and broken braces stay") << "A" << "B" << "{{nope}} {{summ {{{summary}}}"
                                                         << "{{nope}} {{summ {A}";
    }
    void valuesAreNotReadAsPlaceholders()
    {
        QFETCH(QString, summary);
        QFETCH(QString, description);
        QFETCH(QString, templateText);
        const EmailWorker w(QStringList(), QStringList(), summary, 1, description, QDate(2026, 1, 5), MailServer(),
                            kSender, templateText);
        QTEST(w.composeBody(QStringLiteral("Heads up"), nullptr), "body");
    }

    void builtInTemplateFillsEveryPlaceholder()
    {
        // Reads the template from the program's resources, so a placeholder lost while editing
        // that page shows up here.
        QFile file(QStringLiteral(":/task_template.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString builtIn = QString::fromUtf8(file.readAll());
        for (const char *placeholder : {"{{summary}}", "{{priority}}", "{{description}}", "{{due-date}}", "{{heading-text}}"})
            QVERIFY2(builtIn.contains(QLatin1String(placeholder)), placeholder);
        QCOMPARE(builtIn.count(QStringLiteral("data:image/png;base64,")), 2);
        // Nothing to fetch: the pictures travel inside the message.
        QVERIFY(!builtIn.contains(QLatin1String("src=\"http")));
        const EmailWorker w = worker({}, {}, MailServer(), builtIn);
        bool html = false;
        const QString body = w.composeBody(QStringLiteral("A new task has been assigned to you"), &html);
        QVERIFY(html);
        // No opening braces may be left, which would also reveal a misspelt placeholder that the
        // list above does not name.
        QVERIFY(!body.contains(QLatin1String("{{")));
        QVERIFY(body.contains(QLatin1String("<h2 style=\"margin: 8px 0;\">Read chapter 3</h2>")));
        QVERIFY(body.contains(QLatin1String("priority:Major")));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("plain") << "ada@school.example" << true;
        // SMTP commands are lines, so an address with a line break in it would put a second RCPT
        // command into the dialogue and reach a further recipient.
        QTest::newRow("CR LF") << "ada@school.example\r\nRCPT TO:<eve@evil.example>" << false;
        QTest::newRow("space") << "ada lovelace@school.example" << false;
        // One address stands for one message, so a comma list is refused as a whole and not split.
        QTest::newRow("comma") << "ada@school.example,eve@evil.example" << false;
        QTest::newRow("angle") << "<ada@school.example>" << false;
        QTest::newRow("no at") << "ada.school.example" << false;
        QTest::newRow("two at") << "ada@eve@school.example" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("tab") << "ada\t@school.example" << false;
    }
    void addresses()
    {
        QFETCH(QString, address);
        QTEST(MailSender::isAcceptableAddress(address), "acceptable");
    }

    void headerTexts()
    {
        QCOMPARE(MailSender::headerText(QStringLiteral("New task assigned")), QByteArray("New task assigned"));
        // Header fields are ASCII, so other text is sent as an encoded word: the UTF-8 bytes in
        // base64 between "=?UTF-8?B?" and "?=". Plain ASCII, as in the line before, stays
        // readable.
        QCOMPARE(MailSender::headerText(QStringLiteral("Grüße")),
                 "=?UTF-8?B?" + QStringLiteral("Grüße").toUtf8().toBase64() + "?=");
        // The CR LF pair shrinks to a single blank. The text behind it remains part of the subject
        // and cannot begin a Bcc header of its own.
        QCOMPARE(MailSender::headerText(QStringLiteral("a\r\nBcc: eve@evil.example")),
                 QByteArray("a Bcc: eve@evil.example"));
    }

    void failureReasonsAreMasked_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("masked");
        QTest::newRow("plain") << "Failed to connect to 127.0.0.1 port 25" << "Failed to connect to 127.0.0.1 port 25";
        QTest::newRow("the password") << "Login denied for correct horse" << "Login denied for ***";
        QTest::newRow("the login") << "535 teacher@school.example: bad credentials" << "535 ***: bad credentials";
        // "hunter2" is not the configured password, so it cannot be found by value. Here the
        // "password=" in front of it marks what has to be hidden.
        QTest::newRow("a key value") << "AUTH failed password=hunter2" << "AUTH failed password=***";
    }
    void failureReasonsAreMasked()
    {
        QFETCH(QString, reason);
        MailServer server;
        server.user = kSender;
        server.password = kPassword;
        QTEST(worker({}, {}, server).maskedReason(reason), "masked");
    }

    void aFailureTellsAndLogsItsReason()
    {
        // Nobody listens on the port: the sender fails at once, no peer needed.
        QTcpServer closed;
        // Port 0 lets the system pick a free port. It must be read before close(), because a
        // server that no longer listens reports port 0.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        MailServer server;
        server.host = QStringLiteral("127.0.0.1");
        server.port = closed.serverPort();
        closed.close();
        server.encryption = 0;
        server.user = kSender;
        server.password = kPassword;
        server.connectTimeoutMs = 10000;
        server.totalTimeoutMs = 10000;
        EmailWorker w = worker({"ada@school.example"}, {}, server);
        QSignalSpy failed(&w, &EmailWorker::emailError);
        // Has to be set up before the sending, and it also fails the test if the warning never
        // comes, so it checks the log line too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Task e-mail not sent: .+")));
        // Does its work within the call: the spies are read right afterwards without running an
        // event loop.
        w.sendEmails();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("ada@school.example"));
        const QString reason = failed.at(0).at(1).toString();
        QVERIFY(!reason.isEmpty());
        QVERIFY(!reason.contains(kPassword));

        // The card shows it in the failure notice.
        ManualClock clock;
        Canvas canvas;
        auto task = std::make_shared<Task>(&canvas);
        task->emailError(QStringLiteral("ada@school.example"), reason);
        const QList<Notification *> shown = canvas.findChildren<Notification *>();
        QCOMPARE(shown.size(), 1);
        // The reason follows the address after a colon. Without a reason the notice ends at the
        // address, as the "error" row of resultsShowForTwoSeconds_data() shows.
        QCOMPARE(shown.first()->text(), QStringLiteral("Error sending e-mail to ada@school.example: ") + reason);
        QVERIFY(shown.first()->isError());
    }

    // --- against the peer ------------------------------------------------------
    void threeMessagesInOrderOneRefused()
    {
        KL_REQUIRE_PEER(m_havePeer && m_haveOpenssl, "python3-aiosmtpd or openssl missing");
        SmtpPeer peer("starttls", m_dir.path(), {"--refuse", "bob@school.example", "--auth-required"});
        QVERIFY(peer.port() > 0);
        // Assigned people are mailed before unassigned ones, and the refused address stands in the
        // middle on purpose: the mail to cy shows that one failure does not end the run.
        EmailWorker w = worker({"ada@school.example", "bob@school.example"}, {"cy@school.example"},
                               serverFor(peer, 2, m_dir.path() + "/server.pem"));
        QSignalSpy sent(&w, &EmailWorker::emailSent);
        QSignalSpy failed(&w, &EmailWorker::emailError);
        QSignalSpy finished(&w, &EmailWorker::finished);
        w.sendEmails();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("ada@school.example"));
        QCOMPARE(sent.at(1).at(0).toString(), QStringLiteral("cy@school.example"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("bob@school.example"));
        // The server's refusal is the reason, without the login's password.
        QVERIFY(!failed.at(0).at(1).toString().isEmpty());
        QVERIFY(!failed.at(0).at(1).toString().contains(kPassword));

        // The peer stored two mails for three recipients, so index 1 is the one to cy and not the
        // refused one to bob.
        QCOMPARE(peer.messages().size(), 2);
        const QByteArray first = peer.message(0);
        QVERIFY(first.contains("Subject: New task assigned"));
        QVERIFY(first.contains("From: Kelpa Kanban board <teacher@school.example>"));
        QVERIFY(first.contains("To: <ada@school.example>"));
        QVERIFY(first.contains("text/plain; charset=UTF-8"));
        QVERIFY(first.contains("A new task has been assigned to you"));
        QVERIFY(peer.message(1).contains("Subject: Unassigned from task"));
        QVERIFY(peer.message(1).contains("You have been unassigned from this task"));
        QCOMPARE(peer.envelope(1).value("to").toVariant().toStringList(), QStringList({"cy@school.example"}));
        // Mode 2 logged in, after STARTTLS (the peer offers AUTH only then).
        QCOMPARE(peer.envelope(0).value("login").toString(), kSender);
    }

    void smtpsLogsIn()
    {
        KL_REQUIRE_PEER(m_havePeer && m_haveOpenssl, "python3-aiosmtpd or openssl missing");
        SmtpPeer peer("smtps", m_dir.path(), {"--auth-required"});
        QVERIFY(peer.port() > 0);
        // The template has markup, so this run also covers the HTML path: the content type changes
        // to text/html and the title is filled in between the tags.
        EmailWorker w = worker({"ada@school.example"}, {}, serverFor(peer, 1, m_dir.path() + "/server.pem"),
                               QStringLiteral("<p>{{summary}}</p>"));
        QSignalSpy sent(&w, &EmailWorker::emailSent);
        w.sendEmails();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(peer.envelope(0).value("login").toString(), kSender);
        QVERIFY(peer.message(0).contains("text/html; charset=UTF-8"));
        QVERIFY(peer.message(0).contains("<p>Read chapter 3</p>"));
    }

    void plainSendsNoLogin()
    {
        KL_REQUIRE_PEER(m_havePeer && m_haveOpenssl, "python3-aiosmtpd or openssl missing");
        {
            // The peer offers AUTH on the plain connection; the password still stays home.
            SmtpPeer peer("plain", m_dir.path(), {"--auth-on-plain"});
            EmailWorker w = worker({"ada@school.example"}, {}, serverFor(peer, 0, QString()));
            QSignalSpy sent(&w, &EmailWorker::emailSent);
            w.sendEmails();
            QCOMPARE(sent.count(), 1);
            QCOMPARE(peer.messages().size(), 1);
            QVERIFY(!peer.sawAuth());
            // isNull() is true for a stored JSON null and false for a missing key, so this also
            // requires that the peer wrote the envelope and recorded that nobody logged in.
            QVERIFY(peer.envelope(0).value("login").isNull());
        }
        {
            // A server that demands a login refuses: reported, nothing sent.
            SmtpPeer peer("plain", m_dir.path(), {"--auth-on-plain", "--auth-required"});
            EmailWorker w = worker({"ada@school.example"}, {}, serverFor(peer, 0, QString()));
            QSignalSpy failed(&w, &EmailWorker::emailError);
            w.sendEmails();
            QCOMPARE(failed.count(), 1);
            QVERIFY(peer.messages().isEmpty());
            QVERIFY(!peer.sawAuth());
        }
    }

    void crLfAddressRefusedBeforeConnecting()
    {
        KL_REQUIRE_PEER(m_havePeer, "python3-aiosmtpd missing");
        // The silent peer would hold any connection until the time-out.
        SmtpPeer peer("silent", m_dir.path());
        MailServer server = serverFor(peer, 0, QString());
        // Long limits, so that an attempt to connect would hang visibly here instead of ending
        // quickly in an error that looks like the expected refusal.
        server.connectTimeoutMs = 20000;
        server.totalTimeoutMs = 20000;
        EmailWorker w = worker({"ada@school.example\r\nRCPT TO:<eve@evil.example>"}, {}, server);
        QSignalSpy failed(&w, &EmailWorker::emailError);
        w.sendEmails();
        QCOMPARE(failed.count(), 1);
        // The peer is another process and could write its connection log a little later, so one
        // look straight after sendEmails() would prove nothing.
        QVERIFY(expectQuietFor([&] { return !peer.sawConnection(); }));
    }

    void otherCaFails()
    {
        KL_REQUIRE_PEER(m_havePeer && m_haveOpenssl, "python3-aiosmtpd or openssl missing");
        SmtpPeer peer("smtps", m_dir.path());
        // The peer presents server.pem while the sender trusts other.pem alone. The handshake has
        // to fail, and with it the sending, before any mail reaches the peer.
        MailSender sender(serverFor(peer, 1, m_dir.path() + "/other.pem"));
        MailMessage message{kSender, QString(), QStringLiteral("ada@school.example"), QStringLiteral("s"),
                            QStringLiteral("b"), false};
        QString error;
        QVERIFY(!sender.send(message, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(peer.messages().isEmpty());
        // The system store does not know the test certificate either.
        MailSender system(serverFor(peer, 1, QString()));
        QVERIFY(!system.send(message, &error));
    }

    void silentPeerEndsInAnError()
    {
        KL_REQUIRE_PEER(m_havePeer, "python3-aiosmtpd missing");
        SmtpPeer peer("silent", m_dir.path());
        MailServer server = serverFor(peer, 2, m_dir.path() + "/server.pem");
        // The peer accepts the connection and then says nothing, so just a time limit can end the
        // attempt. The limits are 1 and 1.5 seconds; the 30 seconds checked below leave room for a
        // slow machine and still tell a deadline from a hang.
        server.connectTimeoutMs = 1000;
        server.totalTimeoutMs = 1500;
        MailSender sender(server);
        QElapsedTimer timer;
        timer.start();
        QString error;
        QVERIFY(!sender.send({kSender, QString(), QStringLiteral("ada@school.example"), "s", "b", false}, &error));
        // The deadline ended it (curl names the time-out), long before a hang.
        QVERIFY2(error.contains(QLatin1String("timed out"), Qt::CaseInsensitive), qPrintable(error));
        QVERIFY2(timer.elapsed() < 30000, "hung past the deadline");
    }

    // --- results and the whole edit -------------------------------------------
    void resultsShowForTwoSeconds_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("sent") << false << "E-mail to ada@school.example sent successfully";
        QTest::newRow("error") << true << "Error sending e-mail to ada@school.example";
    }
    void resultsShowForTwoSeconds()
    {
        QFETCH(bool, error);
        QFETCH(QString, text);
        // Declared before the canvas and therefore destroyed after it. This clock stands still
        // unless it is moved, so the closing time can be compared exactly with now() + 2000 and
        // needs no tolerance.
        ManualClock clock;
        Canvas canvas;
        auto task = std::make_shared<Task>(&canvas);
        if (error)
            task->emailError(QStringLiteral("ada@school.example"));
        else
            task->emailSent(QStringLiteral("ada@school.example"));
        const QList<Notification *> shown = canvas.findChildren<Notification *>();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->text(), text);
        QCOMPARE(shown.first()->isError(), error);
        QCOMPARE(shown.first()->closeAtMs(), clock.now() + 2000);
    }

    void resultsShownTogetherDoNotOverlap()
    {
        ManualClock clock;
        Canvas canvas;
        // Gives the notices a real area to be placed in. Two results arriving at the same moment
        // must get different heights, or the second would cover the first.
        canvas.resize(1000, 800);
        canvas.show();
        auto task = std::make_shared<Task>(&canvas);
        task->emailSent(QStringLiteral("ada@school.example"));
        task->emailError(QStringLiteral("ben@school.example"));
        const QList<Notification *> shown = canvas.findChildren<Notification *>();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0)->y() != shown.at(1)->y());
    }

    void acceptedEditMailsAddedAndRemoved()
    {
        KL_REQUIRE_PEER(m_havePeer, "python3-aiosmtpd missing");
        SmtpPeer peer("plain", m_dir.path());
        // Here the mail data comes from the application's settings, as in real use, and not from a
        // MailServer built by the test. They must be in place before the first edit. Mode 0 needs
        // no certificate, so openssl is not required.
        setEmailServer(QStringLiteral("127.0.0.1"));
        setEmailPort(peer.port());
        setEmailEncryption(0);
        setEmailAddress(kSender);
        setTaskTemplate(QString());
        setEmailWhenAssigned(true);
        setEmailWhenUnassigned(true);

        // Outlives the canvas that holds a pointer to it, since locals are destroyed in reverse
        // order.
        ProbeCanvasServices services;
        Canvas canvas;
        canvas.setServices(&services);
        canvas.setPage(std::make_shared<Page>());
        auto task = std::make_shared<Task>(&canvas);
        task->setTitle(QStringLiteral("Essay"));
        QString typedTitle;
        std::function<void(TaskDialog *)> change;
        // Stands in for the user: when the task opens its editor, the current change is applied
        // and the dialog accepted. The lambda holds change by reference, so giving it a new value
        // before each edit() is enough. Any other dialog is answered with Rejected.
        services.dialogServices.modal = [&change](QDialog *dialog) {
            if (auto *editor = qobject_cast<TaskDialog *>(dialog)) {
                change(editor);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };

        // Added: one "New task assigned".
        change = [](TaskDialog *editor) { editor->assigneesModel()->addMember(person("Ada", "ada@school.example")); };
        QVERIFY(task->edit(true));
        // The mail may leave after edit() has returned, so this runs the event loop until the peer
        // has stored it.
        QTRY_COMPARE_WITH_TIMEOUT(peer.messages().size(), 1, HangLimit::kMs);
        QVERIFY(peer.message(0).contains("Subject: New task assigned"));
        QVERIFY(peer.message(0).contains("Essay"));
        // Waits for the success notice too, so that the first sending has reported back before the
        // next edit begins.
        QTRY_COMPARE_WITH_TIMEOUT(canvas.findChildren<Notification *>().size(), 1, HangLimit::kMs);

        // Only the title changes: nothing is sent.
        change = [](TaskDialog *editor) { editor->summaryBox->setText(QStringLiteral("Essay, final")); };
        QVERIFY(task->edit(true));
        QCOMPARE(task->title(), QStringLiteral("Essay, final"));
        // Compared with the addresses the task already has, nobody was added or removed, so there
        // is nothing to send and the call returns false.
        QVERIFY(!task->sendAssignmentEmails(task->assigneeEmails()));

        // Removed: one "Unassigned from task".
        change = [](TaskDialog *editor) { editor->assigneesModel()->removeRows(0, 1); };
        QVERIFY(task->edit(true));
        // The count covers all edits so far: one mail for adding, none for the title, one for
        // removing.
        QTRY_COMPARE_WITH_TIMEOUT(peer.messages().size(), 2, HangLimit::kMs);
        QVERIFY(peer.message(1).contains("Subject: Unassigned from task"));
        QCOMPARE(peer.envelope(1).value("to").toVariant().toStringList(), QStringList({"ada@school.example"}));
        // Keeps watching a little longer, since a surplus mail, for instance a late one from the
        // title change, would arrive after the count first reached two.
        QVERIFY(expectQuietFor([&] { return peer.messages().size() == 2; }, 200));
    }

private:
    QTemporaryDir m_dir;
    bool m_haveOpenssl = false;
    bool m_havePeer = false;
};

QTEST_MAIN(TestTaskEmail)
#include "TestTaskEmail.moc"
