// Opening and saving a lesson with a 1 GB book (a PDF) and 300 MB of photos:
// the time and peak memory of each step, and whether the saved lesson holds
// every media entry the opened one had, byte for byte.
//
//   bench_large_media [folder]              makes the lesson (in a fresh temporary
//                                           folder when none is given), then opens
//                                           and saves it in a process of its own
//   bench_large_media --make <folder>       writes <folder>/large.klp only
//   bench_large_media --open-save <lesson> <saved>
//                                           opens <lesson> and saves it as <saved>
//                                           once (for timing the whole process)
//
// Targets: the book costs disk, not memory (peak memory at most the photos'
// bytes, which a lesson holds, plus 150 MB); opening and saving together take
// at most twice what writing the lesson's bytes twice takes on this disk (the
// book is taken out to a file when opened and written into the new package
// when saved); the saved lesson holds every media entry unchanged.

#include "document/Document.h"
#include "document/Page.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kBookBytes = 1024 * kMiB;
constexpr qint64 kPhotoBytes = 300 * kMiB;
constexpr int kPages = 8;

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

/// One A4 page that shows a square, then `padding` bytes of a stream that
/// nothing draws (a scanned book's size); returns MB/s written, synced.
double writeBook(const QString &path, qint64 padding)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    QElapsedTimer timer;
    timer.start();
    QList<qint64> offsets;
    const QByteArray content("0 0 1 rg 100 100 395 642 re f\n");
    const QList<QByteArray> objects{
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n",
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n",
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >> endobj\n",
        "4 0 obj << /Length " + QByteArray::number(content.size()) + " >> stream\n" + content + "endstream endobj\n",
        "5 0 obj << /Length " + QByteArray::number(padding) + " >> stream\n"};
    file.write("%PDF-1.4\n");
    for (const QByteArray &object : objects) {
        offsets.append(file.pos());
        file.write(object);
    }
    QByteArray chunk(int(4 * kMiB), Qt::Uninitialized);
    QRandomGenerator random(3);
    for (qint64 left = padding; left > 0; left -= chunk.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
    }
    file.write("\nendstream endobj\n");
    const qint64 xref = file.pos();
    QByteArray table = "xref\n0 6\n0000000000 65535 f \n";
    for (qint64 offset : offsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer << /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    file.write(table);
    file.flush();
    fdatasync(file.handle());
    return file.size() / double(kMiB) / (timer.nsecsElapsed() / 1e9);
}

/// A photo of noise, 4000 x 3000, as a camera's JPEG at quality 98.
QByteArray photo(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator(quint32(seed)).fillRange(reinterpret_cast<quint32 *>(image.bits()),
                                              int(image.sizeInBytes() / 4));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setQuality(98);
    writer.write(image);
    return bytes;
}

int make(const QString &folder)
{
    const QString book = folder + QStringLiteral("/book.pdf");
    const double megabytesPerSecond = writeBook(book, kBookBytes);
    Document document;
    for (int page = 1; page < kPages; ++page)
        document.appendNewPage();
    document.pageAt(0)->addShape(std::make_shared<PdfDocument>(book, nullptr));
    qint64 photos = 0;
    int count = 0;
    for (; photos < kPhotoBytes; ++count) {
        const QByteArray bytes = photo(count);
        photos += bytes.size();
        document.pageAt(1 + count % (kPages - 1))
            ->addShape(std::make_shared<Image>(bytes, QStringLiteral("photo%1.jpg").arg(count), nullptr));
    }
    QString error;
    if (!document.save(folder + QStringLiteral("/large.klp"), QPixmap(), &error)) {
        std::fprintf(stderr, "make: %s\n", qPrintable(error));
        return 1;
    }
    QFile::remove(book);
    std::printf("made: a %.0f MB book and %d photos of %.0f MB in all over %d pages; the disk writes %.0f MB/s\n",
                kBookBytes / double(kMiB), count, photos / double(kMiB), kPages, megabytesPerSecond);
    return 0;
}

/// The media entries of a lesson (not drawing.json, thumbnail.png, fonts):
/// name -> (CRC, size).
QMap<QString, QPair<quint32, quint64>> mediaEntries(const QString &path)
{
    QMap<QString, QPair<quint32, quint64>> entries;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (const QuaZipFileInfo64 &info : zip.getFileInfoList64())
        if (info.name.startsWith(QLatin1String("pdf")) || info.name.startsWith(QLatin1String("image")))
            entries.insert(info.name, {info.crc, info.uncompressedSize});
    return entries;
}

int openAndSave(const QString &lesson, const QString &saved)
{
    QElapsedTimer timer;
    timer.start();
    Document document;
    QString error;
    if (!document.load(lesson, &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    const double opened = timer.nsecsElapsed() / 1e9;
    const double openPeak = peakMegabytes();
    bool bookShown = false;
    if (auto pdf = std::dynamic_pointer_cast<PdfDocument>(document.pageAt(0)->shapes().value(0)))
        bookShown = !pdf->pageImage().isNull();
    int photosShown = 0;
    for (const PagePtr &page : document.pages())
        for (const ShapePtr &shape : page->shapes())
            if (auto image = std::dynamic_pointer_cast<Image>(shape))
                photosShown += image->picture().isNull() ? 0 : 1;
    timer.restart();
    const bool ok = document.save(saved, QPixmap(), &error);
    const double savedSeconds = timer.nsecsElapsed() / 1e9;
    if (!ok) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
        return 1;
    }
    const auto before = mediaEntries(lesson);
    const auto after = mediaEntries(saved);
    int kept = 0;
    qint64 keptBytes = 0;
    qint64 allBytes = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        allBytes += qint64(it.value().second);
        if (after.value(it.key()) == it.value()) {
            ++kept;
            keptBytes += qint64(it.value().second);
        }
    }
    std::printf("open: %.2f s (book's first page %s, %d photos shown), peak memory %.0f MB\n", opened,
                bookShown ? "shown" : "NOT shown", photosShown, openPeak);
    std::printf("save: %.2f s incl. sync, peak memory %.0f MB\n", savedSeconds, peakMegabytes());
    std::printf("media kept byte for byte: %d of %d entries, %.0f of %.0f MB%s\n", kept, int(before.size()),
                keptBytes / double(kMiB), allBytes / double(kMiB), kept == before.size() ? "" : "  <- MEDIA LOST");
    return kept == before.size() ? 0 : 3;
}

int runChild(const QStringList &args)
{
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--make"))
        return make(args.at(1));
    if (args.size() == 3 && args.at(0) == QLatin1String("--open-save"))
        return openAndSave(args.at(1), args.at(2));

    QTemporaryDir temporary;
    const QString folder = args.isEmpty() ? temporary.path() : args.first();
    std::printf("targets: peak memory at most the photos' bytes + 150 MB; open + save at most twice the time the\n"
                "disk takes to write the lesson twice; every media entry kept\n");
    if (runChild({QStringLiteral("--make"), folder}) != 0)
        return 1;
    const QString lesson = folder + QStringLiteral("/large.klp");
    const QString saved = folder + QStringLiteral("/saved.klp");
    const int result = runChild({QStringLiteral("--open-save"), lesson, saved});
    QFile::remove(saved);
    return result;
}
