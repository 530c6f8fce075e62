#include "files/AuthorizationCodeFlow.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(generator->bounded(256));
    return bytes;
}

QByteArray urlSafe(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

AuthorizationCodeFlow::AuthorizationCodeFlow() : QOAuth2AuthorizationCodeFlow(static_cast<QObject *>(nullptr)) {}

QByteArray AuthorizationCodeFlow::makeCodeVerifier()
{
    return urlSafe(randomBytes(32));
}

QByteArray AuthorizationCodeFlow::codeChallenge(const QByteArray &verifier)
{
    return urlSafe(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
}

QString AuthorizationCodeFlow::makeState()
{
    return QString::fromLatin1(urlSafe(randomBytes(18)));
}

void setOAuthStatus(QAbstractOAuth *flow, QAbstractOAuth::Status status)
{
    auto *own = qobject_cast<AuthorizationCodeFlow *>(flow);
    if (!own)
        return;
    // Qt's setter only reports statusChanged; granted() is ours to emit.
    own->changeStatus(status);
    if (status == QAbstractOAuth::Status::Granted)
        emit own->granted();
}
