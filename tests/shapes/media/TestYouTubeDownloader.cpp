// The link extractor with fake tool scripts: which address is delivered, the
// errors, the two-at-once limit, waiting requests, the time limit, a tool
// that cannot start; and the video's side of a fetched link.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "tests/PeerCheck.h"
#include "shapes/media/VlcMediaPlayer.h"
#include "shapes/media/VlcQmlSource.h"
#include <QTcpSocket>
#include "shapes/media/Video.h"
#include "shapes/media/YouTubeDownloader.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TestYouTubeDownloader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    QString script(const QString &name, const QString &body, bool executable = true)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("#!/bin/sh\n");
        file.write(body.toUtf8());
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // The address a video ended up with, or its error.
    static QString outcome(const Video &video)
    {
        return video.errorMessage().isEmpty() ? video.mediaLocation() : QStringLiteral("error: ") + video.errorMessage();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(makeTestVlcInstance());
    }
    void cleanupTestCase() { deleteTestVlcInstance(); }

    void results_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("warning then two addresses")
            << "echo 'WARNING: something'\necho ' https://127.0.0.1:9/first.mp4 '\necho 'https://127.0.0.1:9/second.mp4'\n"
            << "https://127.0.0.1:9/first.mp4";
        QTest::newRow("address without line end") << "printf 'http://127.0.0.1:9/a.mp4'\n"
                                                  << "http://127.0.0.1:9/a.mp4";
        QTest::newRow("exit 1 with stderr") << "echo 'ERROR: video unavailable' >&2\nexit 1\n"
                                            << "error: ERROR: video unavailable";
        QTest::newRow("exit 1 silent") << "exit 1\n"
                                       << "error: YouTube playback link could not be extracted.";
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
        downloader.setToolPath(script(QStringLiteral("tool-%1").arg(QTest::currentDataTag()).replace(' ', '-'), body));
        Video video{QString()};
        downloader.requestPlaybackLink(QStringLiteral("abc"), &video);
        QTRY_VERIFY_WITH_TIMEOUT(!outcome(video).isEmpty(), 10000);
        QCOMPARE(outcome(video), expected);
        QTRY_COMPARE(downloader.runningCount(), 0);
    }

    void missingToolAndToolThatCannotStart()
    {
        YouTubeDownloader downloader;
        downloader.setToolPath(m_folder.filePath(QStringLiteral("no-such-tool")));
        Video missing{QString()};
        downloader.requestPlaybackLink(QStringLiteral("abc"), &missing);
        QCOMPARE(outcome(missing), QStringLiteral("error: YouTube downloader is missing."));
        QCOMPARE(downloader.runningCount(), 0);

        // A file that exists but is no program: each failure frees its place,
        // so later requests still run.
        downloader.setToolPath(script(QStringLiteral("not-executable"), "echo https://x\n", false));
        Video first{QString()};
        Video second{QString()};
        Video third{QString()};
        downloader.requestPlaybackLink(QStringLiteral("a"), &first);
        downloader.requestPlaybackLink(QStringLiteral("b"), &second);
        downloader.requestPlaybackLink(QStringLiteral("c"), &third);
        QTRY_VERIFY(!third.errorMessage().isEmpty());
        QVERIFY(!first.errorMessage().isEmpty());
        QVERIFY(!second.errorMessage().isEmpty());
        QCOMPARE(downloader.runningCount(), 0);
        QCOMPARE(downloader.waitingCount(), 0);
    }

    void hungToolHitsTheTimeLimit()
    {
        YouTubeDownloader downloader;
        downloader.setTimeLimitMs(300);
        downloader.setToolPath(script(QStringLiteral("hung"), "exec sleep 30\n"));
        Video video{QString()};
        downloader.requestPlaybackLink(QStringLiteral("abc"), &video);
        QTRY_VERIFY_WITH_TIMEOUT(!video.errorMessage().isEmpty(), 5000);
        QTRY_COMPARE(downloader.runningCount(), 0);
    }

    void twoRunAtOnceAndAWaitingRequestIsReplaced()
    {
        YouTubeDownloader downloader;
        downloader.setToolPath(script(QStringLiteral("slow"), "sleep 0.5\nfor a; do last=$a; done\necho \"https://127.0.0.1:9/$last\"\n"));
        Video first{QString()};
        Video second{QString()};
        Video third{QString()};
        downloader.requestPlaybackLink(QStringLiteral("one"), &first);
        downloader.requestPlaybackLink(QStringLiteral("two"), &second);
        downloader.requestPlaybackLink(QStringLiteral("three"), &third);
        downloader.requestPlaybackLink(QStringLiteral("four"), &third);
        QCOMPARE(downloader.runningCount(), 2);
        QCOMPARE(downloader.waitingCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(outcome(third), QStringLiteral("https://127.0.0.1:9/four"), 10000);
        QCOMPARE(outcome(first), QStringLiteral("https://127.0.0.1:9/one"));
        QCOMPARE(outcome(second), QStringLiteral("https://127.0.0.1:9/two"));
    }

    void videoDeletedWhileWaitingOrRunning()
    {
        YouTubeDownloader downloader;
        downloader.setToolPath(script(QStringLiteral("slow2"), "sleep 0.3\necho https://127.0.0.1:9/x\n"));
        auto first = std::make_unique<Video>(QString());
        Video second{QString()};
        auto waiting = std::make_unique<Video>(QString());
        downloader.requestPlaybackLink(QStringLiteral("a"), first.get());
        downloader.requestPlaybackLink(QStringLiteral("b"), &second);
        downloader.requestPlaybackLink(QStringLiteral("c"), waiting.get());
        waiting.reset();
        QCOMPARE(downloader.waitingCount(), 0);
        first.reset();
        QTRY_COMPARE_WITH_TIMEOUT(downloader.runningCount(), 0, 5000);
        QCOMPARE(outcome(second), QStringLiteral("https://127.0.0.1:9/x"));
    }

    void leadingHyphenIsNoOption()
    {
        const QStringList arguments = YouTubeDownloader::arguments(QStringLiteral("-rf"));
        QCOMPARE(arguments.mid(arguments.size() - 2), (QStringList{"--", "-rf"}));
        QVERIFY(!YouTubeDownloader::arguments(QStringLiteral("abc")).contains(QStringLiteral("--")));
        QVERIFY(!YouTubeDownloader::arguments(QStringLiteral("abc")).contains(QStringLiteral("-U")));
        // The tool really receives it after "--".
        YouTubeDownloader downloader;
        const QString log = m_folder.filePath(QStringLiteral("args.txt"));
        downloader.setToolPath(script(QStringLiteral("args"), QStringLiteral("printf '%s\\n' \"$@\" > '%1'\nexit 1\n").arg(log)));
        Video video{QString()};
        downloader.requestPlaybackLink(QStringLiteral("-rf"), &video);
        QTRY_VERIFY(!video.errorMessage().isEmpty());
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList received = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(received, YouTubeDownloader::arguments(QStringLiteral("-rf")));
    }

    void debiansYtDlpExtractsALoopbackAddress()
    {
        // The real tool (Debian's yt-dlp, found on PATH) on a clip served by a
        // loopback web server: its generic extractor names the file's address.
        KL_REQUIRE_PEER(!youTubeDownloaderPath().isEmpty(), "yt-dlp is not installed");
        const QString clip = m_folder.filePath(QStringLiteral("real.mp4"));
        QVERIFY(MediaFixtures::makeMp4(clip));
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess server;
        server.setWorkingDirectory(m_folder.path());
        server.start(PeerCheck::python3(), {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT([&] { QTcpSocket s; s.connectToHost("127.0.0.1", port); return s.waitForConnected(200); }(), 5000);
        const QString page = QStringLiteral("http://127.0.0.1:%1/real.mp4").arg(port);

        YouTubeDownloader downloader;
        QCOMPARE(downloader.toolPath(), youTubeDownloaderPath());
        auto video = std::make_shared<Video>(QString());
        downloader.requestPlaybackLink(page, video.get());
        QTRY_VERIFY_WITH_TIMEOUT(!outcome(*video).isEmpty(), 60000);
        QCOMPARE(outcome(*video), page);
        // and the video takes its first frame from it
        QTRY_VERIFY_WITH_TIMEOUT(!video->cachedFrame().isNull(), 15000);
        server.kill();
        server.waitForFinished();
    }

    void playTapWhileFetchingStartsOnArrival()
    {
        // A loopback web server serves the clip; the fake tool names its address.
        const QString clip = m_folder.filePath(QStringLiteral("served.mp4"));
        QVERIFY(MediaFixtures::makeMp4(clip));
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess server;
        server.setWorkingDirectory(m_folder.path());
        server.start(QStringLiteral("/usr/bin/python3"),
                     {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
        QVERIFY(server.waitForStarted());
        const QString address = QStringLiteral("http://127.0.0.1:%1/served.mp4").arg(port);
        QTRY_VERIFY_WITH_TIMEOUT([&] { QTcpSocket s; s.connectToHost("127.0.0.1", port); return s.waitForConnected(200); }(), 5000);
        YouTubeDownloader::instance()->setToolPath(script(QStringLiteral("served"), QStringLiteral("sleep 0.3\necho '%1'\n").arg(address)));

        auto video = std::make_shared<Video>(QString());
        video->load(QJsonObject{{"video", ""}, {"importedVideoId", "xyz"}});
        QVERIFY(video->isLinkPending());
        QVERIFY(!video->player());
        video->playPause(true);
        QVERIFY(video->isExtractingLink());
        video->playPause(true);
        video->playPause(true);
        QVERIFY(!video->player());
        QTRY_VERIFY_WITH_TIMEOUT(video->player(), 5000);
        QCOMPARE(video->mediaLocation(), address);
        QTRY_VERIFY_WITH_TIMEOUT(video->player()->state() == Vlc::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(video->videoSource()->frame(), 10000);

        // A failed link shows the error and makes no player.
        YouTubeDownloader::instance()->setToolPath(script(QStringLiteral("fails"), "echo 'ERROR: private video' >&2\nexit 1\n"));
        auto failed = std::make_shared<Video>(QString());
        failed->load(QJsonObject{{"video", ""}, {"importedVideoId", "private"}});
        failed->playPause(true);
        QTRY_COMPARE(failed->errorMessage(), QStringLiteral("ERROR: private video"));
        QVERIFY(!failed->player());
        failed->playPause(true);
        QVERIFY(!failed->isExtractingLink());
        QVERIFY(!failed->player());
        server.kill();
        server.waitForFinished();
    }
};

QTEST_MAIN(TestYouTubeDownloader)
#include "TestYouTubeDownloader.moc"
