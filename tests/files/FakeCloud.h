#pragma once

// The fake Google account and Drive (fake_cloud_server.py) for the cloud
// drive tests, and a stand-in for the system web browser that follows the
// consent page's redirect to the drive's local listener.

#include "../HangLimit.h"
#include "../PeerCheck.h"
#include "../TestFolders.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

/// Starts the fake server on 127.0.0.1 on a free port; stops it when destroyed.
class FakeCloud
{
public:
    FakeCloud()
    {
        m_process.setProgram(PeerCheck::python3());
        m_process.setArguments({TestFolders::source(QStringLiteral("fake_cloud_server.py"))});
        m_process.start();
        if (!m_process.waitForStarted(HangLimit::kMs) || !m_process.waitForReadyRead(HangLimit::kMs))
            return;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("port "))
            m_port = line.mid(5).toInt();
    }
    ~FakeCloud()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }

    /// Sends a control command; returns once the server answered.
    void control(const QJsonObject &command) { call("POST", QStringLiteral("/_control"), command); }
    /// Every request the server has seen, oldest first.
    QJsonArray log() { return QJsonDocument::fromJson(call("GET", QStringLiteral("/_log"), {})).array(); }
    /// The logged requests to path.
    QJsonArray requests(const QString &path)
    {
        QJsonArray out;
        for (const QJsonValue &entry : log()) {
            if (entry.toObject().value(QLatin1String("path")).toString() == path)
                out.append(entry);
        }
        return out;
    }

private:
    QByteArray call(const QByteArray &verb, const QString &path, const QJsonObject &body)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.sendCustomRequest(request, verb, QJsonDocument(body).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray answer = reply->readAll();
        delete reply;
        return answer;
    }

    QProcess m_process;
    int m_port = 0;
};

/// Plays the system web browser: QDesktopServices hands it every http
/// address; it loads the consent page and follows its redirect to the local
/// listener, after an optional change of the redirect (a wrong or missing state).
class FakeBrowser : public QObject
{
    Q_OBJECT

public:
    enum class State { Keep, Wrong, Missing };

    QList<QUrl> opened;
    State state = State::Keep;
    /// False: the user does not answer the consent page (nothing is loaded).
    bool follow = true;
    /// The listener's answer page.
    QByteArray page;
    /// The redirect address the consent page answered with.
    QUrl redirect;
    /// Called with the redirect before it is followed.
    std::function<void(const QUrl &)> beforeRedirect;

public slots:
    void open(const QUrl &url)
    {
        opened.append(url);
        if (!follow)
            return;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = m_network.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            QUrl target = reply->header(QNetworkRequest::LocationHeader).toUrl();
            QUrlQuery query(target);
            if (state == State::Wrong) {
                query.removeAllQueryItems(QStringLiteral("state"));
                query.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
            } else if (state == State::Missing) {
                query.removeAllQueryItems(QStringLiteral("state"));
            }
            target.setQuery(query);
            redirect = target;
            if (beforeRedirect)
                beforeRedirect(target);
            QNetworkReply *answer = m_network.get(QNetworkRequest(target));
            connect(answer, &QNetworkReply::finished, this, [this, answer] {
                page = answer->readAll();
                answer->deleteLater();
            });
        });
    }

private:
    QNetworkAccessManager m_network;
};
