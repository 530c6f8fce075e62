/*
 * Holds one process-wide set of service addresses and keys, built from placeholders that a JSON
 * file can override member by member. current() reads the file at most once, on first use, and
 * hands out copies; setCurrent() replaces the set, and if it comes first the file is never read.
 * Both work on s_current under s_mutex.
 */
#include "online/SearchEndpoints.h"

#include "app/DataPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QUrl>

#include <optional>

namespace {

QMutex s_mutex;
// Empty means not read yet, which differs from a set that was read and holds only placeholders.
std::optional<SearchEndpoints> s_current;

// The top-level domain .invalid is reserved and never resolves; isConfigured() recognises a
// placeholder by this ending, so the two must change together.
QString placeholder(const char *name)
{
    return QStringLiteral("https://%1.invalid").arg(QLatin1String(name));
}

bool isServiceAddress(const QString &text)
{
    // Strict parsing refuses text with illegal characters instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// No trailing slash: the services append paths that begin with one.
QString trimmed(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

SearchEndpoints::SearchEndpoints()
    : bingDocumentsUrl(placeholder("web-search")),
      bingImagesUrl(placeholder("web-search")),
      eolUrl(placeholder("eol")),
      museumUrl(placeholder("museum")),
      nasaUrl(placeholder("space-media")),
      wikipediaUrl(placeholder("encyclopedia")),
      wikimediaUrl(placeholder("encyclopedia-media")),
      youtubeUrl(placeholder("video-search")),
      podcastsUrl(placeholder("podcast-search"))
{
}

SearchEndpoints SearchEndpoints::fromJson(const QJsonObject &json)
{
    SearchEndpoints endpoints;
    const auto address = [&json](const char *name, QString &field) {
        const QString value = json.value(QLatin1String(name)).toString();
        if (isServiceAddress(value))
            field = trimmed(value);
    };
    // Unlike an address, a key is taken even when empty; a value that is not text, such as a
    // number, is ignored.
    const auto key = [&json](const char *name, QString &field) {
        const QJsonValue value = json.value(QLatin1String(name));
        if (value.isString())
            field = value.toString().trimmed();
    };
    address("bingDocumentsUrl", endpoints.bingDocumentsUrl);
    key("bingDocumentsKey", endpoints.bingDocumentsKey);
    address("bingImagesUrl", endpoints.bingImagesUrl);
    key("bingImagesKey", endpoints.bingImagesKey);
    address("eolUrl", endpoints.eolUrl);
    key("eolKey", endpoints.eolKey);
    address("museumUrl", endpoints.museumUrl);
    key("museumKey", endpoints.museumKey);
    address("nasaUrl", endpoints.nasaUrl);
    address("wikipediaUrl", endpoints.wikipediaUrl);
    address("wikimediaUrl", endpoints.wikimediaUrl);
    address("youtubeUrl", endpoints.youtubeUrl);
    key("youtubeKey", endpoints.youtubeKey);
    // Trailing slashes are already cut when the path is tested below, so a host followed by "/"
    // counts as bare and gets "/api/v2", while a base with the path "/v3" stays as it is.
    address("podcastsUrl", endpoints.podcastsUrl);
    key("podcastsKey", endpoints.podcastsKey);
    // The podcast service's requests are paths below its API base.
    if (isConfigured(endpoints.podcastsUrl) && QUrl(endpoints.podcastsUrl).path().isEmpty())
        endpoints.podcastsUrl += QStringLiteral("/api/v2");
    return endpoints;
}

bool SearchEndpoints::isConfigured(const QString &address)
{
    // Placeholders are well-formed https addresses too, so the first test alone would accept them.
    return isServiceAddress(address) && !QUrl(address).host().endsWith(QLatin1String(".invalid"));
}

SearchEndpoints SearchEndpoints::current()
{
    // Held while the file is read, so that threads arriving together do not read it twice. The
    // mutex is not recursive: nothing called below may use current() or setCurrent().
    QMutexLocker lock(&s_mutex);
    if (!s_current) {
        QFile file(dataPath() + QStringLiteral("search_services.config"));
        QJsonObject json;
        // A file that is absent or does not parse gives an empty object and so the placeholders.
        // At most 1 MiB (1,048,576 bytes) is read.
        if (file.open(QIODevice::ReadOnly))
            json = QJsonDocument::fromJson(file.read(1024 * 1024)).object();
        s_current = fromJson(json);
    }
    return *s_current;
}

void SearchEndpoints::setCurrent(const SearchEndpoints &endpoints)
{
    QMutexLocker lock(&s_mutex);
    s_current = endpoints;
}
