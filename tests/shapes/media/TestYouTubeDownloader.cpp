// The link extractor with fake tool scripts: which address is delivered, the
// errors, the two-at-once limit, waiting requests, the time limit, a tool
// that cannot start; video ids checked before any tool runs; and the video's
// side of a fetched link.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "app/Settings.h"
#include "tests/HangLimit.h"
#include "tests/PeerCheck.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include <QTcpSocket>
#include "shapes/media/Video.h"
#include "shapes/media/YouTubeDownloader.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// The cases write small shell scripts into one temporary folder, hand their path to a downloader
// as its tool and then read what arrived in a Video. Most cases own their downloader. Those that
// go through Video::playPause() set up YouTubeDownloader::instance() instead, so its tool path is
// state that outlives a case, as are the video host and the environment.
class TestYouTubeDownloader : public QObject
{
    Q_OBJECT

private:
    // Scripts, logs, clips and the certificate all go here, and the folder is removed with the
    // test object.
    QTemporaryDir m_folder;
    // A stand-in for a hung tool: it lives as long as the test program (its
    // parent) does, past every wait of the test, so only a kill ends it
    // while the test runs.
    const QString hungTool = QStringLiteral("while kill -0 $PPID 2>/dev/null; do sleep 0.2; done\n");

    // Writes a shell script and returns its path, or an empty string if the file cannot be opened.
    // A name used again overwrites the earlier script. With executable false the file exists but
    // has no execute bit, which gives a tool that is found and yet cannot start.
    QString script(const QString &name, const QString &body, bool executable = true)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("#!/bin/sh\n");
        file.write(body.toUtf8());
        // Closing writes out the buffered body. Linux also refuses to execute a file that is still
        // open for writing.
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // The address a video ended up with, or its error.
    static QString outcome(const Video &video)
    {
        // Empty means that neither an address nor an error has arrived, which is what the waiting
        // cases poll for. An error wins over an address, and the prefix keeps the two from
        // comparing equal.
        return video.errorMessage().isEmpty() ? video.mediaLocation() : QStringLiteral("error: ") + video.errorMessage();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(makeTestVlcInstance());
        // The fake tools never go anywhere; the real one is pointed at a
        // loopback host of its test's own.
        setVideoHost(QStringLiteral("videos.example"));
    }
    void cleanupTestCase() { deleteTestVlcInstance(); }

