#include "importexport/FileShapeMaker.h"

#include "app/DataPaths.h"
#include "app/DownloadFileNames.h"
#include "app/FileTypes.h"
#include "document/Page.h"
#include "document/ShapeHost.h"
#include "importexport/OfficeImporter.h"
#include "document/ShapeFactory.h"
#include "shapes/media/Audio.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {
// Larger picture files are refused rather than read whole.
constexpr qint64 kMaxPictureFileBytes = 512LL * 1024 * 1024;
} // namespace

// An Office document shows the progress animation while LibreOffice turns it
// into PDF; a failed conversion tells the teacher and takes the shape away.
void convertOfficeDocument(const QString &path, const std::shared_ptr<PdfDocument> &pdf, QObject *parent)
{
    pdf->setConverting(true);
    auto *importer = new OfficeImporter(pdf, parent);
    std::weak_ptr<PdfDocument> weak = pdf;
    QObject::connect(importer, &DocumentConverter::conversionDone, importer, [importer, weak](QString pdfPath, ShapePtr) {
        if (auto shape = weak.lock()) {
            shape->setSize(QSizeF(160, 160));
            shape->setSource(pdfPath);
        }
        importer->deleteLater();
    });
    QObject::connect(importer, &DocumentConverter::conversionFailed, importer, [importer, weak](ShapePtr) {
        const QString why = importer->errorString();
        importer->deleteLater();
        auto shape = weak.lock();
        ShapeHost *host = shape ? shape->host() : nullptr;
        if (!host)
            return;
        host->showNotice(QCoreApplication::translate("FileShapeMaker", "Cannot find Office"));
        qWarning() << "Office document not converted:" << why;
        const PagePtr page = host->page();
        if (page && page->findShape(shape.get()))
            host->detachShapeFromPage(shape, page);
    });
    const QString target = nextPdfFileName(QStringLiteral("converted"), true);
    if (target.isEmpty() || !importer->convert(path, downloadsPath() + target))
        QMetaObject::invokeMethod(importer, [importer] { emit importer->conversionFailed(importer->target()); },
                                  Qt::QueuedConnection);
}

namespace {

ShapePtr officeDocumentFromFile(const QString &path, QObject *parent)
{
    auto pdf = std::make_shared<PdfDocument>(QString(), parent);
    convertOfficeDocument(path, pdf, parent);
    return pdf;
}

} // namespace

ShapePtr makeShapeFromFile(const QString &path, QObject *parent)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    const QString suffix = info.suffix().toLower();
    if (imageSuffixes.contains(suffix)) {
        if (suffix == QLatin1String("gif"))
            return std::make_shared<Image>(path, true, parent);
        // The lesson keeps the file's own bytes; the picture is decoded within
        // the picture limits, only as large as it can be shown, on a worker
        // thread once its header has given the frame.
        QFile file(path);
        if (info.size() > kMaxPictureFileBytes || !file.open(QIODevice::ReadOnly))
            return nullptr;
        auto image = std::make_shared<Image>(file.readAll(), path, parent, Image::Decoding::InBackground);
        if (!image->isDecoding())
            return image->picture().isNull() ? nullptr : image;
        // Bytes that break after a sound header: the picture leaves the page
        // again, as if it had been refused.
        std::weak_ptr<Image> weak = image;
        QObject::connect(image.get(), &Image::pictureDecoded, image.get(), [weak](bool ok) {
            auto shape = weak.lock();
            ShapeHost *host = shape ? shape->host() : nullptr;
            if (ok || !host)
                return;
            const PagePtr page = host->page();
            if (page && page->findShape(shape.get()))
                host->detachShapeFromPage(shape, page);
        });
        return image;
    }
    if (suffix == QLatin1String("pdf"))
        return std::make_shared<PdfDocument>(path, parent);
    if (documentSuffixes.contains(suffix))
        return officeDocumentFromFile(path, parent);
    if (videoSuffixes.contains(suffix))
        return std::make_shared<Video>(path, parent);
    if (audioSuffixes.contains(suffix))
        return std::make_shared<Audio>(path, parent);
    return nullptr;
}

namespace {
[[maybe_unused]] const bool installed = [] {
    ShapeFactory::setFileShapeMaker(&makeShapeFromFile);
    return true;
}();
} // namespace
