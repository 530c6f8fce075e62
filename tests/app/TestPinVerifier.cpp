// The lock PIN's verifier: a salted PBKDF2-HMAC-SHA256 record that checks a
// typed PIN without keeping it, and refuses records it cannot trust.

#include "app/PinVerifier.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// A record made outside the program (Python's hashlib.pbkdf2_hmac, salt
// bytes 0..15, 100,000 rounds) for "2468": files written by this version
// must stay readable by every later one.
QJsonObject knownRecord()
{
    return QJsonObject{
        {"kdf", "pbkdf2-sha256"},
        {"rounds", 100000},
        {"salt", "AAECAwQFBgcICQoLDA0ODw=="},
        {"hash", "ayf3tcDVah5kRZWydsw6bJ//4aRAeOWgSOaDtH/B5Lg="},
        {"fourDigits", true},
    };
}

} // namespace

class TestPinVerifier : public QObject
{
    Q_OBJECT

private slots:
    void checksTheTypedPin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("right") << "2468" << true;
        QTest::newRow("last digit wrong") << "2467" << false;
        QTest::newRow("one more digit") << "24680" << false;
        QTest::newRow("prefix") << "246" << false;
        QTest::newRow("empty") << "" << false;
    }

    void checksTheTypedPin()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const PinVerifier known = PinVerifier::fromJson(knownRecord());
        QVERIFY(known.isValid());
        QCOMPARE(known.matches(typed), matches);
        const PinVerifier made = PinVerifier::make(QStringLiteral("2468"));
        QCOMPARE(made.matches(typed), matches);
    }

    void recordKeepsNoClearTextAndRoundTrips()
    {
        const PinVerifier first = PinVerifier::make(QStringLiteral("2468"));
        const QJsonObject record = first.toJson();
        const QByteArray text = QJsonDocument(record).toJson();
        QVERIFY(!text.contains("2468"));
        QCOMPARE(record.value("kdf").toString(), QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(record.value("rounds").toInt(), 100000);
        QCOMPARE(QByteArray::fromBase64(record.value("salt").toString().toLatin1()).size(), 16);
        QCOMPARE(record.value("fourDigits").toBool(), true);

        const PinVerifier read = PinVerifier::fromJson(record);
        QVERIFY(read.matches(QStringLiteral("2468")));
        QVERIFY(!read.matches(QStringLiteral("0000")));
        QCOMPARE(read.toJson(), record);

        // A fresh salt each time: the same PIN never gives the same record.
        const QJsonObject second = PinVerifier::make(QStringLiteral("2468")).toJson();
        QVERIFY(second.value("salt") != record.value("salt"));
        QVERIFY(second.value("hash") != record.value("hash"));

        const PinVerifier words = PinVerifier::make(QStringLiteral("Geheim-123 ü"));
        QVERIFY(!words.fourDigits());
        QVERIFY(words.matches(QStringLiteral("Geheim-123 ü")));
        QVERIFY(!words.matches(QStringLiteral("Geheim-123 u")));
        QVERIFY(!PinVerifier::make(QString()).isValid());
    }

    // A damaged or hand-made record is refused rather than trusted: rounds
    // past the bound would hang the lock pad on every digit.
    void refusesRecordsItCannotTrust_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("other algorithm") << "kdf" << QJsonValue("pbkdf2-sha1");
        QTest::newRow("too few rounds") << "rounds" << QJsonValue(999);
        QTest::newRow("too many rounds") << "rounds" << QJsonValue(1000001);
        QTest::newRow("rounds as text") << "rounds" << QJsonValue("100000");
        QTest::newRow("short salt") << "salt" << QJsonValue("AAECAw==");
        QTest::newRow("salt not base64") << "salt" << QJsonValue("AAEC*wQFBgcICQoLDA0ODw==");
        QTest::newRow("short hash") << "hash" << QJsonValue("ayf3tcDVah5kRZWydsw6bA==");
        QTest::newRow("no hash") << "hash" << QJsonValue();
    }

    void refusesRecordsItCannotTrust()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject record = knownRecord();
        if (value.isNull())
            record.remove(key);
        else
            record.insert(key, value);
        const PinVerifier verifier = PinVerifier::fromJson(record);
        QVERIFY(!verifier.isValid());
        QVERIFY(!verifier.matches(QStringLiteral("2468")));
        QVERIFY(verifier.toJson().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPinVerifier)
#include "TestPinVerifier.moc"
