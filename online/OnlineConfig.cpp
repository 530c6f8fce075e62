#include "online/OnlineConfig.h"

#include "app/ConfigFile.h"
#include "app/DataPaths.h"
#include "app/RunHooks.h"
#include "online/BookmarksModel.h"
#include "online/PodcastCache.h"
#include "online/PodcastsModel.h"
#include "online/RssFeed.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QJsonArray>

namespace {

QString configPath(const QString &folder, const char *fileName)
{
    return QDir(folder).filePath(QLatin1String(fileName));
}

BookmarksModel *&bookmarksModelPointer()
{
    static BookmarksModel *model = nullptr;
    return model;
}

PodcastsModel *&podcastsModelPointer()
{
    static PodcastsModel *model = nullptr;
    return model;
}

void loadBookmarkArray(BookmarksModel *model, const QModelIndex &parent, const QJsonArray &array)
{
    for (const QJsonValue &value : array) {
        const QJsonObject json = value.toObject();
        const QString url = json.value(QStringLiteral("url")).toString();
        const QString name = json.value(QStringLiteral("name")).toString();
        const bool folder = json.value(QStringLiteral("folder")).toBool();
        if (url.isEmpty() && !folder)
            continue;
        auto bookmark = std::make_shared<Bookmark>(name, url);
        bookmark->folder = folder;
        model->appendBookmark(parent, bookmark);
        if (folder)
            loadBookmarkArray(model, model->indexOf(bookmark),
                              json.value(QStringLiteral("children")).toArray());
    }
}

QJsonArray bookmarkArray(const QList<BookmarkPtr> &bookmarks)
{
    QJsonArray array;
    for (const BookmarkPtr &bookmark : bookmarks) {
        QJsonObject json;
        json.insert(QStringLiteral("name"), bookmark->name);
        json.insert(QStringLiteral("url"), bookmark->url);
        json.insert(QStringLiteral("folder"), bookmark->folder);
        if (bookmark->folder)
            json.insert(QStringLiteral("children"), bookmarkArray(bookmark->children));
        array.append(json);
    }
    return array;
}

void showConfigNotSaved(const QString &title, const QString &text)
{
    // From the event loop: a save may run while a dialog goes away.
    QTimer::singleShot(0, QCoreApplication::instance(), [title, text] {
        auto *box = new MessageBox(nullptr);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(title);
        box->setText(text);
        box->show();
    });
}

ConfigNotSavedTeller &configNotSavedTeller()
{
    static ConfigNotSavedTeller teller = showConfigNotSaved;
    return teller;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("OnlineConfig", text);
}

/// `saved` passed through; when false the teacher learns that `what` (the
/// collection) could not be written to `fileName`.
bool toldUnlessSaved(bool saved, const QString &what, const QString &fileName)
{
    if (!saved)
        configNotSavedTeller()(tr("Not saved"), tr("%1 could not be saved to %2. The file keeps what it held before; "
                                                   "the changes stay until the program ends.")
                                                    .arg(what, fileName));
    return saved;
}

} // namespace

void setConfigNotSavedTeller(ConfigNotSavedTeller teller)
{
    configNotSavedTeller() = teller ? std::move(teller) : ConfigNotSavedTeller(showConfigNotSaved);
}

QList<QObject *> &rssFeeds()
{
    static QList<QObject *> feeds;
    return feeds;
}

void loadFeeds(const QString &folder)
{
    QList<QObject *> &feeds = rssFeeds();
    feeds.clear();
    const QJsonObject json = ConfigFile::readObject(configPath(folder, "feeds.config"));
    const QJsonArray array = json.value(QStringLiteral("feeds")).toArray();
    for (const QJsonValue &value : array) {
        const QJsonObject feed = value.toObject();
        feeds.append(new RssFeed(feed.value(QStringLiteral("name")).toString(),
                                 feed.value(QStringLiteral("feed")).toString()));
    }
}

void loadFeeds()
{
    loadFeeds(dataPath());
}

