#pragma once

#include <QByteArray>
#include <QString>

/// Reads (and, for completeness of the format, writes) the short cipher texts
/// that older versions stored for passwords in app.config.
///
/// This is an obfuscation, not encryption: a 64-bit key XOR-chained over the
/// bytes, with optional zlib compression and an optional 16-bit CRC or SHA-1
/// integrity field. New secrets never go through it; they live in the
/// credential store. The object holds no key of its own: the caller sets one
/// with setKey() before use (see legacyCipherKey() in app/Settings.h).
///
/// Cipher bytes, before Base64: version (3), flags (1 compressed, 2 CRC-16,
/// 4 SHA-1), then the chained stream of one random byte, the integrity field
/// and the data. One object is used by one thread at a time.
class StringCipher
{
public:
    enum CompressionMode {
        CompressionAuto = 0,   ///< compress only when that makes the data smaller
        CompressionAlways = 1,
        CompressionNever = 2,
    };
    enum IntegrityProtectionMode {
        ProtectionNone = 0,
        ProtectionChecksum = 1, ///< 16-bit CRC (ISO 3309)
        ProtectionHash = 2,     ///< SHA-1
    };
    enum Error {
        ErrorNoError = 0,
        ErrorNoKeySet = 1,
        ErrorUnknownVersion = 2,
        ErrorIntegrityFailed = 3,
    };

    /// No key; auto compression and checksum protection. Reseeds the calling
    /// thread's pseudo-random generator from the clock.
    StringCipher();

    void setKey(quint64 key);
    quint64 key() const { return m_key; }

    void setCompressionMode(CompressionMode mode) { m_compressionMode = mode; }
    CompressionMode compressionMode() const { return m_compressionMode; }
    void setIntegrityProtectionMode(IntegrityProtectionMode mode) { m_protectionMode = mode; }
    IntegrityProtectionMode integrityProtectionMode() const { return m_protectionMode; }

    /// UTF-8 bytes of plain, enciphered, as Base64 (Latin-1) text.
    QString encryptToString(const QString &plain);
    /// The inverse of encryptToString(); empty on any failure.
    QString decryptToString(const QString &cipher);
    QByteArray encryptToByteArray(const QByteArray &plain);
    /// Honours the flags of the cipher text, not this object's modes.
    QByteArray decryptToByteArray(const QByteArray &cipher);

    /// The outcome of the last encryption or decryption.
    Error lastError() const { return m_lastError; }

private:
    void splitKey();

    quint64 m_key = 0;
    QByteArray m_keyParts;
    CompressionMode m_compressionMode = CompressionAuto;
    IntegrityProtectionMode m_protectionMode = ProtectionChecksum;
    Error m_lastError = ErrorNoError;
};
