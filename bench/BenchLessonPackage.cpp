// Saving and opening large lessons, and refusing lessons that would exhaust
// memory. Prints wall time and peak memory of each step:
//
// - 100 pages, 10,000 ink strokes and a 300 MB video entry: save, open;
// - 100 pages, 70,000 ink strokes (near the largest description a lesson
//   may hold, at about 6.7 KB a 40-point stroke): save, open;
// - zip bombs (a drawing.json of 240 MB and of 2 GB that deflate to a few
//   hundred KB or MB, a 200 MiB string in one shape link): refused;
// - 200,000 ink strokes, whose description is larger than a lesson may
//   hold: the save is refused and the previous file kept.
//
//   bench_lesson_package [folder]          runs every row, each step in its own process
//   bench_lesson_package --make-bomb inflate|link <MB> <file>
//                                          writes one of the bombs
//   bench_lesson_package --refuse <file>   opens a lesson that must be refused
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
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kPages = 100;
constexpr int kPointsPerStroke = 40;
constexpr qint64 kVideoBytes = 300LL * 1024 * 1024;

/// An ink stroke under its own type name (its points are the stroke's own JSON).
class BenchStroke : public Scribble
{
public:
    explicit BenchStroke(QObject *parent)
        : Scribble(parent)
    {
    }
    BenchStroke(const BenchStroke &other) = default;
    // Saves write a copy of the lesson: the copy keeps the type.
    ShapePtr clone(bool) override { return std::make_shared<BenchStroke>(*this); }
    QString typeName() const override { return QStringLiteral("benchStroke"); }
};

/// Seconds the last video entry took to write (saves write a copy of the
/// shape, so the figure cannot live in the shape).
double lastVideoSeconds = 0;

/// A video whose file is streamed into the package, as video shapes do. On
/// opening it keeps only the entry name: the file is taken out when played.
class BenchVideo : public Scribble
{
public:
    explicit BenchVideo(QObject *parent)
        : Scribble(parent)
    {
    }
    BenchVideo(const BenchVideo &other) = default;
    ShapePtr clone(bool) override { return std::make_shared<BenchVideo>(*this); }
    QString typeName() const override { return QStringLiteral("benchVideo"); }
    void save(QJsonObject &json, ArchiveContext *archive) override
    {
        Scribble::save(json, archive);
        ArchiveContext *context = archive;
        const QString entry = QStringLiteral("video%1.webm").arg(context->videoEntryCount++);
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            context->fail(QStringLiteral("missing video"));
        else {
            QElapsedTimer timer;
            timer.start();
            context->writeEntry(entry, &file, 0);
            lastVideoSeconds = timer.nsecsElapsed() / 1e9;
        }
        json.insert(QStringLiteral("entry"), entry);
    }
    void load(const QJsonObject &json, ArchiveContext *archive) override
    {
        Scribble::load(json, archive);
        source = json.value(QStringLiteral("entry")).toString();
    }
    QString source;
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

/// Saves a lesson of `strokes` ink strokes over kPages pages (and the video
/// when `withVideo`) as `name` in `folder`.
int runSave(const QString &folder, const QString &name, int strokes, bool withVideo)
{
    const QString video = folder + QStringLiteral("/video.webm");
    const QString lesson = folder + QLatin1Char('/') + name;
    Document document;
    QVector<PagePtr> pages;
    QRandomGenerator random(2);
    for (int p = 0; p < kPages; ++p) {
        auto page = std::make_shared<Page>(&document);
        for (int s = 0; s < strokes / kPages; ++s) {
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
    if (withVideo) {
        shape->source = video;
        pages.first()->addShape(shape);
    }
    document.replacePages(pages, 0);

    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    QString error;
    const bool saved = document.save(lesson, QPixmap(), &error);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!saved) {
        std::printf("save refused after %.2f s, peak memory %.0f MB (%.0f MB before saving): %s\n", seconds,
                    peakMegabytes(), before, qPrintable(error));
        return 2;
    }
    if (withVideo)
        std::printf("save: %.2f s (video entry %.2f s = %.0f MB/s, rest incl. sync %.2f s), peak memory %.0f MB "
                    "(%.0f MB before saving)\n",
                    seconds, lastVideoSeconds, kVideoBytes / 1048576.0 / lastVideoSeconds,
                    seconds - lastVideoSeconds, peakMegabytes(), before);
    else
        std::printf("save: %.2f s incl. sync, peak memory %.0f MB (%.0f MB before saving)\n", seconds,
                    peakMegabytes(), before);
    return 0;
}

int runOpen(const QString &lesson)
{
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

/// Opens a lesson that must be refused; 0 when it was.
int runRefuse(const QString &lesson)
{
    Document document;
    const double before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    QString error;
    const bool opened = document.load(lesson, &error);
    std::printf("%s in %.0f ms, peak memory %.0f MB (%.0f MB before opening)%s%s\n",
                opened ? "OPENED" : "refused", timer.nsecsElapsed() / 1e6, peakMegabytes(), before,
                opened ? "" : ": ", qPrintable(error));
    return opened ? 1 : 0;
}

/// Writes a lesson whose drawing.json is a bomb, as a hostile program
/// would: minizip at zlib's best level. "inflate": the description holds
/// `megabytes` MB of padding; "link": one shape's link is a string of
/// `megabytes` MiB.
int makeBomb(const QString &kind, qint64 megabytes, const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return 1;
    QuaZipFile file(&zip);
    QuaZipNewInfo info(QStringLiteral("drawing.json"));
    info.uncompressedSize = ulong(megabytes << 20);
    if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_BEST_COMPRESSION))
        return 1;
    const bool link = kind == QLatin1String("link");
    file.write(link ? "{\"pages\": [{\"shapes\": [{\"type\": \"benchStroke\", \"link\": \""
                    : "{\"pages\": [{\"shapes\": []}], \"padding\": \"");
    const QByteArray chunk(4 << 20, link ? 'a' : ' ');
    for (qint64 left = megabytes << 20; left > 0; left -= chunk.size())
        file.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
    file.write(link ? "\"}]}]}" : "\"}");
    file.close();
    zip.close();
    return zip.getZipError() == 0 && file.getZipError() == 0 ? 0 : 1;
}

/// Size, compressed size and method of `entry` in `path`.
void printEntry(const QString &path, const QString &entry)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return;
    for (const QuaZipFileInfo64 &info : zip.getFileInfoList64()) {
        if (info.name == entry)
            std::printf("%s: %.1f MB, deflated to %.1f MB (%.1f : 1; a bomb is refused beyond %lld : 1)\n",
                        qPrintable(entry), info.uncompressedSize / 1048576.0, info.compressedSize / 1048576.0,
                        double(info.uncompressedSize) / double(qMax<quint64>(info.compressedSize, 1)),
                        ArchiveContext::kMaxInflationRatio);
    }
}

