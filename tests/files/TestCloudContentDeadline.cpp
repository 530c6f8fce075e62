// The drives' content downloads against a service that drips (a byte every
// 50 ms, tests/HostileHttpServer.h on 127.0.0.1): the transfer never stalls,
// so only the content deadline (lowered here) ends it, as a failed download,
// and the connection is given up. OneDrive's download goes through its
// redirect to the content host first.

#include "app/CloudAccount.h"
#include "app/CredentialStore.h"
#include "app/Settings.h"
#include "files/GoogleDrive.h"
#include "files/OneDrive.h"
#include "tests/HostileHttpServer.h"

#include <QtTest>

class TestCloudContentDeadline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        restoreDefaultSettings();
        CredentialStore::instance().setBackend(std::make_unique<MemoryCredentialBackend>());
    }

    void aDrippedDownloadFailsAtTheDeadline_data()
    {
        QTest::addColumn<int>("provider");
        QTest::newRow("Google Drive") << int(CloudProvider::Google);
        QTest::newRow("OneDrive") << int(CloudProvider::Microsoft);
    }

    void aDrippedDownloadFailsAtTheDeadline()
    {
        QFETCH(int, provider);
        QByteArray contentHost;
        HostileHttpServer server([&contentHost](const QByteArray &target) {
            HostileHttpServer::Answer answer;
            if (target.endsWith("/content")) {
                answer.status = "302 Found";
                answer.headers = "Location: " + contentHost + "/content-host/film\r\n";
            } else {
                answer.kind = HostileHttpServer::Answer::Kind::Drip;
                answer.dripBytes = 100000;
                answer.intervalMs = 50;
            }
            return answer;
        });
        QVERIFY(server.isListening());
        contentHost = server.url(QString()).toEncoded();
        CloudProviderSettings settings = cloudProviderSettings(CloudProvider(provider));
        settings.apiUrl = settings.uploadUrl = server.url(QString());
        settings.clientId = QStringLiteral("test-client");
        QVERIFY(setCloudProviderSettings(CloudProvider(provider), settings));
        CloudAccount account;
        std::unique_ptr<CloudDrive> drive;
        if (CloudProvider(provider) == CloudProvider::Google)
            drive = std::make_unique<GoogleDrive>(&account, nullptr);
        else
            drive = std::make_unique<OneDrive>(&account, nullptr);
        CloudDrive::setContentDeadlineMs(600);
        int calls = 0;
        bool ok = true;
        QByteArray data = "unset";
        drive->downloadWithProgress(QStringLiteral("film"), 0, [&](QByteArray bytes, bool success) {
            ++calls;
            ok = success;
            data = bytes;
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 30000);
        CloudDrive::setContentDeadlineMs(10 * 60 * 1000);
        QVERIFY(!ok);
        QVERIFY(data.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(server.abandoned(), 1, 30000);
        // Only OneDrive's redirect answer was taken whole.
        QCOMPARE(server.completed(), CloudProvider(provider) == CloudProvider::Microsoft ? 1 : 0);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestCloudContentDeadline)
#include "TestCloudContentDeadline.moc"
