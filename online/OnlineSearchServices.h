#pragma once

#include <QList>

class OnlineSearchWorker;
class SearchService;

/// The online search services of one run of `worker`, for its switched-on
/// providers, in the order in which they are announced and run: web images
/// (40 results, the worker's safe-search level and image type), web
/// documents (40 results), videos, museum, encyclopedia articles,
/// encyclopedia of life, space media, podcast episodes (the worker's
/// safe-search level). A provider whose address the deployment has not
/// configured (SearchEndpoints; for podcasts also installation.ini) is left out. The caller
/// owns the services. Installed as the worker's services maker when the
/// library loads.
QList<SearchService *> makeOnlineSearchServices(const OnlineSearchWorker &worker);
