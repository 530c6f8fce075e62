#include "online/OnlineSearchServices.h"

#include "online/BingDocumentSearchService.h"
#include "online/BingImageSearchService.h"
#include "online/EolSearchService.h"
#include "online/ListenNotesSearchService.h"
#include "online/MuseumSearchService.h"
#include "online/NasaSearchService.h"
#include "online/OnlineSearchWorker.h"
#include "online/SearchEndpoints.h"
#include "online/WikipediaSearchService.h"
#include "online/YouTubeSearchService.h"

QList<SearchService *> makeOnlineSearchServices(const OnlineSearchWorker &worker)
{
    const SearchProviders &on = worker.switches();
    const SearchEndpoints endpoints = SearchEndpoints::current();
    const auto configured = [](const QString &address) { return SearchEndpoints::isConfigured(address); };
    QList<SearchService *> services;
    if (on.bingImages && configured(endpoints.bingImagesUrl)) {
        auto *images = new BingImageSearchService;
        images->setSafeSearch(worker.safeSearch());
        images->setResultCount(40);
        images->setImageFilter(worker.imageType());
        services.append(images);
    }
    if (on.bingDocuments && configured(endpoints.bingDocumentsUrl)) {
        auto *documents = new BingDocumentSearchService;
        documents->setResultCount(40);
        services.append(documents);
    }
    if (on.youtube && configured(endpoints.youtubeUrl))
        services.append(new YouTubeSearchService);
    if (on.museum && configured(endpoints.museumUrl))
        services.append(new MuseumSearchService);
    if (on.wikipedia && configured(endpoints.wikipediaUrl))
        services.append(new WikipediaSearchService);
    if (on.eol && configured(endpoints.eolUrl))
        services.append(new EolSearchService);
    if (on.nasa && configured(endpoints.nasaUrl))
        services.append(new NasaSearchService);
    if (on.podcasts && ListenNotesSearchService::isConfigured()) {
        // An episode search: the text comes with the worker's search call.
        auto *podcasts = new ListenNotesSearchService(QString(), false);
        podcasts->setSearchFilter(worker.safeSearch());
        services.append(podcasts);
    }
    return services;
}

namespace {

const bool s_installed = [] {
    OnlineSearchWorker::setServicesMaker(makeOnlineSearchServices);
    return true;
}();

} // namespace
