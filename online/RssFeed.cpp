#include "online/RssFeed.h"

RssFeed::RssFeed(const QString &name, const QString &feed)
    : m_name(name)
    , m_feed(feed)
{
}
