// Opening the page background dialog over a "backgrounds" folder of 50
// photos of 3840 x 2160: from the constructor to the first painted frame
// (target <= 500 ms). The strip reads each picture at its cell's size; JPEG
// photos (what such a folder holds) are the measured case; ten PNG pictures
// of the same size, which cannot be decoded at a smaller size, are timed
// beside them.
#include "BenchSupport.h"

#include "canvas/BackgroundDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kPictures = 50;
// The first run is reported by itself; the median covers the other six.
constexpr int kRuns = 7;
constexpr int kPngPictures = 10;
const QSize kPictureSize(3840, 2160);

// The filter sees the event before the dialog does. waitFor() checks the flag only after
// processEvents() has returned, though, so the dialog's painting is still inside the measured
// time.
class PaintWatcher : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Gives up silently after 30 seconds. The time openMs() returns is then above 30000 ms, which
// misses the target by itself.
void waitFor(const std::function<bool()> &done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A photo-like picture: a gradient sky, shapes and fine noise, so that the
// encoder has real detail to keep.
QImage makePicture(int seed)
{
    // A fixed seed gives the same sequence of random numbers in every run, so runs can be
    // compared.
    QRandomGenerator random(quint32(seed) + 1);
    QImage image(kPictureSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, kPictureSize.height());
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 160, 200, 160));
        painter.setPen(Qt::NoPen);
        // Sides run from 100 to 999 pixels, and the ellipses are half as high; those near the
        // right or bottom edge are clipped.
        const int side = 100 + random.bounded(900);
        painter.drawEllipse(random.bounded(kPictureSize.width()), random.bounded(kPictureSize.height()), side,
                            side / 2);
    }
    // The painter must be finished before the pixels are changed directly through scanLine().
    painter.end();
    // Every second pixel of every third row gets noise: 1920 x 720 = 1,382,400 pixels, a sixth of
    // the picture. The mask flips only the low four bits of each colour, a change of at most 15
    // levels.
    for (int y = 0; y < image.height(); y += 3) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            line[x] ^= random.generate() & 0x0f0f0f;
    }
    return image;
}

// The timer starts before the constructor, so reading the folder there counts. The watcher is
// installed before show(), so the first paint cannot be missed, and it is taken off before both
// objects go out of scope.
double openMs(const QString &folder, int *cells)
{
    QElapsedTimer timer;
    timer.start();
    BackgroundDialog dialog(nullptr, folder);
    PaintWatcher watcher;
    dialog.installEventFilter(&watcher);
    dialog.show();
    waitFor([&watcher] { return watcher.painted; });
    const double ms = timer.nsecsElapsed() / 1e6;
    dialog.removeEventFilter(&watcher);
    *cells = dialog.files().size();
    return ms;
}

double medianOf(const std::vector<double> &values)
{
    return BenchSupport::median(QVector<double>(values.begin(), values.end()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString jpegFolder = work.filePath(QStringLiteral("backgrounds"));
    const QString pngFolder = work.filePath(QStringLiteral("png"));
    QDir().mkpath(jpegFolder);
    QDir().mkpath(pngFolder);
    for (int i = 0; i < kPictures; ++i) {
        const QImage picture = makePicture(i);
        // Numbers are padded to two digits, photo00.jpg to photo49.jpg, so sorting by name keeps
        // their order.
        if (!picture.save(QStringLiteral("%1/photo%2.jpg").arg(jpegFolder).arg(i, 2, 10, QLatin1Char('0')), "JPG",
                          90)) {
            out << "could not write the pictures\n";
            return 1;
        }
        // The PNG files repeat the first ten JPEG pictures, so the two timings differ by format
        // and number, not by content.
        if (i < kPngPictures)
            picture.save(QStringLiteral("%1/picture%2.png").arg(pngFolder).arg(i), "PNG");
    }

    std::vector<double> runs;
    int cells = 0;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(openMs(jpegFolder, &cells));
    // The dialog must have listed all pictures; a time for fewer would look better than it is.
    if (cells != kPictures) {
        out << "the strip shows " << cells << " pictures, not " << kPictures << "\n";
        return 1;
    }
    const double first = runs.front();
    const double median = medianOf(std::vector<double>(runs.begin() + 1, runs.end()));
    // The verdict uses the slowest of all seven runs, the first included: one run of 501 ms is a
    // miss even if the median is far lower.
    const double worst = *std::max_element(runs.begin(), runs.end());
    out << "background dialog over " << kPictures << " JPEG photos of " << kPictureSize.width() << " x "
        << kPictureSize.height() << ": first " << QString::number(first, 'f', 1) << " ms, median of "
        << kRuns - 1 << " later " << QString::number(median, 'f', 1) << " ms, max "
        << QString::number(worst, 'f', 1) << " ms (target <= 500 ms) " << (worst <= 500 ? "met" : "MISSED")
        << "\n";

    int pngCells = 0;
    // Three runs for comparison only; no target applies to them.
    std::vector<double> pngRuns;
    for (int i = 0; i < 3; ++i)
        pngRuns.push_back(openMs(pngFolder, &pngCells));
    out << "beside it, " << pngCells << " PNG pictures of the same size (read whole, then scaled): "
        << QString::number(medianOf(pngRuns), 'f', 1) << " ms\n";
    // A missed target is only printed. The exit code is 1 when the pictures could not be prepared
    // or the count was wrong.
    return 0;
}
