#include "online/RssFeed.h"

RssFeed::RssFeed(const QString &name, const QString &feed)
    : m_name(name)
    , m_feed(feed)
{
}

void RssFeed::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void RssFeed::setFeed(const QString &feed)
{
    if (feed == m_feed)
        return;
    m_feed = feed;
    emit feedChanged();
}
