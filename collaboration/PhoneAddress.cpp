/*
 * Validates phone addresses by shape first and by a round trip through QHostAddress second;
 * endpoint uses that check to decide whether to believe the address a phone reports.
 */
#include "collaboration/PhoneAddress.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace PhoneAddress {

bool parse(const QString &text, QHostAddress *host, int *port)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3}(?:\\.\\d{1,3}){3})(?::(\\d{1,5}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const QString hostText = match.captured(1);
    const QHostAddress address(hostText);
    // Canonical only: no leading zeros, no octet above 255.
    if (address.protocol() != QAbstractSocket::IPv4Protocol || address.toString() != hostText)
        return false;
    int number = 0;
    if (match.capturedLength(2) > 0) {
        // Five digits can still be out of range: 70000 fails the upper bound, 0 the lower, and 080
        // the leading-zero test.
        number = match.captured(2).toInt();
        if (number < 1 || number > 65535 || match.captured(2).startsWith(QLatin1Char('0')))
            return false;
    }
    if (host)
        *host = address;
    if (port)
        *port = number;
    return true;
}

QString endpoint(const QString &localip, const QString &peer)
{
    QHostAddress host;
    int port = 0;
    // Only the port can come from the phone: a reported host other than the connection's own is
    // dropped, or notifications would go to another machine.
    if (!parse(localip, &host, &port) || host != QHostAddress(peer))
        return peer;
    return port > 0 ? host.toString() + QLatin1Char(':') + QString::number(port) : host.toString();
}

} // namespace PhoneAddress
