/*
 * Checks StringCipher from outside: round trips in all mode combinations, the header flags,
 * damaged and refused input, and fixed cipher texts. The tests share one key through makeCipher(),
 * and reading is mostly done by a cipher with other modes than the writer's, because the header
 * has to say how a text is decoded. Byte 0 of the output is the version, byte 1 the flags, and the
 * rest is a chained stream that unchain() can open without the class under test. In that stream
 * one lead byte comes first, then the integrity field if there is one, then the data.
 */
#include "app/StringCipher.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Used from the low byte up: stream byte 0 is combined with 0xEF, byte 7 with 0x01, and byte 8
// with 0xEF again.
const quint64 kKey = 0x0123456789ABCDEFull;

// Builds a keyed cipher. Tests that only decrypt take the default modes, since these affect
// writing and not reading.
StringCipher makeCipher(StringCipher::CompressionMode compression = StringCipher::CompressionAuto,
                        StringCipher::IntegrityProtectionMode protection = StringCipher::ProtectionChecksum)
{
    StringCipher cipher;
    cipher.setKey(kKey);
    cipher.setCompressionMode(compression);
    cipher.setIntegrityProtectionMode(protection);
    return cipher;
}

// Undoes the key chain so tests can look at the stream the way it was built.
QByteArray unchain(const QByteArray &cipherBytes)
{
    // The version and flag bytes are not part of the chain.
    QByteArray stream = cipherBytes.mid(2);
    char last = 0;
    for (int i = 0; i < stream.size(); ++i) {
        const char c = stream.at(i);
        // A cipher byte is the stream byte XOR a key byte XOR the cipher byte before it. The
        // cipher byte is therefore read into c first and kept in last, because the buffer is
        // overwritten in place; the first byte is chained to 0.
        stream[i] = static_cast<char>(c ^ static_cast<char>((kKey >> (8 * (i % 8))) & 0xff) ^ last);
        last = c;
    }
    return stream;
}

} // namespace

// QTest columns carry their values in a QVariant, which needs these enums declared as metatypes,
// outside any namespace and before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(StringCipher::CompressionMode)
Q_DECLARE_METATYPE(StringCipher::IntegrityProtectionMode)

class TestStringCipher : public QObject
{
    Q_OBJECT

private slots:
    void roundTripEveryMode_data()
    {
        QTest::addColumn<StringCipher::CompressionMode>("compression");
        QTest::addColumn<StringCipher::IntegrityProtectionMode>("protection");
        QTest::addColumn<QString>("text");
        const QList<QPair<const char *, StringCipher::CompressionMode>> compressions = {
            {"auto", StringCipher::CompressionAuto},
            {"always", StringCipher::CompressionAlways},
            {"never", StringCipher::CompressionNever}};
        const QList<QPair<const char *, StringCipher::IntegrityProtectionMode>> protections = {
            {"none", StringCipher::ProtectionNone},
            {"checksum", StringCipher::ProtectionChecksum},
            {"hash", StringCipher::ProtectionHash}};
        // The texts cover no data at all, a text too short to gain from compression, characters of
        // several UTF-8 bytes, and 540 characters (9 times 60) that compress well.
        const QList<QPair<const char *, QString>> texts = {
            {"empty", QString()},
            {"pin", QStringLiteral("4711")},
            {"unicode", QStringLiteral("Pässwörd ✓ 密码")},
            {"long repetitive", QStringLiteral("abcabcabc").repeated(60)}};
        // Three compressions, three protections and four texts give 36 rows, with names such as
        // "auto/none/pin".
        for (const auto &c : compressions)
            for (const auto &p : protections)
                for (const auto &t : texts)
                    QTest::addRow("%s/%s/%s", c.first, p.first, t.first) << c.second << p.second << t.second;
    }

    void roundTripEveryMode()
    {
        QFETCH(StringCipher::CompressionMode, compression);
        QFETCH(StringCipher::IntegrityProtectionMode, protection);
        QFETCH(QString, text);
        StringCipher cipher = makeCipher(compression, protection);
        const QString first = cipher.encryptToString(text);
        QCOMPARE(cipher.lastError(), StringCipher::ErrorNoError);
        // Plain Base64 with at least one character before the padding: even an empty text has a
        // header to encode.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+=*$")).match(first).hasMatch());
        // A second text from the same cipher object shows that the first call left no state behind
        // that spoils the next one.
        const QString second = cipher.encryptToString(text);

        // The reader has the default modes whatever the row wrote with, so it can succeed only by
        // following the flags in the text.
        StringCipher reader = makeCipher();
        QCOMPARE(reader.decryptToString(first), text);
        QCOMPARE(reader.lastError(), StringCipher::ErrorNoError);
        QCOMPARE(reader.decryptToString(second), text);
    }

