// Saving and opening a large lesson: 100 pages, 10,000 ink strokes and a
// 300 MB video entry. Prints wall time and peak memory of each step.
//
//   bench_lesson_package [folder]     runs both steps, each in its own process
//
// The video is random bytes written into the folder at run time (the folder
// is a fresh temporary one when none is given); that write also measures the
// disk's sequential write speed, which the media copy is compared with.

#include "document/ArchiveContext.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kPages = 100;
constexpr int kStrokes = 10000;
constexpr int kPointsPerStroke = 40;
constexpr qint64 kVideoBytes = 300LL * 1024 * 1024;

/// An ink stroke that stores its points, as the ink shapes do.
class BenchStroke : public Scribble
{
public:
    explicit BenchStroke(QObject *parent)
        : Scribble(parent)
    {
    }
    QString typeName() const override { return QStringLiteral("benchStroke"); }
    void save(QJsonObject &json) override
    {
        Scribble::save(json);
        QJsonArray array;
        for (QPointF point : points()) {
            array.append(point.x());
            array.append(point.y());
        }
        json.insert(QStringLiteral("points"), array);
    }
    void load(const QJsonObject &json) override
    {
        Scribble::load(json);
        const QJsonArray array = json.value(QStringLiteral("points")).toArray();
        for (int i = 0; i + 1 < array.size(); i += 2)
            addPoint(QPointF(array.at(i).toDouble(), array.at(i + 1).toDouble()), 3);
    }
};

/// A video whose file is streamed into the package, as video shapes do. On
/// opening it keeps only the entry name: the file is taken out when played.
class BenchVideo : public Scribble
{
public:
    explicit BenchVideo(QObject *parent)
        : Scribble(parent)
    {
    }
    QString typeName() const override { return QStringLiteral("benchVideo"); }
    void save(QJsonObject &json) override
    {
        Scribble::save(json);
        ArchiveContext *context = ArchiveContext::current();
        const QString entry = QStringLiteral("video%1.webm").arg(context->videoEntryCount++);
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            context->fail(QStringLiteral("missing video"));
        else {
            QElapsedTimer timer;
            timer.start();
            context->writeEntry(entry, &file, 0);
            mediaSeconds = timer.nsecsElapsed() / 1e9;
        }
        json.insert(QStringLiteral("entry"), entry);
    }
    void load(const QJsonObject &json) override
    {
        Scribble::load(json);
        source = json.value(QStringLiteral("entry")).toString();
    }
    QString source;
    double mediaSeconds = 0;
};

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void registerTypes()
{
    ShapeFactory::registerShapeType(QStringLiteral("benchStroke"),
                                    [](QObject *p) -> ShapePtr { return std::make_shared<BenchStroke>(p); });
    ShapeFactory::registerShapeType(QStringLiteral("benchVideo"),
                                    [](QObject *p) -> ShapePtr { return std::make_shared<BenchVideo>(p); });
}

/// Writes the video file with fdatasync; returns MB/s.
double writeVideo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    QByteArray chunk(4 << 20, Qt::Uninitialized);
    QRandomGenerator random(1);
    QElapsedTimer timer;
    timer.start();
    for (qint64 done = 0; done < kVideoBytes; done += chunk.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk);
    }
    file.flush();
    fdatasync(file.handle());
    return kVideoBytes / 1048576.0 / (timer.nsecsElapsed() / 1e9);
}

int runSave(const QString &folder)
{
    const QString video = folder + QStringLiteral("/video.webm");
    const QString lesson = folder + QStringLiteral("/big.klp");
    Document document;
    QVector<PagePtr> pages;
    QRandomGenerator random(2);
    for (int p = 0; p < kPages; ++p) {
        auto page = std::make_shared<Page>(&document);
        for (int s = 0; s < kStrokes / kPages; ++s) {
            auto stroke = std::make_shared<BenchStroke>(nullptr);
            QPointF point(random.bounded(1800), random.bounded(1000));
            for (int i = 0; i < kPointsPerStroke; ++i) {
                point += QPointF(random.bounded(9) - 4, random.bounded(9) - 4);
                stroke->addPoint(point, 3);
            }
            page->addShape(stroke);
        }
        pages.append(page);
    }
    auto shape = std::make_shared<BenchVideo>(nullptr);
    shape->source = video;
    pages.first()->addShape(shape);
    document.replacePages(pages, 0);

    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    QString error;
    const bool saved = document.save(lesson, QPixmap(), &error);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!saved) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("save: %.2f s (video entry %.2f s = %.0f MB/s, rest incl. sync %.2f s), peak memory %.0f MB "
                "(%.0f MB before saving)\n",
                seconds, shape->mediaSeconds, kVideoBytes / 1048576.0 / shape->mediaSeconds,
                seconds - shape->mediaSeconds, peakMegabytes(), before);
    return 0;
}

int runOpen(const QString &folder)
{
    const QString lesson = folder + QStringLiteral("/big.klp");
    Document document;
    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!document.load(lesson, &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    const double loaded = timer.nsecsElapsed() / 1e6;
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    document.pageAt(document.currentPage())->paintInto(&painter, image.rect());
    painter.end();
    const double shown = timer.nsecsElapsed() / 1e6;
    int shapes = 0;
    for (const PagePtr &page : document.pages())
        shapes += page->shapes().size();
    std::printf("open: %d pages, %d shapes read in %.0f ms, first page painted at %.0f ms, peak memory %.0f MB "
                "(%.0f MB before opening)\n",
                document.pageCount(), shapes, loaded, shown, peakMegabytes(), before);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    registerTypes();
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--save"))
        return runSave(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("--open"))
        return runOpen(args.at(2));

    QTemporaryDir temporary;
    const QString folder = args.size() > 1 ? args.at(1) : temporary.path();
    const double diskSpeed = writeVideo(folder + QStringLiteral("/video.webm"));
    std::printf("disk: sequential write %.0f MB/s (300 MB with fdatasync)\n", diskSpeed);
    std::fflush(stdout);

    for (const char *step : {"--save", "--open"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(), {QString::fromLatin1(step), folder});
        child.waitForFinished(-1);
        if (child.exitCode() != 0)
            return 1;
    }

    QuaZip zip(folder + QStringLiteral("/big.klp"));
    if (zip.open(QuaZip::mdUnzip)) {
        for (const QuaZipFileInfo64 &info : zip.getFileInfoList64()) {
            if (info.name == QLatin1String("drawing.json"))
                std::printf("drawing.json: %.1f MB; memory target 2 x JSON + 64 MB = %.0f MB\n",
                            info.uncompressedSize / 1048576.0, 2 * info.uncompressedSize / 1048576.0 + 64);
        }
    }
    std::printf("targets: media at >= %.0f MB/s (half the disk), first page < 1000 ms\n", diskSpeed / 2);
    return 0;
}
