#include "app/CredentialStore.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// A keyring that holds entries but cannot be read this run (locked, prompt
// dismissed).
class LockedBackend : public MemoryCredentialBackend
{
public:
    Result read(const QString &, QString *) override { return Result::Failed; }
};

class RefusingBackend : public MemoryCredentialBackend
{
public:
    Result write(const QString &, const QString &) override { return Result::Failed; }
};

// Counts the requests that reach it.
class CountingBackend : public MemoryCredentialBackend
{
public:
    Result read(const QString &name, QString *secret) override
    {
        ++requests;
        return MemoryCredentialBackend::read(name, secret);
    }
    int requests = 0;
};

} // namespace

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

    void writeTellsWhetherTheSecretLasts_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("lasting");
        QTest::addColumn<bool>("removalLasting");
        QTest::newRow("service keeps it") << "memory" << true << true;
        QTest::newRow("no service") << "unavailable" << false << false;
        QTest::newRow("service refuses to keep it") << "refusing" << false << true;
    }

    void writeTellsWhetherTheSecretLasts()
    {
        QFETCH(QString, backend);
        QFETCH(bool, lasting);
        QFETCH(bool, removalLasting);
        std::unique_ptr<MemoryCredentialBackend> chosen;
        if (backend == "refusing") {
            chosen = std::make_unique<RefusingBackend>();
        } else {
            chosen = std::make_unique<MemoryCredentialBackend>();
            chosen->setUnavailable(backend == "unavailable");
        }
        CredentialStore store(std::move(chosen));
        if (!lasting)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept for this run only"));
        QCOMPARE(store.write(QStringLiteral("a"), QStringLiteral("1")), lasting);
        QCOMPARE(store.read(QStringLiteral("a")), QStringLiteral("1"));
        QCOMPARE(store.write(QStringLiteral("a"), QString()), removalLasting); // removed
        QCOMPARE(store.read(QStringLiteral("a")), QString());
    }

    // Regression: a failed read gave "", and the next save wrote "" over the
    // real entry, which removed it.
    void failedReadLeavesTheEntryAloneForTheRun()
    {
        auto backend = std::make_unique<LockedBackend>();
        LockedBackend *raw = backend.get();
        raw->write(QStringLiteral("a"), QStringLiteral("real"));
        CredentialStore store(std::move(backend));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not read \"a\""));
        QCOMPARE(store.read(QStringLiteral("a")), QString());
        QVERIFY(store.readFailed(QStringLiteral("a")));
        QVERIFY(!store.write(QStringLiteral("a"), QString()));
        QVERIFY(!store.remove(QStringLiteral("a")));
        QCOMPARE(raw->entries().value(QStringLiteral("a")), QStringLiteral("real"));

        QVERIFY(!store.write(QStringLiteral("a"), QStringLiteral("new")));
        QCOMPARE(store.read(QStringLiteral("a")), QStringLiteral("new")); // for this run
        QCOMPARE(raw->entries().value(QStringLiteral("a")), QStringLiteral("real"));

        // Other entries, and the next run, are not affected.
        QVERIFY(store.write(QStringLiteral("b"), QStringLiteral("2")));
        QCOMPARE(raw->entries().value(QStringLiteral("b")), QStringLiteral("2"));
        store.setBackend(std::make_unique<MemoryCredentialBackend>());
        QVERIFY(!store.readFailed(QStringLiteral("a")));
    }

    void refusedWriteIsKeptForTheRun()
    {
        CredentialStore store(std::make_unique<RefusingBackend>());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused to keep \"a\""));
        QVERIFY(!store.write(QStringLiteral("a"), QStringLiteral("1")));
        store.write(QStringLiteral("b"), QStringLiteral("2"));
        QCOMPARE(store.read(QStringLiteral("a")), QStringLiteral("1"));
        QCOMPARE(store.read(QStringLiteral("b")), QStringLiteral("2"));
        QVERIFY(!store.sessionOnly());
        store.remove(QStringLiteral("a"));
        QCOMPARE(store.read(QStringLiteral("a")), QString());
    }

    // Regression: a quit while a read ran (the secrets are read inside the
    // running event loop now) ended the job's loop early, and the unfinished
    // job's empty answer counted as the stored secret.
    void quitDuringAReadStillWaitsForTheAnswer()
    {
        KeychainCredentialBackend backend(QStringLiteral("KelpaLumoTest"));
        auto result = CredentialBackend::Result::Ok;
        QString secret = QStringLiteral("untouched");
        QTimer::singleShot(0, [&] {
            QCoreApplication::quit(); // comes while the job's loop runs
            result = backend.read(QStringLiteral("no-such-entry"), &secret);
        });
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        QVERIFY(result != CredentialBackend::Result::Ok);
        QCOMPARE(secret, QStringLiteral("untouched"));
    }

    // The settings dialog asks whether secrets would last before any secret
    // was read: the store asks the backend then, and only then.
    void probeTellsWhetherSecretsLastOnlyForTheRun_data()
    {
        QTest::addColumn<bool>("unavailable");
        QTest::newRow("no key store") << true;
        QTest::newRow("key store") << false;
    }

    void probeTellsWhetherSecretsLastOnlyForTheRun()
    {
        QFETCH(bool, unavailable);
        auto backend = std::make_unique<CountingBackend>();
        CountingBackend *raw = backend.get();
        raw->setUnavailable(unavailable);
        CredentialStore store(std::move(backend));
        if (unavailable)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept for this run only"));
        QCOMPARE(store.probeSessionOnly(), unavailable);
        QCOMPARE(store.sessionOnly(), unavailable);
        QCOMPARE(raw->requests, 1);
        QCOMPARE(store.probeSessionOnly(), unavailable);
        QCOMPARE(raw->requests, 1);
        QVERIFY(raw->entries().isEmpty());

        // After an answered request the store already knows.
        CredentialStore answered(std::make_unique<CountingBackend>());
        answered.read(QStringLiteral("a"));
        auto *counting = static_cast<CountingBackend *>(answered.backend());
        QVERIFY(!answered.probeSessionOnly());
        QCOMPARE(counting->requests, 1);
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
