#pragma once

#include "shapes/structured/MailSender.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

/// Sends the e-mails of one accepted task edit: "New task assigned" to the
/// people added, "Unassigned from task" to the people removed, one message
/// each, and reports each recipient's result.
///
/// Made on the GUI thread, where it copies the task values, the SMTP
/// settings and the template; then moved to a QThread of its own, whose
/// started() runs sendEmails() once. Nothing it holds is shared with the GUI
/// thread. A failure's reason is logged and reported with the password and
/// the login masked; the password is never logged or shown.
class EmailWorker : public QObject
{
    Q_OBJECT

public:
    /// Takes the SMTP settings and the template from the settings now.
    EmailWorker(const QStringList &assigned, const QStringList &unassigned, const QString &summary, int priority,
                const QString &description, const QDate &dueDate);
    /// With explicit settings: `sender` is the From address (also the login).
    EmailWorker(const QStringList &assigned, const QStringList &unassigned, const QString &summary, int priority,
                const QString &description, const QDate &dueDate, const MailServer &server,
                const QString &sender, const QString &templateText);

    /// "Blocker", "Major", "Minor", "Trivial"; empty for any other index.
    static QString priorityName(int priority);
    /// The due date in Qt's text form ("Tue Dec 15 2026").
    static QString dueDateText(const QDate &date);
    /// Replaces HTML's special characters and turns line breaks into <br>.
    static QString escapeHtml(const QString &text);

    /// The body of one message: the plain-text form of five CR LF lines when
    /// the template is empty, else the template with its placeholders
    /// filled (values escaped for HTML). `html` tells which.
    QString composeBody(const QString &heading, bool *html) const;

    /// Builds and sends one message; emits emailSent or emailError.
    bool sendEmail(MailSender &sender, const QString &recipient, const QString &subject, const QString &heading);

    /// reason with this worker's password and login name replaced by "***",
    /// and secrets of the usual forms (key=value, authorisation) masked.
    QString maskedReason(const QString &reason) const;

    const MailServer &server() const { return m_server; }

public slots:
    /// Sends everything, then emits finished().
    void sendEmails();

signals:
    void emailSent(const QString &recipient);
    /// reason: why the message failed, masked (maskedReason), for the user.
    void emailError(const QString &recipient, const QString &reason);
    void finished();

private:
    QStringList m_assignedEmails;
    QStringList m_unassignedEmails;
    QString m_summary;
    int m_priority = 0;
    QString m_description;
    QDate m_dueDate;
    MailServer m_server;
    QString m_sender;
    QString m_template;
};
