// Videos of the legacy lesson database: online addresses, YouTube ids, stored
// files, alpha, and scale factors applied to the native size at the first frame.

#include "MediaFiles.h"
#include "MediaTestInstance.h"
#include "document/LegacyContentItem.h"
#include "shapes/media/Video.h"
#include "tests/HangLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Feeds legacy content records to Video::loadLegacy and checks what the video makes of them. The
// table-driven test covers how the content text becomes an address or a video id, and whether a
// player or a pending link results. The other test takes a stored file through preloading to its
// first frame, where the imported scale is used up. Both run between creating and deleting the
// shared VLC instance.
class TestVideoLegacy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_wide;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_wide = m_folder.filePath(QStringLiteral("wide.mp4"));
        QVERIFY(MediaFixtures::makeMp4(m_wide, 640, 360, 2.0));
        QVERIFY(makeTestVlcInstance());
    }
    void cleanupTestCase() { deleteTestVlcInstance(); }

    void records_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("videoId");
        QTest::addColumn<bool>("player");
        QTest::addColumn<bool>("pending");
        // A value after "=*" is taken as it stands, while the Base64 row below has no star and is
        // decoded. The Name field must not disturb the address.
        QTest::newRow("online video, one package") << "ONLINE_VIDEO" << "Name=*x;Url=*https://example.org/a.webm" << true
                                                   << "https://example.org/a.webm" << "" << true << false;
        // Without singlePackage the address is still read, but no player is made.
        QTest::newRow("online video, all lessons") << "ONLINE_VIDEO" << "Url=*https://example.org/a.webm" << false
                                                   << "https://example.org/a.webm" << "" << false << false;
        QTest::newRow("online video, Base64 value")
            << "ONLINE_VIDEO" << QStringLiteral("Url=%1").arg(QString::fromLatin1(QByteArray("http://example.org/b.mp4").toBase64()))
            << true << "http://example.org/b.mp4" << "" << true << false;
        // The id is the last part of the path, and the empty fields in front are skipped. A single
        // package leaves the link pending with no player yet.
        QTest::newRow("YouTube path with slashes") << "YOUTUBE" << ";;Url=*https://youtu.be/embed/abc123" << true
                                                   << "" << "abc123" << false << true;
        QTest::newRow("YouTube id, all lessons") << "YOUTUBE" << "Url=*abc123" << false << "" << "abc123" << false << false;
    }
    void records()
    {
        QFETCH(QString, type);
        QFETCH(QString, content);
        QFETCH(bool, single);
        QFETCH(QString, location);
        QFETCH(QString, videoId);
        QFETCH(bool, player);
        QFETCH(bool, pending);
        LegacyContentItem item;
        item.type = type;
        item.content = content;
        item.singlePackage = single;
        // The braces matter: with round brackets the line would declare a function instead of a
        // video.
        Video video{QString()};
        video.loadLegacy(item);
        QCOMPARE(video.mediaLocation(), location);
        QCOMPARE(video.importedVideoId(), videoId);
        QCOMPARE(video.player() != nullptr, player);
        QCOMPARE(video.isLinkPending(), pending);
    }

    void storedFileAlphaAndScaleOnce()
    {
        QFile file(m_wide);
        QVERIFY(file.open(QIODevice::ReadOnly));
        LegacyContentItem item;
        item.type = QStringLiteral("VIDEO");
        item.fileData = file.readAll();
        item.singlePackage = true;
        item.scaleX = 2;
        item.scaleY = 0.5;
        // The fraction of alpha is cut off, not rounded: 128.7 becomes 128.
        item.extraParams = QStringLiteral("border=1;alpha=128.7;");
        auto video = std::make_shared<Video>(QString());
        video->loadLegacy(item);
        // Before the first frame the size is still 320 x 240, and the factors wait in
        // importedScale().
        QCOMPARE(video->frameSize(), QSizeF(320, 240));
        QCOMPARE(video->alpha(), 128);
        QVERIFY(video->player());
        QVERIFY(QFile(video->temporaryFilePath()).size() == item.fileData.size());
        QCOMPARE(video->importedScale(), QSizeF(2, 0.5));

        video->startPreload();
        QTRY_VERIFY_WITH_TIMEOUT(!video->cachedFrame().isNull(), HangLimit::kMs);
        // The clip's native 640 x 360 gives 640 * 2 = 1280 by 360 * 0.5 = 180.
        QCOMPARE(video->frameSize(), QSizeF(1280, 180));
        // The factors are cleared once used. Multiplying the current size by them again would give
        // 2560 x 90, which the repeated call below would reveal.
        QCOMPARE(video->importedScale(), QSizeF(0, 0));
        // Once: a later first frame keeps the size.
        video->firstFrameReady();
        QCOMPARE(video->frameSize(), QSizeF(1280, 180));
    }
};

QTEST_MAIN(TestVideoLegacy)
#include "TestVideoLegacy.moc"
