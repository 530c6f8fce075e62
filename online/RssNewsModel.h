#pragma once

#include "app/BoundedXml.h"
#include "online/NewsPictures.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

class FileDownloader;
class QTimer;

/// The entries of one RSS 2.0 feed for the news page.
///
/// Setting `feed` (an address without scheme is fetched as "http://" +
/// feed; only http and https are fetched) downloads the document with a
/// FileDownloader and reads its /rss/channel/item elements on a worker
/// thread, within bounds (BoundedXml: at most maxFeedBytes, no entity
/// declarations, checked encoding; at most maxItems entries, the rest
/// ignored). A feed that fails or is refused leaves the list empty with
/// `failed` set. reload() fetches the current feed again.
///
/// Roles: title, description (with its links removed, see removeAnchors(),
/// and no pictures of its own), link, imageUrl (the enclosure's url),
/// pubDate (as written), ageText (see ageText(), on WallClock) and picture
/// (an "image://rssnews/..." address once the entry's picture is loaded,
/// else empty). Pictures load off the GUI thread (NewsPictures), each when
/// its row is first shown or asked for with requestPicture().
///
/// GUI thread.
class RssNewsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool failed READ hasFailed NOTIFY loadingChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DescriptionRole,
        LinkRole,
        ImageUrlRole,
        PubDateRole,
        AgeTextRole,
        PictureRole,
    };

    struct Entry
    {
        QString title;
        QString description;
        QString link;
        QString imageUrl;
        QString pubDate;
    };

    static constexpr qint64 maxFeedBytes = 4LL * 1024 * 1024;
    static constexpr int maxItems = 1000;
    /// The bounds a feed document is read within (also by the reader's
    /// feed check): maxFeedBytes, 64 levels, 200,000 nodes (a feed of a
    /// thousand entries holds about 10,000).
    static BoundedXml::Limits feedLimits();
    /// The image provider name the picture role's addresses use.
    static QString pictureProviderName() { return QStringLiteral("rssnews"); }

    explicit RssNewsModel(QObject *parent = nullptr);
    ~RssNewsModel() override;

    QString feed() const { return m_feed; }
    void setFeed(const QString &feed);
    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }
    Q_INVOKABLE void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Entry entry(int row) const { return m_entries.value(row); }

    /// Shows the entries of a feed document at once, as a finished fetch
    /// does (for callers that have the document already).
    void setDocument(const QByteArray &data);

    /// Starts loading the picture of `imageUrl` unless it is there or on its way.
    void requestPicture(const QString &imageUrl) const;
    NewsPicturesPtr pictures() const { return m_pictures; }

    /// The entries of a feed document, read within the bounds above; empty
    /// (and `error` set) when the document is refused.
    static QList<Entry> readFeed(const QByteArray &data, QString *error = nullptr);
    /// The description without its links: on each line, everything from the
    /// first anchor start tag with an href to the last anchor end tag.
    static QString removeAnchors(const QString &description);
    /// The date of an RSS pubDate ("Tue, 10 Jun 2003 04:00:00 GMT": weekday,
    /// day, month name, year, time and zone, the zone a numeric offset or
    /// one of GMT, UT, UTC, Z and the North American zone names); invalid
    /// when it is not of that form.
    static QDateTime parsePubDate(const QString &pubDate);
    /// How old an entry published at pubDate is at `now`: "Just now" under
    /// 2 minutes, "N minutes ago" under an hour, "1 hour ago" under two,
    /// "N hours ago" under a day, else the date ("Tue Jun 10 2003"); a pubDate
    /// that does not read is shown as it is.
    static QString ageText(const QString &pubDate, const QDateTime &now);
    /// The address a feed is fetched from: "http://" + feed unless it names
    /// http or https itself; invalid for any other scheme.
    static QUrl feedUrl(const QString &feed);

signals:
    void feedChanged();
    void loadingChanged();
    void countChanged();
    /// A fetch ended with the entries shown (ok) or without (failed).
    void loaded(bool ok);

private:
    void fetch();
    void fetched(bool ok, const QByteArray &data, quint64 generation);
    void show(const QList<Entry> &entries, bool ok);
    void setLoading(bool loading);
    void pictureChanged(const QString &url);

    QString m_feed;
    QList<Entry> m_entries;
    bool m_loading = false;
    bool m_failed = false;
    /// Counts fetches; an answer or a reading of an earlier one is dropped.
    quint64 m_generation = 0;
    quint64 m_downloadGeneration = 0;
    FileDownloader *m_downloader = nullptr;
    NewsPicturesPtr m_pictures;
    mutable NewsPictureLoader *m_loader = nullptr;
    QTimer *m_ageTimer = nullptr;
};
