#include "online/RssNewsModel.h"

#include "app/WallClock.h"
#include "online/FileDownloader.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent>

#include <cmath>

namespace {

struct FeedRead
{
    QList<RssNewsModel::Entry> entries;
    QString error;
};

/// Pictures inside a description would be fetched by the page itself.
QString withoutPictures(const QString &description)
{
    static const QRegularExpression pictures(QStringLiteral("<img\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString text = description;
    return text.remove(pictures);
}

int monthNumber(const QString &name)
{
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    if (name.size() < 3)
        return 0;
    return int(months.indexOf(name.left(3).toLower())) + 1;
}

/// Seconds east of UTC of an RSS zone; false when it is none we know.
bool zoneOffset(const QString &zone, int *seconds)
{
    static const QHash<QString, int> named{
        {QStringLiteral("GMT"), 0},   {QStringLiteral("UT"), 0},    {QStringLiteral("UTC"), 0},
        {QStringLiteral("Z"), 0},     {QStringLiteral("EST"), -5},  {QStringLiteral("EDT"), -4},
        {QStringLiteral("CST"), -6},  {QStringLiteral("CDT"), -5},  {QStringLiteral("MST"), -7},
        {QStringLiteral("MDT"), -6},  {QStringLiteral("PST"), -8},  {QStringLiteral("PDT"), -7},
    };
    const auto it = named.constFind(zone.toUpper());
    if (it != named.constEnd()) {
        *seconds = *it * 3600;
        return true;
    }
    static const QRegularExpression numeric(QStringLiteral("^([+-])(\\d\\d)(\\d\\d)$"));
    const QRegularExpressionMatch match = numeric.match(zone);
    if (!match.hasMatch())
        return false;
    const int hours = match.captured(2).toInt();
    const int minutes = match.captured(3).toInt();
    if (hours > 23 || minutes > 59)
        return false;
    *seconds = (hours * 3600 + minutes * 60) * (match.captured(1) == QLatin1String("-") ? -1 : 1);
    return true;
}

} // namespace

RssNewsModel::RssNewsModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_pictures(std::make_shared<NewsPictures>())
{
    connect(m_pictures.get(), &NewsPictures::finished, this, [this](const QString &url) { pictureChanged(url); });
    connect(m_pictures.get(), &NewsPictures::dropped, this, &RssNewsModel::pictureChanged);
    // The ages move on while the page is open.
    m_ageTimer = new QTimer(this);
    m_ageTimer->setInterval(60 * 1000);
    connect(m_ageTimer, &QTimer::timeout, this, [this] {
        if (!m_entries.isEmpty())
            emit dataChanged(index(0), index(m_entries.size() - 1), {AgeTextRole});
    });
    m_ageTimer->start();
}

RssNewsModel::~RssNewsModel()
{
    if (m_loader)
        m_loader->stop();
    // Cards still waiting for a picture get their placeholder's end.
    m_pictures->failLoading();
}

void RssNewsModel::setFeed(const QString &feed)
{
    if (feed == m_feed)
        return;
    m_feed = feed;
    emit feedChanged();
    // Another feed's entries never show under this one's name.
    if (!m_entries.isEmpty()) {
        beginResetModel();
        m_entries.clear();
        endResetModel();
        emit countChanged();
    }
    fetch();
}

void RssNewsModel::reload()
{
    fetch();
}

void RssNewsModel::fetch()
{
    ++m_generation;
    if (m_feed.isEmpty()) {
        show({}, true);
        return;
    }
    const QUrl url = feedUrl(m_feed);
    if (!url.isValid()) {
        qWarning().noquote() << "Not fetching the feed" << m_feed << ": it is no web address";
        show({}, false);
        return;
    }
    if (!m_downloader) {
        m_downloader = new FileDownloader(this);
        // The downloader drops the answer of a download it was asked to
        // replace, so what arrives belongs to its latest download.
        connect(m_downloader, &FileDownloader::downloaded, this,
                [this] { fetched(true, m_downloader->data(), m_downloadGeneration); });
        connect(m_downloader, &FileDownloader::downloadError, this,
                [this] { fetched(false, QByteArray(), m_downloadGeneration); });
    }
    setLoading(true);
    // Counted after the call: the download it replaces may still report its
    // end from within it.
    m_downloader->download(url);
    m_downloadGeneration = m_generation;
}

void RssNewsModel::fetched(bool ok, const QByteArray &data, quint64 generation)
{
    if (generation != m_generation)
        return;
    if (!ok) {
        qWarning().noquote() << "The feed" << m_feed << "could not be downloaded";
        show({}, false);
        return;
    }
    // A feed of a thousand entries is read beside the GUI thread.
    auto *watcher = new QFutureWatcher<FeedRead>(this);
    connect(watcher, &QFutureWatcher<FeedRead>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        const FeedRead read = watcher->result();
        if (!read.error.isEmpty())
            qWarning().noquote() << "The feed" << m_feed << "was not read:" << read.error;
        show(read.entries, read.error.isEmpty());
    });
    watcher->setFuture(QtConcurrent::run([data] {
        FeedRead read;
        read.entries = readFeed(data, &read.error);
        return read;
    }));
}

void RssNewsModel::setDocument(const QByteArray &data)
{
    ++m_generation;
    QString error;
    const QList<Entry> entries = readFeed(data, &error);
    show(entries, error.isEmpty());
}

void RssNewsModel::show(const QList<Entry> &entries, bool ok)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
    m_failed = !ok;
    emit countChanged();
    setLoading(false);
    // Also when nothing was loading: the page learns of the failure.
    emit loadingChanged();
    emit loaded(ok);
}

void RssNewsModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

int RssNewsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QHash<int, QByteArray> RssNewsModel::roleNames() const
{
    return {{TitleRole, "title"},         {DescriptionRole, "description"}, {LinkRole, "link"},
            {ImageUrlRole, "imageUrl"},   {PubDateRole, "pubDate"},         {AgeTextRole, "ageText"},
            {PictureRole, "picture"}};
}

QVariant RssNewsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return QVariant();
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return entry.title;
    case DescriptionRole:
        return entry.description;
    case LinkRole:
        return entry.link;
    case ImageUrlRole:
        return entry.imageUrl;
    case PubDateRole:
        return entry.pubDate;
    case AgeTextRole:
        return ageText(entry.pubDate, WallClock::now());
    case PictureRole:
        if (entry.imageUrl.isEmpty())
            return QString();
        if (m_pictures->state(entry.imageUrl) == NewsPictures::State::Loaded)
            return QStringLiteral("image://%1/%2").arg(pictureProviderName(), NewsPictureProvider::idFor(entry.imageUrl));
        // A row shown for the first time asks for its picture.
        requestPicture(entry.imageUrl);
        return QString();
    default:
        return QVariant();
    }
}

void RssNewsModel::requestPicture(const QString &imageUrl) const
{
    if (imageUrl.isEmpty() || m_pictures->state(imageUrl) != NewsPictures::State::Unknown)
        return;
    if (!m_loader)
        m_loader = NewsPictureLoader::start(m_pictures);
    m_loader->load(imageUrl);
}

void RssNewsModel::pictureChanged(const QString &url)
{
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).imageUrl == url)
            emit dataChanged(index(row), index(row), {PictureRole});
    }
}

BoundedXml::Limits RssNewsModel::feedLimits()
{
    BoundedXml::Limits limits;
    limits.maxBytes = maxFeedBytes;
    limits.maxDepth = 64;
    limits.maxNodes = 200000;
    return limits;
}

QList<RssNewsModel::Entry> RssNewsModel::readFeed(const QByteArray &data, QString *error)
{
    BoundedXml::Reader reader(data, feedLimits());
    const QXmlStreamReader &stream = reader.stream();
    QList<Entry> entries;
    if (!reader.readNextStartElement() || stream.name() != QLatin1String("rss")) {
        if (error)
            *error = reader.hasError() ? reader.errorString() : QStringLiteral("the document is no RSS feed");
        return {};
    }
    while (reader.readNextStartElement()) {
        if (stream.name() != QLatin1String("channel")) {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (stream.name() != QLatin1String("item") || entries.size() >= maxItems) {
                reader.skipCurrentElement();
                continue;
            }
            Entry entry;
            while (reader.readNextStartElement()) {
                const QStringRef name = stream.name();
                if (name == QLatin1String("title")) {
                    entry.title = reader.readElementText().trimmed();
                } else if (name == QLatin1String("description")) {
                    entry.description = withoutPictures(removeAnchors(reader.readElementText().trimmed()));
                } else if (name == QLatin1String("link")) {
                    entry.link = reader.readElementText().trimmed();
                } else if (name == QLatin1String("pubDate")) {
                    entry.pubDate = reader.readElementText().trimmed();
                } else {
                    if (name == QLatin1String("enclosure") && entry.imageUrl.isEmpty())
                        entry.imageUrl = stream.attributes().value(QLatin1String("url")).toString().trimmed();
                    reader.skipCurrentElement();
                }
            }
            entries.append(entry);
        }
    }
    // The rest of the document must read as well.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    return entries;
}

QString RssNewsModel::removeAnchors(const QString &description)
{
    static const QRegularExpression anchors(QStringLiteral("<a\\s[^>]*href[^\\n]*</a>"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString text = description;
    return text.remove(anchors);
}

QDateTime RssNewsModel::parsePubDate(const QString &pubDate)
{
    QString text = pubDate;
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text.remove(comma, 1);
    const QStringList parts = text.simplified().split(QLatin1Char(' '));
    if (parts.size() != 6)
        return QDateTime();
    bool ok = false;
    const int day = parts.at(1).toInt(&ok);
    if (!ok)
        return QDateTime();
    const int month = monthNumber(parts.at(2));
    int year = parts.at(3).toInt(&ok);
    if (!ok || month == 0)
        return QDateTime();
    if (parts.at(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    QTime time = QTime::fromString(parts.at(4), QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(parts.at(4), QStringLiteral("HH:mm"));
    int offset = 0;
    const QDate date(year, month, day);
    if (!date.isValid() || !time.isValid() || !zoneOffset(parts.at(5), &offset))
        return QDateTime();
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

QString RssNewsModel::ageText(const QString &pubDate, const QDateTime &now)
{
    const QDateTime published = parsePubDate(pubDate);
    if (!published.isValid())
        return pubDate;
    const qint64 minutes = qint64(std::floor(double(published.msecsTo(now)) / 60000.0));
    if (minutes < 2)
        return tr("Just now");
    if (minutes < 60)
        return tr("%1 minutes ago").arg(minutes);
    if (minutes < 120)
        return tr("1 hour ago");
    if (minutes < 1440)
        return tr("%1 hours ago").arg(minutes / 60);
    return QLocale::c().toString(published.toLocalTime().date(), QStringLiteral("ddd MMM dd yyyy"));
}

QUrl RssNewsModel::feedUrl(const QString &feed)
{
    const QString text = feed.trimmed();
    if (text.isEmpty())
        return QUrl();
    // Subscriptions keep their address without "http://"; one that names
    // https keeps it, one that names another scheme is no feed.
    static const QRegularExpression named(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const bool hasScheme = named.match(text).hasMatch();
    const QUrl url(hasScheme ? text : QStringLiteral("http://") + text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}
