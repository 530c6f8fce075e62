#pragma once

#include <QByteArray>
#include <QString>

/// Where task e-mails go and how the connection is secured. A plain value,
/// copied into the worker thread that sends.
struct MailServer
{
    QString host;
    int port = 465;
    /// 0 no encryption (and then no login: a password never travels in the
    /// clear), 1 TLS from the start ("smtps://"), 2 STARTTLS demanded after
    /// connecting.
    int encryption = 1;
    /// Login name and password (modes 1 and 2, AUTH LOGIN).
    QString user;
    QString password;
    /// Certificates to trust instead of the system store (tests only).
    QString caFile;
    int connectTimeoutMs = 30000;
    int totalTimeoutMs = 120000;
};

/// One message: a single UTF-8 text/plain or text/html part.
struct MailMessage
{
    QString fromAddress;
    QString fromName;
    QString to;
    QString subject;
    QString body;
    bool html = false;
};

/// Sends messages over SMTP with libcurl, one connection per message.
/// Server certificates are verified (against the system store unless a CA
/// file is given). Addresses are checked before anything is sent: a
/// recipient or sender that is not one plain address fails without a
/// connection. Never logs the password or the server's answers.
/// Any thread; one instance is used by one thread at a time.
class MailSender
{
public:
    explicit MailSender(MailServer server);

    /// Sends the message; false on any failure, with a short reason in
    /// `error` (callers mask the login in it before they log or show it).
    bool send(const MailMessage &message, QString *error = nullptr);

    /// One address without control characters, spaces, commas or angle
    /// brackets, with a local part and a domain around a single "@".
    static bool isAcceptableAddress(const QString &address);
    /// A header value: the text itself when it is printable ASCII, else an
    /// RFC 2047 encoded word ("=?UTF-8?B?...?="); line breaks become spaces.
    static QByteArray headerText(const QString &text);

    const MailServer &server() const { return m_server; }

private:
    MailServer m_server;
};
