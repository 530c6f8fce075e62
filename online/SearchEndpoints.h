#pragma once

#include <QJsonObject>
#include <QString>

/// Addresses and keys of the online search services, as the deployment
/// configures them: the optional file "search_services.config" in the data
/// folder (a JSON object with the member names below), read at first use.
/// The built-in addresses are placeholders under ".invalid" that never
/// resolve and the keys are empty, so an unconfigured installation sends
/// nothing anywhere. Each address is a service's scheme and host (and port),
/// without the request paths, which the services append.
///
/// current() and setCurrent() may be called from any thread. The keys are
/// secrets: nothing here logs them.
struct SearchEndpoints
{
    QString bingDocumentsUrl; ///< "bingDocumentsUrl": web-search service (documents)
    QString bingDocumentsKey; ///< "bingDocumentsKey": its subscription key
    QString bingImagesUrl;    ///< "bingImagesUrl": web-search service (images)
    QString bingImagesKey;    ///< "bingImagesKey": its subscription key
    QString eolUrl;           ///< "eolUrl": encyclopedia-of-life service
    QString eolKey;           ///< "eolKey"
    QString museumUrl;        ///< "museumUrl": museum collection service
    QString museumKey;        ///< "museumKey"
    QString nasaUrl;          ///< "nasaUrl": space media library
    QString wikipediaUrl;     ///< "wikipediaUrl": the encyclopedia
    QString wikimediaUrl;     ///< "wikimediaUrl": the encyclopedia's media server
    QString youtubeUrl;       ///< "youtubeUrl": the video data service
    QString youtubeKey;       ///< "youtubeKey"
    /// "podcastsUrl": the podcast-search service's API base, such as
    /// "https://host/api/v2"; a bare host gets the path "/api/v2".
    QString podcastsUrl;
    QString podcastsKey;      ///< "podcastsKey": its API key, sent only over https

    /// The placeholders.
    SearchEndpoints();

    /// The placeholders with the members that `json` names as texts; an
    /// address that is not http(s) with a host keeps its placeholder.
    static SearchEndpoints fromJson(const QJsonObject &json);

    /// The values in force: those set last, else the data folder's file,
    /// else the placeholders.
    static SearchEndpoints current();
    /// Whether address is a configured one (not a placeholder).
    static bool isConfigured(const QString &address);
    static void setCurrent(const SearchEndpoints &endpoints);
};
