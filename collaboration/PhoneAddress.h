#pragma once

#include <QString>

class QHostAddress;

// Addresses of phone endpoints: the board posts its notifications to them, so
// only an IPv4 literal with an optional port passes, never a host name or
// anything a URL parser could read as user information or a path.
namespace PhoneAddress {

// Splits "a.b.c.d" or "a.b.c.d:port" (the address in its canonical form, port
// 1 to 65535). False for anything else; port 0 when none is given.
bool parse(const QString &text, QHostAddress *host, int *port);

// The endpoint of a phone connected from `peer`: the `localip` value the phone
// sent when it names that very peer (optionally with a port), else the peer.
QString endpoint(const QString &localip, const QString &peer);

} // namespace PhoneAddress
