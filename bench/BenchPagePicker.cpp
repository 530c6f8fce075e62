// The page picker of the PDF export on a lesson of 200 pages with 50 shapes
// each (25 strokes and 25 photos), beside the picker as it was before (a list
// widget that painted every page picture before it showed), in one run.
//
// Figures: the first frame (from the constructor to the first painted view),
// all pictures painted, the longest stall of the GUI thread while they fill
// (the longest gap between two turns of the event loop), and one scroll step
// of a row after they are all there (setting the scroll bar and repainting).
// Targets (release build, under Xvfb): first frame <= 300 ms, all pictures
// <= 3 s, no stall over 16 ms while they fill, scrolling <= 16 ms a frame.
//
//   bash tests/private_x.sh "-screen 0 1920x1080x24" build/release/bin/bench_page_picker
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "importexport/SelectPagesDialog.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"
#include "ui/Dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int kPages = 200;
constexpr int kStrokes = 25;
constexpr int kPhotos = 25;
constexpr int kRuns = 3;
const QSize kBoard(1920, 1080);

/// Photo-like pictures: gradients with detail, as large as a picture
/// decoded for the screen.
std::vector<QPixmap> photos()
{
    std::vector<QPixmap> pictures;
    for (int i = 0; i < 8; ++i) {
        QImage image(1280, 960, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1280, 960);
        gradient.setColorAt(0, QColor::fromHsv(i * 45, 200, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 45 + 150) % 360, 160, 90));
        painter.fillRect(image.rect(), gradient);
        for (int k = 0; k < 400; ++k) {
            painter.setPen(QColor::fromHsv((k * 7 + i * 30) % 360, 120, 250));
            painter.drawLine((k * 97) % 1280, (k * 61) % 960, (k * 13) % 1280, (k * 151) % 960);
        }
        painter.end();
        pictures.push_back(QPixmap::fromImage(image));
    }
    return pictures;
}

void fillPage(Page &page, QObject *parent, int number, const std::vector<QPixmap> &pictures)
{
    for (int i = 0; i < kPhotos; ++i) {
        auto photo = std::make_shared<Image>(pictures.at(std::size_t((number + i) % int(pictures.size()))), parent);
        photo->setFrameSize(QSizeF(320, 240));
        photo->setCenter(QPointF(170 + (i * 353 + number * 31) % 1580, 130 + (i * 211 + number * 17) % 820));
        page.addShape(photo);
    }
    for (int i = 0; i < kStrokes; ++i) {
        auto stroke = std::make_shared<Scribble>(parent);
        stroke->setLineWidth(6);
        stroke->setLineColor(QColor::fromHsv((i * 29) % 360, 220, 160));
        const QPointF start(100 + (i * 271 + number * 13) % 1600, 100 + (i * 167 + number * 7) % 800);
        for (int p = 0; p < 40; ++p)
            stroke->addPoint(start + QPointF(p * 6, 40 * std::sin(p / 4.0 + i)), 6);
        stroke->finish(stroke);
        page.addShape(stroke);
    }
}

/// The picker as it was: every picture painted in the constructor, then the
/// list shown.
class EarlierPicker : public Dialog
{
public:
    EarlierPicker(Document *document, Canvas *canvas)
        : Dialog(nullptr)
        , list(new QListWidget(this))
    {
        auto *layout = new QVBoxLayout(this);
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(160, 120));
        list->setResizeMode(QListView::Adjust);
        layout->addWidget(list);
        const QSize board = canvas->size();
        for (int row = 0; row < document->pageCount(); ++row) {
            QPixmap picture(160, 120);
            picture.fill(Qt::white);
            {
                QPainter painter(&picture);
                painter.setRenderHint(QPainter::Antialiasing);
                document->pageAt(row)->renderThumbnail(&painter, board, QRect(0, 0, 160, 120));
            }
            auto *item = new QListWidgetItem(QIcon(picture), QStringLiteral("Page %1").arg(row + 1), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        resize(720, 520);
        setupDialog();
    }

    QListWidget *list;
};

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

void spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures
{
    double firstFrame = 0;
    double allPictures = 0;
    double longestStall = 0;
    std::vector<double> scrollFrames;
};

/// Scrolls `view` down one row per frame and repaints it, timing each frame.
std::vector<double> scrollFrames(QAbstractItemView *view)
{
    std::vector<double> frames;
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    for (int step = 0; step < 40; ++step) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(bar->value() + 150 * (step < 20 ? 1 : -1));
        view->viewport()->repaint();
        frames.push_back(frame.nsecsElapsed() / 1e6);
    }
    return frames;
}

