#include "app/CredentialStore.h"

#include <QElapsedTimer>
#include <QtTest>

class TestCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    // On a machine without a secret service (tests, CI) the store keeps
    // secrets for the run; with one, they reach the service. Either way a
    // stored secret reads back and a removed one is gone.
    void keychainBackendStoresOrFallsBackToTheRun()
    {
        CredentialStore store(std::make_unique<KeychainCredentialBackend>(QStringLiteral("KelpaLumoTest")));
        QElapsedTimer timer;
        timer.start();
        store.write(QStringLiteral("probe"), QStringLiteral("s3cret"));
        QCOMPARE(store.read(QStringLiteral("probe")), QStringLiteral("s3cret"));
        store.remove(QStringLiteral("probe"));
        QCOMPARE(store.read(QStringLiteral("probe")), QString());
        QVERIFY2(timer.elapsed() < 30000, "the secret service did not answer");
    }

    void refusedWriteIsKeptForTheRun()
    {
        class RefusingBackend : public MemoryCredentialBackend
        {
        public:
            Result write(const QString &, const QString &) override { return Result::Failed; }
        };
        CredentialStore store(std::make_unique<RefusingBackend>());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused to keep \"a\""));
        store.write(QStringLiteral("a"), QStringLiteral("1"));
        store.write(QStringLiteral("b"), QStringLiteral("2"));
        QCOMPARE(store.read(QStringLiteral("a")), QStringLiteral("1"));
        QCOMPARE(store.read(QStringLiteral("b")), QStringLiteral("2"));
        QVERIFY(!store.sessionOnly());
        store.remove(QStringLiteral("a"));
        QCOMPARE(store.read(QStringLiteral("a")), QString());
    }

    void unavailableServiceIsReportedOnce()
    {
        auto backend = std::make_unique<MemoryCredentialBackend>();
        backend->setUnavailable(true);
        CredentialStore store(std::move(backend));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept for this run only"));
        QCOMPARE(store.read(QStringLiteral("x")), QString());
        store.write(QStringLiteral("x"), QStringLiteral("held"));
        QVERIFY(store.sessionOnly());
        QCOMPARE(store.read(QStringLiteral("x")), QStringLiteral("held"));
        store.write(QStringLiteral("x"), QString());
        QCOMPARE(store.read(QStringLiteral("x")), QString());
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "TestCredentialStore.moc"
