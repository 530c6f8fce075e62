#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class BookmarksModel;
class PodcastsModel;

/// The process-wide collections of the online features and their files in the
/// data folder: feeds.config (news feeds), bookmarks.config (bookmark tree),
/// podcasts.config (favourite podcasts) and podcast_cache.config (recent
/// podcast searches, see PodcastCache).
///
/// Everything is loaded on first use by its feature, never at start-up, and
/// saved only by the callers named below. Missing files give empty
/// collections; a corrupt file is kept aside (ConfigFile). Saves are atomic and
/// return false (logged, old file kept) when they fail; the saves of the data
/// folder then also tell the teacher (setConfigNotSavedTeller()). The
/// functions with a folder argument work on that folder instead of the data
/// folder. GUI thread, except the podcast cache functions (any thread).

/// How the teacher learns that feeds.config, bookmarks.config or
/// podcasts.config could not be written: gets a title and a text. By
/// default a message box shown from the event loop; an empty teller brings
/// that back.
using ConfigNotSavedTeller = std::function<void(const QString &title, const QString &text)>;
void setConfigNotSavedTeller(ConfigNotSavedTeller teller);

/// The subscribed feeds (RssFeed objects, no parent), in order.
QList<QObject *> &rssFeeds();
/// Empties the feed list (the objects are not deleted) and fills it from the file.
void loadFeeds();
void loadFeeds(const QString &folder);
bool saveFeeds();
bool saveFeeds(const QString &folder);

/// The bookmarks model, null until loadBookmarks().
BookmarksModel *bookmarksModel();
/// Makes the bookmarks model (no parent; replacing any earlier one) and fills
/// it from the file. Entries with neither an address nor the folder flag are
/// dropped with their children.
void loadBookmarks();
void loadBookmarks(const QString &folder);
/// Writes the root folder's children, recursively ("children" for folders only).
/// False also when there is no model.
bool saveBookmarks();
bool saveBookmarks(const QString &folder);
/// Deletes the bookmarks model without saving (exit).
void deleteBookmarksModel();

/// The favourite podcasts, null until loadPodcasts().
PodcastsModel *podcastsModel();
/// Makes the favourites model (child of the application object; replacing any
/// earlier one) and fills it from the file.
void loadPodcasts();
void loadPodcasts(const QString &folder);
/// False also when there is no model.
bool savePodcasts();
bool savePodcasts(const QString &folder);

/// The podcast cache file: loadPodcastCache(), savePodcastCache() and
/// savePodcastCacheIfModified() live with the cache (online/PodcastCache.h).

/// Sets this folder's RunHooks: SavePodcastCache and DeleteBookmarks. Called by
/// RunHooks::installAll (startscreen/RunHookInstallers.cpp).
void installOnlineRunSteps();