    // Each row is the body of a tool script and the text that outcome() must give for it, so an
    // expected failure carries the "error: " prefix.
    void results_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        // Three rules in one row: lines that are no address are skipped, blanks around an address
        // are cut off, and the first of several addresses wins.
        QTest::newRow("warning then two addresses")
            << "echo 'WARNING: something'\necho ' https://127.0.0.1:9/first.mp4 '\necho 'https://127.0.0.1:9/second.mp4'\n"
            << "https://127.0.0.1:9/first.mp4";
        // printf ends without a newline, so the last piece of output must count even though its
        // line is never finished.
        QTest::newRow("address without line end") << "printf 'http://127.0.0.1:9/a.mp4'\n"
                                                  << "http://127.0.0.1:9/a.mp4";
        // The tool's stderr text becomes the message unchanged. The first "error: " comes from
        // outcome(), the second from the script.
        QTest::newRow("exit 1 with stderr") << "echo 'ERROR: video unavailable' >&2\nexit 1\n"
                                            << "error: ERROR: video unavailable";
        QTest::newRow("exit 1 silent") << "exit 1\n"
                                       << "error: YouTube playback link could not be extracted.";
        // A successful exit code is not enough: without an address in the output it is reported
        // like a silent failure.
        QTest::newRow("exit 0 without an address") << "echo 'nothing here'\nexit 0\n"
                                                   << "error: YouTube playback link could not be extracted.";
        QTest::newRow("upper-case scheme is no address") << "echo 'HTTPS://127.0.0.1:9/a.mp4'\n"
                                                         << "error: YouTube playback link could not be extracted.";
    }
    void results()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        YouTubeDownloader downloader;
        // The row's tag names the script, with blanks turned into hyphens: "exit 1 silent" gives
        // tool-exit-1-silent.
        downloader.setToolPath(script(QStringLiteral("tool-%1").arg(QTest::currentDataTag()).replace(' ', '-'), body));
        // The braces matter: with parentheses, Video video(QString()) would declare a function and
        // not a variable.
        Video video{QString()};
        downloader.requestPlaybackLink(QStringLiteral("abcdefghijk"), &video);
        QTRY_VERIFY_WITH_TIMEOUT(!outcome(video).isEmpty(), HangLimit::kMs);
        QCOMPARE(outcome(video), expected);
        // Polled rather than compared once, because the result may arrive before the tool's
        // process is counted as ended.
        QTRY_COMPARE_WITH_TIMEOUT(downloader.runningCount(), 0, HangLimit::kMs);
    }

    void missingToolAndToolThatCannotStart()
    {
        YouTubeDownloader downloader;
        downloader.setToolPath(m_folder.filePath(QStringLiteral("no-such-tool")));
        Video missing{QString()};
        downloader.requestPlaybackLink(QStringLiteral("abcdefghijk"), &missing);
        // Compared without a wait: a missing tool is reported within requestPlaybackLink() itself,
        // and no place is taken for it.
        QCOMPARE(outcome(missing), QStringLiteral("error: YouTube downloader is missing."));
        QCOMPARE(downloader.runningCount(), 0);

        // A file that exists but is no program: each failure frees its place,
        // so later requests still run.
        downloader.setToolPath(script(QStringLiteral("not-executable"), "echo https://x\n", false));
        Video first{QString()};
        Video second{QString()};
        Video third{QString()};
        downloader.requestPlaybackLink(QStringLiteral("aaaaaaaaaaa"), &first);
        downloader.requestPlaybackLink(QStringLiteral("bbbbbbbbbbb"), &second);
        downloader.requestPlaybackLink(QStringLiteral("ccccccccccc"), &third);
        // Only two tools run at once, so the third request gets its turn only if failed starts
        // give their places back. If they kept them, this wait would run out.
        QTRY_VERIFY_WITH_TIMEOUT(!third.errorMessage().isEmpty(), HangLimit::kMs);
        QVERIFY(!first.errorMessage().isEmpty());
        QVERIFY(!second.errorMessage().isEmpty());
        QCOMPARE(downloader.runningCount(), 0);
        QCOMPARE(downloader.waitingCount(), 0);
    }

    void hungToolHitsTheTimeLimit()
    {
        YouTubeDownloader downloader;
        // Has to stay below HangLimit::kMs, or the wait for the error would give up before the
        // downloader does.
        downloader.setTimeLimitMs(300);
        downloader.setToolPath(script(QStringLiteral("hung"), hungTool));
        Video video{QString()};
        downloader.requestPlaybackLink(QStringLiteral("abcdefghijk"), &video);
        QTRY_VERIFY_WITH_TIMEOUT(!video.errorMessage().isEmpty(), HangLimit::kMs);
        // The words "in time" tell this failure apart from the general message that a silent tool
        // gives.
        QCOMPARE(video.errorMessage(), QStringLiteral("YouTube playback link could not be extracted in time."));
        // Only the kill at the time limit ends the tool.
        QTRY_COMPARE_WITH_TIMEOUT(downloader.runningCount(), 0, HangLimit::kMs);
    }

    void twoRunAtOnceAndAWaitingRequestIsReplaced()
    {
        YouTubeDownloader downloader;
        // The tool names a stream after the id of the watch page it is given.
        downloader.setToolPath(script(QStringLiteral("slow"), "sleep 0.5\nfor a; do last=$a; done\necho \"https://127.0.0.1:9/${last##*=}\"\n"));
        Video first{QString()};
        Video second{QString()};
        Video third{QString()};
        downloader.requestPlaybackLink(QStringLiteral("videoOne_01"), &first);
        downloader.requestPlaybackLink(QStringLiteral("videoTwo_02"), &second);
        downloader.requestPlaybackLink(QStringLiteral("videoThree3"), &third);
        downloader.requestPlaybackLink(QStringLiteral("videoFour04"), &third);
        // The event loop has not run since the requests, so both tools still hold their places.
        // Four requests leave one waiting, not two: the second request for the same video took the
        // place of its first.
        QCOMPARE(downloader.runningCount(), 2);
        QCOMPARE(downloader.waitingCount(), 1);
        // The script keeps its last argument, the watch page, and ${last##*=} cuts off all up to
        // the last equals sign, which leaves videoFour04. Had the replaced request run and stayed
        // in force, videoThree3 would stand here. The third tool starts only after one of the
        // others has ended and then sleeps 0.5 s itself, so the first two results are compared
        // without a wait of their own.
        QTRY_COMPARE_WITH_TIMEOUT(outcome(third), QStringLiteral("https://127.0.0.1:9/videoFour04"), HangLimit::kMs);
        QCOMPARE(outcome(first), QStringLiteral("https://127.0.0.1:9/videoOne_01"));
        QCOMPARE(outcome(second), QStringLiteral("https://127.0.0.1:9/videoTwo_02"));
    }

    void videoDeletedWhileWaitingOrRunning()
    {
        YouTubeDownloader downloader;
        // The first video's tool hangs: only the kill when its video goes
        // ends it (the time limit lies beyond every wait here).
        downloader.setTimeLimitMs(10 * HangLimit::kMs);
        // One script with two behaviours, chosen by the id at the end of the watch page: the id of
        // eleven a's enters the endless loop, any other sleeps 0.3 s and prints an address.
        // trimmed() drops the loop's line end so that the whole case arm stays on one line.
        downloader.setToolPath(script(QStringLiteral("slow2"),
                                      QStringLiteral("for a; do last=$a; done\n"
                                                     "case \"$last\" in *=aaaaaaaaaaa) %1;; esac\n"
                                                     "sleep 0.3\necho https://127.0.0.1:9/x\n")
                                          .arg(hungTool.trimmed())));
        // Held by pointer so that these two can be deleted in the middle of the case, while the
        // second video lives on to its end.
        auto first = std::make_unique<Video>(QString());
        Video second{QString()};
        auto waiting = std::make_unique<Video>(QString());
        downloader.requestPlaybackLink(QStringLiteral("aaaaaaaaaaa"), first.get());
        downloader.requestPlaybackLink(QStringLiteral("bbbbbbbbbbb"), &second);
        downloader.requestPlaybackLink(QStringLiteral("ccccccccccc"), waiting.get());
        // The waiting video goes before the running one. The other way round, the freed place
        // could be given to the waiting request, and its removal from the queue would not be
        // tested.
        waiting.reset();
        QCOMPARE(downloader.waitingCount(), 0);
        first.reset();
        // A killed process is noticed only once the event loop runs, hence the wait. Zero also
        // means that the second video's tool has ended, so its result can be compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(downloader.runningCount(), 0, HangLimit::kMs);
        QCOMPARE(outcome(second), QStringLiteral("https://127.0.0.1:9/x"));
    }

    void leadingHyphenIsNoOption()
    {
        // The argument list is checked on its own first: a text that starts with a hyphen is put
        // behind "--", which ends the options, so the tool cannot read it as one. Other texts get
        // no "--".
        const QStringList arguments = YouTubeDownloader::arguments(QStringLiteral("-rf"));
        QCOMPARE(arguments.mid(arguments.size() - 2), (QStringList{"--", "-rf"}));
        QVERIFY(!YouTubeDownloader::arguments(QStringLiteral("abc")).contains(QStringLiteral("--")));
        // -U would make yt-dlp update itself.
        QVERIFY(!YouTubeDownloader::arguments(QStringLiteral("abc")).contains(QStringLiteral("-U")));
        // An id may begin with a hyphen: the tool receives its watch page.
        YouTubeDownloader downloader;
        const QString log = m_folder.filePath(QStringLiteral("args.txt"));
        // Logs each received argument on a line of its own. The silent exit 1 then gives the video
        // an error, which serves as the sign that the log is complete.
        downloader.setToolPath(script(QStringLiteral("args"), QStringLiteral("printf '%s\\n' \"$@\" > '%1'\nexit 1\n").arg(log)));
        Video video{QString()};
        downloader.requestPlaybackLink(QStringLiteral("-rfAbCdEfGh"), &video);
        QTRY_VERIFY_WITH_TIMEOUT(!video.errorMessage().isEmpty(), HangLimit::kMs);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList received = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // The id reaches the tool inside the watch page's address. That starts with the scheme and
        // not with a hyphen, so this list has no "--" in it.
        QCOMPARE(received, YouTubeDownloader::arguments(QStringLiteral("https://videos.example/watch?v=-rfAbCdEfGh")));
    }

    // Rows with an empty page must be refused without starting a tool. The others must reach the
    // tool as one watch page on the configured host, in whatever form the id came.
    void videoIdsAreCheckedBeforeAnyToolRuns_data()
    {
        QTest::addColumn<QString>("id");   // <port>: a loopback server that must see no request
        QTest::addColumn<QString>("host"); // the configured video host
        QTest::addColumn<QString>("page"); // what the tool is handed, empty: no tool runs
        const QString host = QStringLiteral("videos.example");
        const QString watch = QStringLiteral("https://videos.example/watch?v=dQw4w9WgXcQ");
        QTest::newRow("local web address") << "http://127.0.0.1:<port>/x" << host << "";
        QTest::newRow("local web address over https") << "https://127.0.0.1:<port>/admin" << host << "";
        QTest::newRow("an option") << "--exec=touch <port>" << host << "";
        QTest::newRow("a search") << "ytsearch:x" << host << "";
        // An id has exactly eleven characters: this row has one too few and the next one too many.
        QTest::newRow("ten characters") << "dQw4w9WgXc" << host << "";
        QTest::newRow("twelve characters") << "dQw4w9WgXcQQ" << host << "";
        // Eleven characters long, so the dot alone is the reason to refuse it.
        QTest::newRow("a dot inside") << "dQw4w9W.XcQ" << host << "";
        // The host begins with the configured one but goes on after it, so comparing only the
        // beginning would let it through.
        QTest::newRow("watch page of another host") << "https://videos.example.evil/watch?v=dQw4w9WgXcQ" << host << "";
        QTest::newRow("watch page over http") << "http://videos.example/watch?v=dQw4w9WgXcQ" << host << "";
        QTest::newRow("watch page with a user") << "https://me@videos.example/watch?v=dQw4w9WgXcQ" << host << "";
        QTest::newRow("watch page on another port") << "https://videos.example:8443/watch?v=dQw4w9WgXcQ" << host << "";
        // Scheme, host and path all fit here. The value of v is what fails, with eight characters
        // and an equals sign among them.
        QTest::newRow("watch page of a bad id") << "https://videos.example/watch?v=--exec=x" << host << "";
        // The id in this row and the next is the one accepted further down, so the refusal comes
        // from the host setting alone.
        QTest::newRow("id without a video host") << "dQw4w9WgXcQ" << "" << "";
        // Put in front of the watch path, this host would turn that path into a query for another
        // page.
        QTest::newRow("id with a host that is more than a host") << "dQw4w9WgXcQ" << "127.0.0.1/x?" << "";
        QTest::newRow("id") << "dQw4w9WgXcQ" << host << watch;
        // The blanks are cut off for the tool only. The video itself must still hold and save
        // them.
        QTest::newRow("id with blanks around") << " dQw4w9WgXcQ\n" << host << watch;
        QTest::newRow("watch page of the video host") << "https://www.videos.example/watch?list=a&v=dQw4w9WgXcQ" << host
                                                      << watch;
        QTest::newRow("embedded player page") << "https://videos.example/embed/dQw4w9WgXcQ" << host << watch;
        QTest::newRow("short page") << "https://m.videos.example/shorts/dQw4w9WgXcQ" << host << watch;
        // The setting may carry a port, which then has to appear in the watch page as well.
        QTest::newRow("host with a port") << "dQw4w9WgXcQ" << "127.0.0.1:8443"
                                          << "https://127.0.0.1:8443/watch?v=dQw4w9WgXcQ";
    }

    // Takes the path of a real lesson: load() brings the id, playPause() asks for the link, and
    // the shared downloader either refuses it or runs the logging tool.
    void videoIdsAreCheckedBeforeAnyToolRuns()
    {
        // Ids as a lesson file brings them, shown when the video is played.
        QFETCH(QString, id);
        QFETCH(QString, host);
        QFETCH(QString, page);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The port is known only once the server listens, so the row's placeholder is filled in
        // here. Rows without it stay as they are.
        id.replace(QStringLiteral("<port>"), QString::number(server.serverPort()));
        // One log for each row, since a log left by an earlier row would look like a tool that ran
        // in this one.
        const QString log = m_folder.filePath(QStringLiteral("ran-%1.txt").arg(QTest::currentDataTag()).replace(' ', '-'));
        YouTubeDownloader::instance()->setToolPath(
            script(QStringLiteral("logging"), QStringLiteral("printf '%s\\n' \"$@\" > \"$KL_TOOL_LOG\"\n"
                                                             "echo https://127.0.0.1:9/stream.mp4\n")));
        // The tool inherits the test's environment, so this has to be set before playPause() can
        // start it.
        qputenv("KL_TOOL_LOG", log.toUtf8());
        setVideoHost(host);

        auto video = std::make_shared<Video>(QString());
        video->load(QJsonObject{{"video", ""}, {"importedVideoId", id}}, nullptr);
        video->playPause(true);
        QTRY_VERIFY_WITH_TIMEOUT(!video->isExtractingLink(), HangLimit::kMs);
        // The host is set back and the tool path cleared before the first check, because a failing
        // check leaves the function at once and would pass this row's settings on to the next.
        setVideoHost(QStringLiteral("videos.example"));
        YouTubeDownloader::instance()->setToolPath(QString());
        if (page.isEmpty()) {
            QVERIFY2(video->errorMessage().startsWith(QStringLiteral("This video cannot be played")),
                     qPrintable(video->errorMessage()));
            // Writing the log is the script's first step, so no log means that no tool was
            // started.
            QVERIFY(!QFile::exists(log));
            // Nothing here accepts connections, so one that had come in would still be pending.
            QVERIFY(!server.hasPendingConnections());
            QVERIFY(!video->player());
        } else {
            QCOMPARE(outcome(*video), QStringLiteral("https://127.0.0.1:9/stream.mp4"));
            QFile file(log);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts),
                     YouTubeDownloader::arguments(page));
        }
        // The lesson keeps the id as it came, so the file round-trips.
        QCOMPARE(video->importedVideoId(), id);
        // Holds for refused ids too, and for the one with blanks around it, whose line end must
        // come back from save().
        QJsonObject saved;
        video->save(saved, nullptr);
        QCOMPARE(saved.value(QStringLiteral("importedVideoId")).toString(), id);
    }

    void debiansYtDlpFetchesOnlyTheVideoHost()
    {
        // The real tool (Debian's yt-dlp, found on PATH) with a loopback https
        // server as the video host, trusted through a certificate of the
        // test's own; a second loopback server stands for a local service a
        // lesson names. Both log every request.
        KL_REQUIRE_PEER(!youTubeDownloaderPath().isEmpty(), "yt-dlp is not installed");
        KL_REQUIRE_PEER(PeerCheck::programExists(QStringLiteral("/usr/bin/openssl")), "openssl is not installed");
        const QString key = m_folder.filePath(QStringLiteral("host-key.pem"));
        const QString certificate = m_folder.filePath(QStringLiteral("host-cert.pem"));
        QProcess openssl;
        // A self-signed certificate for the loopback address. The address has to be in
        // subjectAltName, as clients check an IP address there and not in the common name. -nodes
        // leaves the key without a passphrase, so the Python server can load it unattended.
        openssl.start(QStringLiteral("/usr/bin/openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QVERIFY(MediaFixtures::makeMp4(m_folder.filePath(QStringLiteral("clip.mp4"))));
        const QString serverScript = m_folder.filePath(QStringLiteral("logging_server.py"));
        {
            QFile file(serverScript);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Port 0 lets the system pick a free port, which the script reports in its first line.
            // Two arguments, certificate and key, switch it to TLS. Output is flushed each time
            // because Python buffers it when writing to a pipe, and the test would otherwise wait
            // for the port in vain. HEAD shares the handler and is logged as GET.
            file.write("import http.server, ssl, sys\n"
                       "class Handler(http.server.BaseHTTPRequestHandler):\n"
                       "    def do_GET(self):\n"
                       "        sys.stdout.write('GET ' + self.path + '\\n'); sys.stdout.flush()\n"
                       "        data = open('clip.mp4', 'rb').read()\n"
                       "        self.send_response(200)\n"
                       "        self.send_header('Content-Type', 'video/mp4')\n"
                       "        self.send_header('Content-Length', str(len(data)))\n"
                       "        self.end_headers()\n"
                       "        self.wfile.write(data)\n"
                       "    do_HEAD = do_GET\n"
                       "    def log_message(self, *args): pass\n"
                       "server = http.server.HTTPServer(('127.0.0.1', 0), Handler)\n"
                       "if len(sys.argv) > 1:\n"
                       "    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                       "    context.load_cert_chain(sys.argv[1], sys.argv[2])\n"
                       "    server.socket = context.wrap_socket(server.socket, server_side=True)\n"
                       "sys.stdout.write('PORT %d\\n' % server.server_address[1]); sys.stdout.flush()\n"
                       "server.serve_forever()\n");
        }
        // Starts the script and returns its port, or 0 if it does not start, stays silent or
        // prints something else. "PORT 40123" gives 40123, the text after the first five
        // characters.
        const auto startServer = [&](QProcess &server, const QStringList &tls) -> quint16 {
            // The script opens clip.mp4 by its bare name, so it has to run in the folder that
            // holds the clip.
            server.setWorkingDirectory(m_folder.path());
            server.start(PeerCheck::python3(), QStringList{serverScript} + tls);
            if (!server.waitForStarted(HangLimit::kMs) || !server.waitForReadyRead(HangLimit::kMs))
                return 0;
            // This also takes the port line out of the output, so what is read from the server
            // later is requests only. The check that the local service's output is empty depends
            // on it.
            const QByteArray line = server.readLine().trimmed();
            return line.startsWith("PORT ") ? quint16(line.mid(5).toUInt()) : 0;
        };
        QProcess videoHostServer;
        QProcess localService;
        // The certificate goes before the key, the order in which the script hands them to
        // load_cert_chain().
        const quint16 hostPort = startServer(videoHostServer, {certificate, key});
        const quint16 localPort = startServer(localService, {});
        QVERIFY(hostPort && localPort);

        // The tool's own configuration, for this test only: the certificate
        // is trusted from SSL_CERT_FILE rather than from the system list.
        const QString config = m_folder.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config + QStringLiteral("/yt-dlp")));
        {
            QFile file(config + QStringLiteral("/yt-dlp/config"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // yt-dlp prefers the certifi package's list when that is installed, and SSL_CERT_FILE
            // would then have no effect.
            file.write("--compat-options no-certifi\n");
        }
        // Put back after the fetch. If the variable was not set before, it ends up empty, which
        // the XDG rules treat like unset.
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        qputenv("SSL_CERT_FILE", certificate.toUtf8());
        setVideoHost(QStringLiteral("127.0.0.1:%1").arg(hostPort));

        YouTubeDownloader downloader;
        // Without setToolPath() a new downloader uses the tool found on the system, which is the
        // one this case is about.
        QCOMPARE(downloader.toolPath(), youTubeDownloaderPath());
        auto hostile = std::make_shared<Video>(QString());
        // Asked for first, with a link to the local service in place of an id. It must be refused
        // and must not keep the good request after it from running.
        downloader.requestPlaybackLink(QStringLiteral("http://127.0.0.1:%1/admin").arg(localPort), hostile.get());
        auto video = std::make_shared<Video>(QString());
        downloader.requestPlaybackLink(QStringLiteral("dQw4w9WgXcQ"), video.get());
        // The real tool has to start up and make its requests, so it gets a fixed 60 s. The
        // environment is restored only after this, as the tool reads it while it runs.
        QTRY_VERIFY_WITH_TIMEOUT(!outcome(*video).isEmpty(), 60000);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qunsetenv("SSL_CERT_FILE");
        setVideoHost(QStringLiteral("videos.example"));

        // The tool fetched the watch page of the video host and named it as
        // the stream (its generic extractor on a page that is a video).
        const QString watch = QStringLiteral("https://127.0.0.1:%1/watch?v=dQw4w9WgXcQ").arg(hostPort);
        QCOMPARE(outcome(*video), watch);
        QVERIFY(videoHostServer.readAllStandardOutput().contains("GET /watch?v=dQw4w9WgXcQ"));
        QVERIFY(hostile->errorMessage().startsWith(QStringLiteral("This video cannot be played")));
        // Waits for the tool's process to go, since one still running could yet send a request and
        // the check on the local service would come too early.
        QTRY_COMPARE_WITH_TIMEOUT(downloader.runningCount(), 0, HangLimit::kMs);
        // Every tool has ended: the local service never heard from one.
        QCOMPARE(localService.readAllStandardOutput(), QByteArray());
        // Both scripts serve for ever, so they have to be killed. Waiting afterwards keeps a
        // QProcess from being destroyed while its program still runs.
        videoHostServer.kill();
        localService.kill();
        videoHostServer.waitForFinished();
        localService.waitForFinished();
    }

    // Follows one video from a pending link to a moving picture, with taps in between, and then a
    // second one whose link fails.
    void playTapWhileFetchingStartsOnArrival()
    {
        // A loopback web server serves the clip; the fake tool names its address.
        // (long enough to be playing still when the test looks)
        const QString clip = m_folder.filePath(QStringLiteral("served.mp4"));
        QVERIFY(MediaFixtures::makeMp4(clip, 320, 240, MediaFixtures::pausableSeconds));
        // Listens only to learn a free port, and is closed again so that the Python server can
        // bind it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess server;
        server.setWorkingDirectory(m_folder.path());
        server.start(QStringLiteral("/usr/bin/python3"),
                     {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
        QVERIFY(server.waitForStarted(HangLimit::kMs));
        const QString address = QStringLiteral("http://127.0.0.1:%1/served.mp4").arg(port);
        // A started process is not yet a listening one. Each poll tries a new connection of up to
        // 200 ms until the server answers, so that the player does not come too early.
        QTRY_VERIFY_WITH_TIMEOUT([&] { QTcpSocket s; s.connectToHost("127.0.0.1", port); return s.waitForConnected(200); }(), HangLimit::kMs);
        // The 0.3 s keep the fetch under way while the taps below are made.
        YouTubeDownloader::instance()->setToolPath(script(QStringLiteral("served"), QStringLiteral("sleep 0.3\necho '%1'\n").arg(address)));

        auto video = std::make_shared<Video>(QString());
        video->load(QJsonObject{{"video", ""}, {"importedVideoId", "servedClip1"}}, nullptr);
        // Loading alone only marks the link as pending. The fetch begins with the first tap.
        QVERIFY(video->isLinkPending());
        QVERIFY(!video->player());
        video->playPause(true);
        QVERIFY(video->isExtractingLink());
        // Two more taps during the fetch must neither make a player early nor keep the clip from
        // starting once the address is there.
        video->playPause(true);
        video->playPause(true);
        QVERIFY(!video->player());
        QTRY_VERIFY_WITH_TIMEOUT(video->player(), HangLimit::kMs);
        QCOMPARE(video->mediaLocation(), address);
        // No further tap is made: the arrival of the link has to start the clip by itself.
        QTRY_VERIFY_WITH_TIMEOUT(video->player()->state() == Vlc::Playing, HangLimit::kMs);
        QTRY_VERIFY_WITH_TIMEOUT(video->videoSource()->frame(), HangLimit::kMs);

        // A failed link shows the error and makes no player.
        YouTubeDownloader::instance()->setToolPath(script(QStringLiteral("fails"), "echo 'ERROR: private video' >&2\nexit 1\n"));
        auto failed = std::make_shared<Video>(QString());
        failed->load(QJsonObject{{"video", ""}, {"importedVideoId", "private0001"}}, nullptr);
        failed->playPause(true);
        QTRY_COMPARE_WITH_TIMEOUT(failed->errorMessage(), QStringLiteral("ERROR: private video"), HangLimit::kMs);
        QVERIFY(!failed->player());
        // A tap after a failure starts no new fetch, so the error stays and there is still no
        // player.
        failed->playPause(true);
        QVERIFY(!failed->isExtractingLink());
        QVERIFY(!failed->player());
        server.kill();
        server.waitForFinished();
    }
};

// The results of tools and players arrive through the event loop of the application object made
// here, which the waits above keep turning.
QTEST_MAIN(TestYouTubeDownloader)
#include "TestYouTubeDownloader.moc"