/// Runs this program with `args` in a child process; its exit code.
int runChild(const QStringList &args)
{
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    registerTypes();
    const QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QLatin1String("--save"))
        return runSave(args.at(2), args.at(3), args.at(4).toInt(), args.at(5) == QLatin1String("video"));
    if (args.size() == 3 && args.at(1) == QLatin1String("--open"))
        return runOpen(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("--refuse"))
        return runRefuse(args.at(2));
    if (args.size() == 5 && args.at(1) == QLatin1String("--make-bomb"))
        return makeBomb(args.at(2), args.at(3).toLongLong(), args.at(4));

    QTemporaryDir temporary;
    const QString folder = args.size() > 1 ? args.at(1) : temporary.path();
    const double diskSpeed = writeVideo(folder + QStringLiteral("/video.webm"));
    std::printf("disk: sequential write %.0f MB/s (300 MB with fdatasync)\n", diskSpeed);

    std::printf("\n10,000 strokes and a 300 MB video:\n");
    if (runChild({QStringLiteral("--save"), folder, QStringLiteral("big.klp"), QStringLiteral("10000"),
                  QStringLiteral("video")})
            != 0
        || runChild({QStringLiteral("--open"), folder + QStringLiteral("/big.klp")}) != 0)
        return 1;
    printEntry(folder + QStringLiteral("/big.klp"), QStringLiteral("drawing.json"));
    std::printf("targets: media at >= %.0f MB/s (half the disk), first page < 1000 ms, memory 2 x JSON + 64 MB\n",
                diskSpeed / 2);

    std::printf("\n70,000 strokes:\n");
    if (runChild({QStringLiteral("--save"), folder, QStringLiteral("huge.klp"), QStringLiteral("70000"),
                  QStringLiteral("none")})
            != 0
        || runChild({QStringLiteral("--open"), folder + QStringLiteral("/huge.klp")}) != 0)
        return 1;
    printEntry(folder + QStringLiteral("/huge.klp"), QStringLiteral("drawing.json"));
    QFile::remove(folder + QStringLiteral("/huge.klp"));

    std::printf("\nzip bombs (target: refused within 1 s at under +100 MB):\n");
    const struct
    {
        const char *kind;
        int megabytes;
        const char *title;
    } bombs[] = {{"inflate", 240, "drawing.json of 240 MB"},
                 {"inflate", 2048, "drawing.json of 2 GB"},
                 {"link", 200, "200 MiB string in one shape link"}};
    for (const auto &bomb : bombs) {
        const QString path = folder + QStringLiteral("/bomb.klp");
        if (runChild({QStringLiteral("--make-bomb"), QString::fromLatin1(bomb.kind), QString::number(bomb.megabytes),
                      path})
            != 0)
            return 1;
        std::printf("%s, %.2f MB on disk: ", bomb.title, QFileInfo(path).size() / 1048576.0);
        if (runChild({QStringLiteral("--refuse"), path}) != 0)
            return 1;
        QFile::remove(path);
    }

    std::printf("\n200,000 strokes over a lesson saved before (target: refused, previous file kept):\n");
    const QString kept = folder + QStringLiteral("/kept.klp");
    std::printf("(100 strokes first) ");
    if (runChild({QStringLiteral("--save"), folder, QStringLiteral("kept.klp"), QStringLiteral("100"),
                  QStringLiteral("none")})
        != 0)
        return 1;
    const QByteArray before = fileBytes(kept);
    if (runChild({QStringLiteral("--save"), folder, QStringLiteral("kept.klp"), QStringLiteral("200000"),
                  QStringLiteral("none")})
        != 2)
        return 1;
    std::printf("previous file %s\n", fileBytes(kept) == before ? "kept unchanged" : "CHANGED");
    return 0;
}
