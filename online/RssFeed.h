#pragma once

#include <QObject>
#include <QString>

/// One subscribed news feed: its display name (the channel title) and its
/// address without scheme (the page fetches "http://" + feed). Made without a
/// parent and kept in the process-wide list rssFeeds() (online/OnlineConfig.h);
/// exposed to the news page through its properties. GUI thread.
class RssFeed : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString feed READ feed WRITE setFeed NOTIFY feedChanged)

public:
    RssFeed(const QString &name, const QString &feed);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString feed() const { return m_feed; }
    void setFeed(const QString &feed);

signals:
    void nameChanged();
    void feedChanged();

private:
    QString m_name;
    QString m_feed;
};