Figures measurePicker(Document &document, Canvas &canvas)
{
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    SelectPagesDialog dialog(&document, &canvas);
    auto *view = dialog.findChild<QListView *>(QStringLiteral("pageView"));
    PaintWatcher watcher;
    view->viewport()->installEventFilter(&watcher);
    bool finished = false;
    double finishedAt = 0;
    QObject::connect(&dialog, &SelectPagesDialog::thumbnailsFinished, [&] {
        finished = true;
        finishedAt = clock.nsecsElapsed() / 1e6;
    });
    // A turn of the event loop between every two events: the gap between two
    // beats is how long the loop was held.
    QTimer beat;
    beat.setInterval(0);
    double lastBeat = clock.nsecsElapsed() / 1e6;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (!finished && watcher.painted)
            figures.longestStall = std::max(figures.longestStall, now - lastBeat);
        lastBeat = now;
    });
    dialog.show();
    beat.start();
    spinUntil([&] { return watcher.painted; });
    figures.firstFrame = clock.nsecsElapsed() / 1e6;
    lastBeat = figures.firstFrame;
    spinUntil([&] { return finished; });
    beat.stop();
    figures.allPictures = finishedAt;
    figures.scrollFrames = scrollFrames(view);
    return figures;
}

Figures measureEarlierPicker(Document &document, Canvas &canvas)
{
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    EarlierPicker dialog(&document, &canvas);
    PaintWatcher watcher;
    dialog.list->viewport()->installEventFilter(&watcher);
    dialog.show();
    spinUntil([&] { return watcher.painted; });
    figures.firstFrame = clock.nsecsElapsed() / 1e6;
    // Every picture was painted before the first frame, in one stall.
    figures.allPictures = figures.firstFrame;
    figures.longestStall = figures.firstFrame;
    figures.scrollFrames = scrollFrames(dialog.list);
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double worst(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

void report(QTextStream &out, const char *name, const std::vector<Figures> &runs)
{
    std::vector<double> first, all, stall, scroll;
    for (const Figures &f : runs) {
        first.push_back(f.firstFrame);
        all.push_back(f.allPictures);
        stall.push_back(f.longestStall);
        scroll.insert(scroll.end(), f.scrollFrames.begin(), f.scrollFrames.end());
    }
    auto verdict = [](double value, double target) { return value <= target ? "OK" : "MISSED"; };
    out << name << " (" << runs.size() << " runs, median / worst):\n"
        << "  first frame          " << ms(median(first)) << " / " << ms(worst(first)) << "  (target <= 300 ms) "
        << verdict(worst(first), 300) << '\n'
        << "  all pictures         " << ms(median(all)) << " / " << ms(worst(all)) << "  (target <= 3000 ms) "
        << verdict(worst(all), 3000) << '\n'
        << "  longest stall        " << ms(median(stall)) << " / " << ms(worst(stall)) << "  (target <= 16 ms) "
        << verdict(worst(stall), 16) << '\n'
        << "  scroll frame         " << ms(median(scroll)) << " / " << ms(worst(scroll)) << "  (target <= 16 ms) "
        << verdict(worst(scroll), 16) << '\n';
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const std::vector<QPixmap> pictures = photos();
    Document document;
    Canvas canvas;
    canvas.resize(kBoard);
    for (int i = 1; i < kPages; ++i)
        document.appendNewPage();
    for (int i = 0; i < kPages; ++i)
        fillPage(*document.pageAt(i), &canvas, i, pictures);
    canvas.setDocument(&document);
    canvas.setPage(document.pageAt(0));
    out << "Lesson: " << kPages << " pages, " << kStrokes << " strokes and " << kPhotos
        << " photos (1280 x 960) a page, board " << kBoard.width() << " x " << kBoard.height() << '\n';

    std::vector<Figures> picker, earlier;
    // Alternating, so that both meet the machine in the same state.
    for (int run = 0; run < kRuns; ++run) {
        picker.push_back(measurePicker(document, canvas));
        earlier.push_back(measureEarlierPicker(document, canvas));
    }
    report(out, "page picker", picker);
    report(out, "earlier picker (all pictures before it shows)", earlier);
    return 0;
}
