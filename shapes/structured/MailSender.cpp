/*
 * Checks one message and its server settings, builds an SMTP transfer in a fresh libcurl handle
 * and blocks until it succeeds, fails or times out. The refusals come first in send(), so a bad
 * address, host, port or mode never reaches libcurl; connection, login, envelope, headers and body
 * follow, and the transfer runs last. The deleters let unique_ptr free the libcurl objects on each
 * early return. Libcurl keeps plain pointers to the two lists and the MIME tree, so these must
 * outlive the transfer.
 */
#include "shapes/structured/MailSender.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <memory>

namespace {

struct CurlDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, SlistDeleter>;
using CurlMime = std::unique_ptr<curl_mime, MimeDeleter>;

// Appends to a list held by its RAII owner; false when out of memory.
bool append(CurlList &list, const QByteArray &text)
{
    // On failure libcurl returns null and leaves the old list intact, so the owner keeps it and
    // still frees it.
    curl_slist *grown = curl_slist_append(list.get(), text.constData());
    if (!grown)
        return false;
    // For a list that already has entries, the returned head is the pointer held now. Without
    // release(), reset() would free the very list it is about to own.
    list.release();
    list.reset(grown);
    return true;
}

bool isAcceptableHost(const QString &host)
{
    // The host is pasted into a URL, where a slash, an "@" or a bare colon would change the
    // meaning. An IPv6 address therefore needs its brackets: "[::1]" passes, "::1" does not.
    static const QRegularExpression pattern(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9.-]+)$"));
    return !host.isEmpty() && host.size() <= 253 && pattern.match(host).hasMatch();
}

QByteArray rfc2822Date()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Seconds become minutes, and the sign is taken before the split into hours and minutes:
    // -12600 s gives -210, written "-0330". Dividing first would lose the sign of an offset such
    // as -30 minutes.
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps day and month names English, as mail dates require, whatever language the
    // user has set.
    return (QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

MailSender::MailSender(MailServer server)
    : m_server(std::move(server))
{
}

bool MailSender::isAcceptableAddress(const QString &address)
{
    if (address.isEmpty() || address.size() > 254)
        return false;
    for (const QChar c : address) {
        // The address ends up inside "<...>" in the envelope and the headers, where a bracket or a
        // line break would end it early. Non-ASCII letters pass.
        const ushort u = c.unicode();
        if (u < 0x21 || u == 0x7f || c == QLatin1Char(',') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    // "a@b" passes with at = 1; "@b" fails because at is 0, "a@" because nothing follows, and
    // "a@b@c" because the first and last "@" differ.
    const int at = address.indexOf(QLatin1Char('@'));
    return at > 0 && at == address.lastIndexOf(QLatin1Char('@')) && at < address.size() - 1;
}

QByteArray MailSender::headerText(const QString &text)
{
    QString flat = text;
    // A run of breaks and tabs becomes one space, so "a\r\nb" turns into "a b" and cannot start a
    // new header line.
    flat.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QStringLiteral(" "));
    bool ascii = true;
    for (const QChar c : flat) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return flat.toLatin1();
    // For example "é" has the UTF-8 bytes C3 A9 and comes out as "=?UTF-8?B?w6k=?=".
    return "=?UTF-8?B?" + flat.toUtf8().toBase64() + "?=";
}

bool MailSender::send(const MailMessage &message, QString *error)
{
    if (!isAcceptableAddress(message.to))
        return fail(error, QStringLiteral("recipient address refused"));
    if (!isAcceptableAddress(message.fromAddress))
        return fail(error, QStringLiteral("sender address refused"));
    if (!isAcceptableHost(m_server.host))
        return fail(error, QStringLiteral("server name refused"));
    if (m_server.port <= 0 || m_server.port > 65535)
        return fail(error, QStringLiteral("port refused"));
    if (m_server.encryption < 0 || m_server.encryption > 2)
        return fail(error, QStringLiteral("unknown encryption"));

    // Declared before the lists and the MIME tree, so it is destroyed after them.
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return fail(error, QStringLiteral("libcurl could not start"));
    CURL *h = curl.get();

    const QByteArray scheme = m_server.encryption == 1 ? "smtps://" : "smtp://";
    const QByteArray url = scheme + m_server.host.toLatin1() + ':' + QByteArray::number(m_server.port);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which matters when sending from a worker
    // thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_server.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(m_server.totalTimeoutMs));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = m_server.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    // CURLUSESSL_ALL makes the transfer fail when the server does not upgrade to TLS, instead of
    // going on in the clear.
    if (m_server.encryption == 2)
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));

    // Only over an encrypted connection does the password leave the machine.
    const QByteArray user = m_server.user.toUtf8();
    const QByteArray password = m_server.password.toUtf8();
    // In mode 0 a configured login is skipped silently and the message is sent without
    // authentication.
    if (m_server.encryption != 0 && !user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    const QByteArray from = '<' + message.fromAddress.toUtf8() + '>';
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    CurlList recipients;
    if (!append(recipients, '<' + message.to.toUtf8() + '>'))
        return fail(error, QStringLiteral("out of memory"));
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());

    // isAcceptableAddress() has ensured exactly one "@", so what follows it is the whole domain,
    // used for the Message-ID.
    const QByteArray domain = message.fromAddress.mid(message.fromAddress.indexOf(QLatin1Char('@')) + 1).toUtf8();
    CurlList headers;
    QByteArray fromHeader = "From: ";
    if (!message.fromName.isEmpty())
        fromHeader += headerText(message.fromName) + ' ';
    fromHeader += from;
    const bool headersMade = append(headers, fromHeader) && append(headers, "To: <" + message.to.toUtf8() + '>')
                             && append(headers, "Subject: " + headerText(message.subject))
                             && append(headers, "Date: " + rfc2822Date())
                             && append(headers, "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces)
                                                    + '@' + domain + '>');
    if (!headersMade)
        return fail(error, QStringLiteral("out of memory"));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    CurlMime mime(curl_mime_init(h));
    curl_mimepart *part = mime ? curl_mime_addpart(mime.get()) : nullptr;
    if (!part)
        return fail(error, QStringLiteral("out of memory"));
    const QByteArray body = message.body.toUtf8();
    // The explicit size keeps the body whole even if it holds a null character; without it libcurl
    // would need a terminated string.
    curl_mime_data(part, body.constData(), size_t(body.size()));
    curl_mime_type(part, message.html ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
    curl_mime_encoder(part, "quoted-printable");
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());

    // Starts out empty, so an untouched buffer shows that libcurl gave no details and the general
    // text for the code is used.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK)
        return fail(error, QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code)));
    return true;
}
