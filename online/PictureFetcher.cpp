// Pictures that shapes fetch from the web (Image::loadFromUrl) come through
// HttpRequest, installed here when the library loads.

#include "online/HttpRequest.h"
#include "shapes/media/Image.h"

#include <QPointer>

namespace {
[[maybe_unused]] const bool installed = [] {
    Image::setUrlFetcher([](const QUrl &url, QObject *context, std::function<void(QByteArray)> done) {
        auto *request = new HttpRequest();
        QPointer<QObject> guard(context);
        QObject::connect(request, &HttpRequest::responseReceived, request, [request, guard, done] {
            request->deleteLater();
            // A reply for a shape that is gone is dropped.
            if (guard && done)
                done(request->response());
        });
        request->get(url);
    });
    return true;
}();
} // namespace
