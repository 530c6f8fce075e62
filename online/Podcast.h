#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

/// One podcast as the podcast-search service names it. Never changed once
/// made, so the same object is shared by the cache, result lists and the
/// favourites. Any thread.
struct Podcast
{
    QString id;    ///< the service's podcast identifier
    QString title;
};

using PodcastPtr = std::shared_ptr<Podcast>;

Q_DECLARE_METATYPE(PodcastPtr)
