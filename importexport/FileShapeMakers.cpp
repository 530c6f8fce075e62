// The shapes the lesson window makes from local files: a picture, a PDF
// document, a video or a sound clip, chosen by the file's suffix.

#include "app/DataPaths.h"
#include "app/DownloadFileNames.h"
#include "app/FileTypes.h"
#include "document/Page.h"
#include "document/ShapeHost.h"
#include "importexport/OfficeImporter.h"
#include "document/ShapeFactory.h"
#include "online/MediaData.h"
#include "shapes/media/Audio.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"
#include "shapes/media/Video.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace {

/// Pictures that declare more pixels than this are refused before decoding
/// (a header can claim any size; 100 megapixels covers every camera).
constexpr qint64 kMaxPicturePixels = 100'000'000;

ShapePtr pictureFromFile(const QString &path, QObject *parent)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!declared.isValid() || qint64(declared.width()) * declared.height() > kMaxPicturePixels) {
        qWarning() << "picture refused (unreadable or too large):" << path << declared;
        return nullptr;
    }
    // Animated pictures play; the others keep their file's bytes for the
    // lesson, unless the file asks to be turned (the bytes would not be).
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
        auto moving = std::make_shared<Image>(path, true, parent);
        if (moving->isAnimated())
            return moving;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        qWarning() << "picture not readable:" << path << reader.errorString();
        return nullptr;
    }
    QByteArray bytes;
    if (reader.transformation() == QImageIOHandler::TransformationNone) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    return std::make_shared<Image>(QPixmap::fromImage(image), parent, bytes, bytes.isEmpty() ? QString() : path);
}

// An Office document shows the progress animation while LibreOffice turns it
// into PDF; a failed conversion tells the teacher and takes the shape away.
ShapePtr officeDocumentFromFile(const QString &path, QObject *parent)
{
    auto pdf = std::make_shared<PdfDocument>(QString(), parent);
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
        host->showNotice(QCoreApplication::translate("FileShapeMakers", "Cannot find Office"));
        qWarning() << "Office document not converted:" << why;
        const PagePtr page = host->page();
        if (page && page->findShape(shape.get()))
            host->detachShapeFromPage(shape, page);
    });
    const QString target = nextPdfFileName(QStringLiteral("converted"), true);
    if (target.isEmpty() || !importer->convert(path, downloadsPath() + target))
        QMetaObject::invokeMethod(importer, [importer] { emit importer->conversionFailed(importer->target()); },
                                  Qt::QueuedConnection);
    return pdf;
}

ShapePtr shapeFromFile(const QString &path, QObject *parent)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return nullptr;
    switch (fileKindForSuffix(info.suffix())) {
    case FileKind::Image:
        return pictureFromFile(path, parent);
    case FileKind::Document:
        // Office files need the converter; only PDF opens directly.
        if (info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            return std::make_shared<PdfDocument>(path, parent);
        return officeDocumentFromFile(path, parent);
    case FileKind::Video:
        return std::make_shared<Video>(path, parent);
    case FileKind::Audio:
        return std::make_shared<Audio>(path, parent);
    case FileKind::None:
        break;
    }
    return nullptr;
}

// An online item whose content is already a local file (a download or a
// cached episode) becomes the shape of that file. Items that still have to
// be fetched come with the media downloads.
ShapePtr shapeFromMedia(std::shared_ptr<MediaData> media, DownloadHandler *, QObject *parent)
{
    const QUrl url = media->contentUrl();
    if (!url.isLocalFile())
        return nullptr;
    return shapeFromFile(url.toLocalFile(), parent);
}

[[maybe_unused]] const bool fileShapeMakerInstalled = [] {
    ShapeFactory::setFileShapeMaker(shapeFromFile);
    ShapeFactory::setMediaShapeMaker(shapeFromMedia);
    return true;
}();

} // namespace