bool saveFeeds(const QString &folder)
{
    QJsonArray array;
    for (QObject *object : qAsConst(rssFeeds())) {
        const auto *feed = qobject_cast<const RssFeed *>(object);
        if (!feed)
            continue;
        QJsonObject json;
        json.insert(QStringLiteral("name"), feed->name());
        json.insert(QStringLiteral("feed"), feed->feed());
        array.append(json);
    }
    QJsonObject json;
    json.insert(QStringLiteral("feeds"), array);
    return ConfigFile::writeObject(configPath(folder, "feeds.config"), json);
}

bool saveFeeds()
{
    return toldUnlessSaved(saveFeeds(dataPath()), tr("The news feeds"), QStringLiteral("feeds.config"));
}

BookmarksModel *bookmarksModel()
{
    return bookmarksModelPointer();
}

void loadBookmarks(const QString &folder)
{
    deleteBookmarksModel();
    auto *model = new BookmarksModel(nullptr);
    bookmarksModelPointer() = model;
    const QJsonObject json = ConfigFile::readObject(configPath(folder, "bookmarks.config"));
    loadBookmarkArray(model, model->index(0, 0), json.value(QStringLiteral("bookmarks")).toArray());
}

void loadBookmarks()
{
    loadBookmarks(dataPath());
}

bool saveBookmarks(const QString &folder)
{
    BookmarksModel *model = bookmarksModel();
    if (!model) {
        qWarning("bookmarks.config not written: the bookmarks were never loaded");
        return false;
    }
    QJsonObject json;
    json.insert(QStringLiteral("bookmarks"), bookmarkArray(model->topLevelBookmarks()));
    return ConfigFile::writeObject(configPath(folder, "bookmarks.config"), json);
}

bool saveBookmarks()
{
    return toldUnlessSaved(saveBookmarks(dataPath()), tr("The bookmarks"), QStringLiteral("bookmarks.config"));
}

void deleteBookmarksModel()
{
    delete bookmarksModelPointer();
    bookmarksModelPointer() = nullptr;
}

PodcastsModel *podcastsModel()
{
    return podcastsModelPointer();
}

void loadPodcasts(const QString &folder)
{
    delete podcastsModelPointer();
    auto *model = new PodcastsModel(QCoreApplication::instance());
    podcastsModelPointer() = model;
    // The application object may delete the model first at exit.
    QObject::connect(model, &QObject::destroyed, [model] {
        if (podcastsModelPointer() == model)
            podcastsModelPointer() = nullptr;
    });
    const QJsonObject json = ConfigFile::readObject(configPath(folder, "podcasts.config"));
    const QJsonArray array = json.value(QStringLiteral("podcasts")).toArray();
    for (const QJsonValue &value : array) {
        auto podcast = std::make_shared<Podcast>();
        podcast->id = value.toObject().value(QStringLiteral("id")).toString();
        podcast->title = value.toObject().value(QStringLiteral("title")).toString();
        model->append(podcast);
    }
}

void loadPodcasts()
{
    loadPodcasts(dataPath());
}

bool savePodcasts(const QString &folder)
{
    PodcastsModel *model = podcastsModel();
    if (!model) {
        qWarning("podcasts.config not written: the podcasts were never loaded");
        return false;
    }
    QJsonArray array;
    for (const PodcastPtr &podcast : model->podcasts()) {
        QJsonObject json;
        json.insert(QStringLiteral("id"), podcast->id);
        json.insert(QStringLiteral("title"), podcast->title);
        array.append(json);
    }
    QJsonObject json;
    json.insert(QStringLiteral("podcasts"), array);
    return ConfigFile::writeObject(configPath(folder, "podcasts.config"), json);
}

bool savePodcasts()
{
    return toldUnlessSaved(savePodcasts(dataPath()), tr("The favourite podcasts"), QStringLiteral("podcasts.config"));
}

void installOnlineRunSteps()
{
    RunHooks::setStep(RunHooks::Step::SavePodcastCache, [] {
        savePodcastCacheIfModified();
        return QString();
    });
    RunHooks::setStep(RunHooks::Step::DeleteBookmarks, [] {
        deleteBookmarksModel();
        return QString();
    });
}
