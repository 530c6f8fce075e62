/*
 * Composes and sends one message per recipient about a task that was assigned or taken away. The
 * constructors copy all values a message needs, so sendEmails() reads no settings while it runs.
 * It opens one MailSender for the whole run and passes each address to sendEmail(), which fills
 * the body through composeBody() and emits the result for that address. Failure texts go through
 * maskedReason() before they are logged or emitted, and finished() comes last.
 */
#include "shapes/structured/EmailWorker.h"

#include "app/SecretMasking.h"
#include "app/Settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPair>

#include <algorithm>

namespace {

MailServer serverFromSettings()
{
    MailServer server;
    server.host = emailServer();
    server.port = emailPort();
    server.encryption = emailEncryption();
    server.user = emailAddress();
    server.password = emailPassword();
    return server;
}

} // namespace

// The configured e-mail address serves twice, as the login inside the server settings and as the
// From address.
EmailWorker::EmailWorker(const QStringList &assigned, const QStringList &unassigned, const QString &summary,
                         int priority, const QString &description, const QDate &dueDate)
    : EmailWorker(assigned, unassigned, summary, priority, description, dueDate, serverFromSettings(),
                  emailAddress(), taskTemplate())
{
}

EmailWorker::EmailWorker(const QStringList &assigned, const QStringList &unassigned, const QString &summary,
                         int priority, const QString &description, const QDate &dueDate, const MailServer &server,
                         const QString &sender, const QString &templateText)
    : m_assignedEmails(assigned)
    , m_unassignedEmails(unassigned)
    , m_summary(summary)
    , m_priority(priority)
    , m_description(description)
    , m_dueDate(dueDate)
    , m_server(server)
    , m_sender(sender)
    , m_template(templateText)
{
}

QString EmailWorker::priorityName(int priority)
{
    switch (priority) {
    case 0:
        return QObject::tr("Blocker");
    case 1:
        return QObject::tr("Major");
    case 2:
        return QObject::tr("Minor");
    case 3:
        return QObject::tr("Trivial");
    default:
        return QString();
    }
}

QString EmailWorker::dueDateText(const QDate &date)
{
    // An invalid date gives an empty string, so a task without a due date gets a blank line or an
    // empty placeholder value.
    return date.toString(Qt::TextDate);
}

QString EmailWorker::escapeHtml(const QString &text)
{
    // Escaping comes first; done after the replacements it would turn each inserted <br> into
    // visible text.
    QString escaped = text.toHtmlEscaped();
    // The pair is replaced before its single characters, or one CR LF would become two breaks.
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    escaped.replace(QChar(0x2029), QStringLiteral("<br>"));
    escaped.replace(QChar(0x2028), QStringLiteral("<br>"));
    return escaped;
}

QString EmailWorker::composeBody(const QString &heading, bool *html) const
{
    const QString crlf = QStringLiteral("\r\n");
    if (m_template.isEmpty()) {
        if (html)
            *html = false;
        return heading + crlf + m_summary + crlf + QStringLiteral("priority: ") + priorityName(m_priority) + crlf
               + m_description + crlf + dueDateText(m_dueDate) + crlf;
    }
    if (html)
        *html = true;
    // One pass over the template: a value that itself reads like a
    // placeholder ("{{description}}" typed into the title) stays as typed.
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("{{summary}}"), escapeHtml(m_summary)},
        {QStringLiteral("{{priority}}"), escapeHtml(priorityName(m_priority))},
        {QStringLiteral("{{description}}"), escapeHtml(m_description)},
        {QStringLiteral("{{due-date}}"), escapeHtml(dueDateText(m_dueDate))},
        {QStringLiteral("{{heading-text}}"), escapeHtml(heading)},
    };
    QString text;
    text.reserve(m_template.size());
    int from = 0;
    for (;;) {
        // The template is copied piece by piece: the text up to a known placeholder, then its
        // value, then on from behind the placeholder. Inserted values are not scanned again.
        const int open = m_template.indexOf(QLatin1String("{{"), from);
        if (open < 0)
            break;
        const auto found = std::find_if(values.cbegin(), values.cend(), [&](const QPair<QString, QString> &value) {
            return m_template.midRef(open, value.first.size()) == value.first;
        });
        if (found == values.cend()) {
            // Moves on by one brace only, because a placeholder may start at the next one. For
            // "{{{summary}}" the first brace is copied, the search resumes at 1 and finds
            // "{{summary}}" there.
            text += m_template.midRef(from, open + 1 - from);
            from = open + 1;
            continue;
        }
        text += m_template.midRef(from, open - from);
        text += found->second;
        from = open + found->first.size();
    }
    text += m_template.midRef(from);
    // Paragraph separators left at this point come from the template itself; those in the values
    // have already become <br>.
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    return text;
}

bool EmailWorker::sendEmail(MailSender &sender, const QString &recipient, const QString &subject,
                            const QString &heading)
{
    MailMessage message;
    message.fromAddress = m_sender;
    message.fromName = QStringLiteral("Kelpa Kanban board");
    message.to = recipient;
    message.subject = subject;
    message.body = composeBody(heading, &message.html);
    QString error;
    const bool sent = sender.send(message, &error);
    if (sent) {
        emit emailSent(recipient);
        return true;
    }
    // A sender that fails without an explanation still yields a reason to show.
    const QString reason = maskedReason(error.isEmpty() ? tr("unknown error") : error);
    qWarning().noquote() << "Task e-mail not sent:" << reason;
    emit emailError(recipient, reason);
    return false;
}

QString EmailWorker::maskedReason(const QString &reason) const
{
    QString masked = reason;
    // Longest first, so that a password holding the login is masked whole.
    QStringList secrets{m_server.password, m_server.user};
    std::sort(secrets.begin(), secrets.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : qAsConst(secrets)) {
        // Replacing an empty string would insert the stars between all characters of the reason.
        if (!secret.isEmpty())
            masked.replace(secret, QStringLiteral("***"));
    }
    return maskSecrets(masked);
}

void EmailWorker::sendEmails()
{
    MailSender sender(m_server);
    // The result is not checked here: a failed recipient has been reported by its signal, and the
    // remaining ones still get their message.
    for (const QString &address : qAsConst(m_assignedEmails))
        sendEmail(sender, address, tr("New task assigned"), tr("A new task has been assigned to you"));
    for (const QString &address : qAsConst(m_unassignedEmails))
        sendEmail(sender, address, tr("Unassigned from task"), tr("You have been unassigned from this task"));
    // Emitted also when both lists are empty or every message failed, so whoever waits for the end
    // can rely on it.
    emit finished();
}