    void flagsFollowCompressionAndProtection()
    {
        const QString shortText = QStringLiteral("1234");
        const QString longText = QStringLiteral("x").repeated(400);
        StringCipher autoMode = makeCipher(StringCipher::CompressionAuto, StringCipher::ProtectionHash);
        const QByteArray shortAuto = autoMode.encryptToByteArray(shortText.toUtf8());
        // The version byte. In the flag byte after it, bit 1 stands for compression, 2 for the
        // checksum and 4 for the hash.
        QCOMPARE(shortAuto.at(0), char(3));
        QCOMPARE(shortAuto.at(1) & 1, 0); // compressing four bytes only makes them longer
        QCOMPARE(shortAuto.at(1) & 4, 4);
        QCOMPARE(autoMode.encryptToByteArray(longText.toUtf8()).at(1) & 1, 1);

        StringCipher always = makeCipher(StringCipher::CompressionAlways, StringCipher::ProtectionChecksum);
        const QByteArray shortAlways = always.encryptToByteArray(shortText.toUtf8());
        // Compares the whole flag byte, which also shows that the hash bit is clear. The
        // compression bit is set although four bytes do not shrink, because this mode does not
        // weigh the sizes.
        QCOMPARE(int(shortAlways.at(1)), 1 | 2);

        StringCipher never = makeCipher(StringCipher::CompressionNever, StringCipher::ProtectionNone);
        const QByteArray longNever = never.encryptToByteArray(longText.toUtf8());
        QCOMPARE(int(longNever.at(1)), 0);
        // Without compression or protection, the text follows the single lead byte directly. The
        // value of that byte is left unchecked.
        QCOMPARE(unchain(longNever).mid(1), longText.toUtf8());
    }

    void tamperedStream_data()
    {
        QTest::addColumn<StringCipher::IntegrityProtectionMode>("protection");
        QTest::addColumn<bool>("detected");
        QTest::newRow("no protection: two bytes change") << StringCipher::ProtectionNone << false;
        QTest::newRow("checksum") << StringCipher::ProtectionChecksum << true;
        QTest::newRow("hash") << StringCipher::ProtectionHash << true;
    }

    void tamperedStream()
    {
        QFETCH(StringCipher::IntegrityProtectionMode, protection);
        QFETCH(bool, detected);
        const QByteArray plain("correct horse battery");
        // Without compression, a byte position in the cipher text corresponds to one in the plain
        // text.
        StringCipher cipher = makeCipher(StringCipher::CompressionNever, protection);
        QByteArray bytes = cipher.encryptToByteArray(plain);
        // The hash is a SHA-1 of 20 bytes and the checksum takes 2.
        const int fieldSize = protection == StringCipher::ProtectionHash ? 20
            : protection == StringCipher::ProtectionChecksum ? 2 : 0;
        // Header, lead byte and field come before the data, so the position is 8 without
        // protection, 10 with the checksum and 28 with the hash.
        const int position = 2 + 1 + fieldSize + 5; // the sixth data byte
        bytes[position] = static_cast<char>(bytes.at(position) ^ 0x10);

        const QByteArray decoded = cipher.decryptToByteArray(bytes);
        if (detected) {
            QVERIFY(decoded.isEmpty());
            QCOMPARE(cipher.lastError(), StringCipher::ErrorIntegrityFailed);
            return;
        }
        QCOMPARE(cipher.lastError(), StringCipher::ErrorNoError);
        QCOMPARE(decoded.size(), plain.size());
        QList<int> changed;
        for (int i = 0; i < plain.size(); ++i)
            if (decoded.at(i) != plain.at(i))
                changed << i;
        // One changed cipher byte damages its own data byte and the next one, which is chained to
        // it; after that the chain is back in step. Here 'c' becomes 's' and 't' becomes 'd',
        // giving "corresd horse battery".
        QCOMPARE(changed, QList<int>({5, 6}));
    }

    void truncatedIntegrityFieldFails_data()
    {
        QTest::addColumn<StringCipher::IntegrityProtectionMode>("protection");
        QTest::newRow("checksum") << StringCipher::ProtectionChecksum;
        QTest::newRow("hash") << StringCipher::ProtectionHash;
    }

