/*
 * Turns text or bytes into a versioned cipher text and back, with a key that must be set first.
 * Encryption compresses, computes the integrity field over the result, puts a random byte in front
 * and chains the whole with XOR; decryption undoes these steps in reverse order. The two flag bits
 * and the version byte stay outside the chain, so decryption can read them before it touches the
 * stream. Both directions report through the same last-error field.
 */
#include "app/StringCipher.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QtDebug>

namespace {

const char kVersion = 3;
const char kFlagCompressed = 0x01;
const char kFlagChecksum = 0x02;
const char kFlagHash = 0x04;
const int kChecksumSize = 2;
const int kHashSize = 20;

// The per-thread generator of the random lead byte.
QRandomGenerator &threadGenerator()
{
    // One generator per thread, shared by every cipher object on it, so constructing another
    // object reseeds it for all of them.
    thread_local QRandomGenerator generator;
    return generator;
}

QByteArray checksumBytes(const QByteArray &data)
{
    // High byte first, whatever the machine's byte order: a sum of 0x1234 is stored as 0x12, 0x34.
    const quint16 sum = qChecksum(data.constData(), static_cast<uint>(data.size()));
    QByteArray bytes(kChecksumSize, '\0');
    bytes[0] = static_cast<char>(sum >> 8);
    bytes[1] = static_cast<char>(sum & 0xff);
    return bytes;
}

} // namespace

StringCipher::StringCipher()
{
    threadGenerator().seed(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch() & 0xffff));
}

void StringCipher::setKey(quint64 key)
{
    m_key = key;
    splitKey();
}

void StringCipher::splitKey()
{
    // Lowest byte first: key 0x0102030405060708 gives part 0 = 0x08 and part 7 = 0x01. An empty
    // array is how encryption and decryption tell that no key was set.
    m_keyParts.clear();
    m_keyParts.resize(8);
    for (int i = 0; i < 8; ++i)
        m_keyParts[i] = static_cast<char>((m_key >> (8 * i)) & 0xff);
}

QString StringCipher::encryptToString(const QString &plain)
{
    const QByteArray cipher = encryptToByteArray(plain.toUtf8());
    return QString::fromLatin1(cipher.toBase64());
}

QString StringCipher::decryptToString(const QString &cipher)
{
    const QByteArray plain = decryptToByteArray(QByteArray::fromBase64(cipher.toLatin1()));
    return QString::fromUtf8(plain);
}

QByteArray StringCipher::encryptToByteArray(const QByteArray &plain)
{
    if (m_keyParts.isEmpty()) {
        qWarning("No key set.");
        m_lastError = ErrorNoKeySet;
        return {};
    }

    QByteArray data = plain;
    char flags = 0;
    if (m_compressionMode == CompressionAlways) {
        data = qCompress(data, 9);
        flags |= kFlagCompressed;
    } else if (m_compressionMode == CompressionAuto) {
        const QByteArray compressed = qCompress(data, 9);
        if (compressed.size() < data.size()) {
            data = compressed;
            flags |= kFlagCompressed;
        }
    }

    // Taken over the data as stored, after any compression, so decryption can check it before
    // unpacking.
    QByteArray integrity;
    if (m_protectionMode == ProtectionChecksum) {
        integrity = checksumBytes(data);
        flags |= kFlagChecksum;
    } else if (m_protectionMode == ProtectionHash) {
        integrity = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
        flags |= kFlagHash;
    }

    QByteArray stream;
    stream.reserve(1 + integrity.size() + data.size());
    stream.append(static_cast<char>(threadGenerator().generate() & 0xff));
    stream.append(integrity);
    stream.append(data);

    // Each output byte feeds the next, so the random first byte alters all that follow. With key
    // parts 0x08, 0x07, the bytes 0x41, 0x42 become 0x49, then 0x42 ^ 0x07 ^ 0x49 = 0x0C.
    char last = 0;
    for (int i = 0; i < stream.size(); ++i) {
        stream[i] = static_cast<char>(stream.at(i) ^ m_keyParts.at(i % 8) ^ last);
        last = stream.at(i);
    }

    QByteArray result;
    result.reserve(2 + stream.size());
    result.append(kVersion);
    result.append(flags);
    result.append(stream);
    m_lastError = ErrorNoError;
    return result;
}

QByteArray StringCipher::decryptToByteArray(const QByteArray &cipher)
{
    if (m_keyParts.isEmpty()) {
        qWarning("No key set.");
        m_lastError = ErrorNoKeySet;
        return {};
    }
    // Version, flags and the random byte are the least a cipher text can hold.
    if (cipher.size() < 3)
        return {};
    if (cipher.at(0) != kVersion) {
        m_lastError = ErrorUnknownVersion;
        qWarning("Invalid version or not a cyphertext.");
        return {};
    }

    const char flags = cipher.at(1);
    QByteArray stream = cipher.mid(2);
    char last = 0;
    for (int i = 0; i < stream.size(); ++i) {
        // The cipher byte is kept before it is overwritten in place, since the chain continues
        // from it and not from the decoded byte.
        const char c = stream.at(i);
        stream[i] = static_cast<char>(c ^ m_keyParts.at(i % 8) ^ last);
        last = c;
    }
    // The random byte has done its work in the chain and is no part of the data.
    stream.remove(0, 1);

    // The checksum flag is tested first; with both flags set, the hash is not looked at.
    if (flags & kFlagChecksum) {
        if (stream.size() < kChecksumSize) {
            m_lastError = ErrorIntegrityFailed;
            return {};
        }
        const QByteArray stored = stream.left(kChecksumSize);
        stream.remove(0, kChecksumSize);
        if (stored != checksumBytes(stream)) {
            m_lastError = ErrorIntegrityFailed;
            return {};
        }
    } else if (flags & kFlagHash) {
        if (stream.size() < kHashSize) {
            m_lastError = ErrorIntegrityFailed;
            return {};
        }
        const QByteArray stored = stream.left(kHashSize);
        stream.remove(0, kHashSize);
        if (stored != QCryptographicHash::hash(stream, QCryptographicHash::Sha1)) {
            m_lastError = ErrorIntegrityFailed;
            return {};
        }
    }

    if (flags & kFlagCompressed)
        stream = qUncompress(stream);

    m_lastError = ErrorNoError;
    return stream;
}
