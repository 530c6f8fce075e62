#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

/// A salted one-way check of a short secret such as the lock screen PIN:
/// PBKDF2-HMAC-SHA256 over the UTF-8 text with a random salt of 16 bytes
/// from the system's random source, 100,000 rounds by default. It keeps no
/// clear text, so it may be written to a plain settings file; matches()
/// derives the key of a typed text and compares the two in constant time.
///
/// Beside the hash it records whether the secret is four digits 0-9 (the
/// only PINs the lock pad can type), so that can be known without the text.
///
/// Record (toJson/fromJson): {"kdf": "pbkdf2-sha256", "rounds": n,
/// "salt": base64, "hash": base64 of 32 bytes, "fourDigits": bool}. A record
/// read back is taken only within bounds (rounds 1,000 to 1,000,000, salt 8
/// to 64 bytes), so a damaged or hand-made file cannot hang the program.
class PinVerifier
{
public:
    static constexpr int defaultRounds = 100000;

    /// No verifier: isValid() is false and nothing matches.
    PinVerifier() = default;

    /// A verifier of `pin` (not empty) with a fresh random salt.
    static PinVerifier make(const QString &pin);
    /// The verifier a toJson() record describes; an invalid one for any
    /// other object.
    static PinVerifier fromJson(const QJsonObject &record);
    QJsonObject toJson() const;

    bool isValid() const { return !m_hash.isEmpty(); }
    /// True when `pin` is the secret this verifier was made of.
    bool matches(const QString &pin) const;
    /// Whether the secret is four digits 0-9.
    bool fourDigits() const { return m_fourDigits; }

    /// Whether `text` is four digits 0-9.
    static bool isFourDigits(const QString &text);

private:
    static QByteArray derive(const QString &pin, const QByteArray &salt, int rounds);

    QByteArray m_salt;
    QByteArray m_hash;
    int m_rounds = 0;
    bool m_fourDigits = false;
};