    void truncatedIntegrityFieldFails()
    {
        QFETCH(StringCipher::IntegrityProtectionMode, protection);
        StringCipher cipher = makeCipher(StringCipher::CompressionNever, protection);
        const QByteArray bytes = cipher.encryptToByteArray("");
        // An empty text takes 5 bytes with the checksum and 23 with the hash. Four bytes leave the
        // header, the lead byte and one byte of the field, too few for either kind.
        QVERIFY(cipher.decryptToByteArray(bytes.left(4)).isEmpty());
        QCOMPARE(cipher.lastError(), StringCipher::ErrorIntegrityFailed);
    }

    void wrongVersionByte()
    {
        StringCipher cipher = makeCipher();
        QByteArray bytes = cipher.encryptToByteArray("secret");
        // Only the version differs; the rest is a valid text for this key, so the error can come
        // from nothing else.
        bytes[0] = 2;
        // Has to be announced before the call. The test also fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
        QVERIFY(cipher.decryptToByteArray(bytes).isEmpty());
        QCOMPARE(cipher.lastError(), StringCipher::ErrorUnknownVersion);
    }

    void missingKeyRefusesBothDirections()
    {
        StringCipher cipher;
        QTest::ignoreMessage(QtWarningMsg, "No key set.");
        QVERIFY(cipher.encryptToString(QStringLiteral("secret")).isEmpty());
        QCOMPARE(cipher.lastError(), StringCipher::ErrorNoKeySet);

        // A fresh object, so that its error cannot be left over from the encryption above.
        StringCipher other;
        QTest::ignoreMessage(QtWarningMsg, "No key set.");
        // A valid text, the same as the checksum row of knownCipherTexts_data(), so the missing
        // key is the sole reason to refuse it.
        QVERIFY(other.decryptToString(QStringLiteral("AwJKwHDNnen7")).isEmpty());
        QCOMPARE(other.lastError(), StringCipher::ErrorNoKeySet);
    }

    void tooShortInputKeepsLastError()
    {
        StringCipher cipher = makeCipher();
        QByteArray bytes = cipher.encryptToByteArray("x");
        // Causes a known error first, to have a value that the next call could change.
        bytes[0] = 9;
        QTest::ignoreMessage(QtWarningMsg, "Invalid version or not a cyphertext.");
        cipher.decryptToByteArray(bytes);
        // Two bytes are a header without a stream. The result is empty but lastError() keeps its
        // old value, so a caller cannot learn from it that this input was too short. The explicit
        // length is needed because the literal contains a zero byte.
        QVERIFY(cipher.decryptToByteArray(QByteArray("\x03\x00", 2)).isEmpty());
        QCOMPARE(cipher.lastError(), StringCipher::ErrorUnknownVersion);
    }

    void decryptionFollowsTheTextsFlags()
    {
        StringCipher writer = makeCipher(StringCipher::CompressionAlways, StringCipher::ProtectionHash);
        const QString text = writer.encryptToString(QStringLiteral("lock 0815"));
        // Both modes differ from the writer's, so a reader that trusted its own settings would
        // fail here.
        StringCipher reader = makeCipher(StringCipher::CompressionNever, StringCipher::ProtectionChecksum);
        QCOMPARE(reader.decryptToString(text), QStringLiteral("lock 0815"));
    }

    // Cipher texts written by an independent implementation of the format
    // (data/make_cipher_vectors.py) with the key 0x0123456789ABCDEF.
    void knownCipherTexts_data()
    {
        // A round trip would not notice a change made alike to writing and reading; fixed texts
        // do, and so keep stored texts readable.
        QTest::addColumn<QString>("cipherText");
        QTest::addColumn<QString>("plain");
        QTest::newRow("legacy password form: compressed, SHA-1")
            << QStringLiteral("AwW1/+K5lUItrBKp9XIsFJVVWUhbSoDF5ucFsME7E5vwPB8HmSRxYnnELOFUbQ75")
            << QStringLiteral("Geheim-123 ü");
        QTest::newRow("checksum, not compressed") << QStringLiteral("AwJKwHDNnen7") << QStringLiteral("4711");
        QTest::newRow("no protection") << QStringLiteral("AwDvUpV9c1g=") << QStringLiteral("plain");
    }

    void knownCipherTexts()
    {
        QFETCH(QString, cipherText);
        QFETCH(QString, plain);
        StringCipher cipher = makeCipher();
        QCOMPARE(cipher.decryptToString(cipherText), plain);
        QCOMPARE(cipher.lastError(), StringCipher::ErrorNoError);

        StringCipher wrongKey;
        wrongKey.setKey(~kKey);
        // Only a different result is asked for, not an error: the row without protection carries
        // nothing by which a wrong key could be noticed.
        QVERIFY(wrongKey.decryptToString(cipherText) != plain);
    }
};

QTEST_GUILESS_MAIN(TestStringCipher)
#include "TestStringCipher.moc"
