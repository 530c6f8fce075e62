// The quiz card's pictures from web addresses go through a FileDownloader
// owned by the card. Installed when the library loads.

#include "online/FileDownloader.h"
#include "shapes/structured/QuizCard.h"

namespace {
[[maybe_unused]] const bool quizPicturesInstalled = [] {
    QuizCard::setPictureFetcher([](QuizCard *card, const QUrl &url, std::function<void(QByteArray, bool)> done) {
        auto *downloader = new FileDownloader(card);
        QObject::connect(downloader, &FileDownloader::downloaded, downloader, [downloader, done] {
            done(downloader->data(), true);
            downloader->deleteLater();
        });
        QObject::connect(downloader, &FileDownloader::downloadError, downloader, [downloader, done] {
            done(QByteArray(), false);
            downloader->deleteLater();
        });
        downloader->download(url);
    });
    return true;
}();
} // namespace
