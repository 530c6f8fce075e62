// Style panel and content insertion costs.
//
// 1. One slider step of the line thickness applied to 500 selected strokes
//    through the style panel and the canvas, inside the pending StyleCommand
//    of the drag (one valueChanged between sliderPressed and sliderReleased).
//    Target: at most 16 ms a step, and one history entry for the whole drag.
//    Each step is timed twice: until the change is applied, and until the
//    scene has rendered the frame that shows it and the window has been
//    flushed (the lesson window's scene renders from its own update timer, so
//    a bare processEvents may return before any frame was drawn).
// 2. Twenty photos of 12 megapixels (4000 x 3000 JPEG) added from the file
//    browser one after another: the time from the browser's addFile until
//    the picture is on the page, decoded, and the canvas's scene has rendered
//    a frame with it, each. Target: at most 200 ms each (the worst counts).
//
// Wall-clock times of the calling thread with std::chrono::steady_clock.
#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/Page.h"
#include "files/FileBrowser.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StylePopup.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

/// 500 strokes selected on the canvas of a lesson window (with its scene).
void sliderSteps()
{
    MainWindow window;
    window.resize(1920, 1080);
    window.show();
    MainWindow::current = &window;
    Canvas &canvas = *window.canvas();
    Document &document = *window.document();
    const PagePtr page = canvas.page();
    for (int i = 0; i < 500; ++i) {
        auto s = std::make_shared<Scribble>(&canvas);
        const double x = 40 + (i % 25) * 70;
        const double y = 40 + (i / 25) * 50;
        for (int p = 0; p < 40; ++p)
            s->addPoint(QPointF(x + p * 1.5, y + (p % 5)), 6);
        s->finish(s);
        page->addShape(s);
    }
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    for (const ShapePtr &shape : page->shapes())
        canvas.toggleShapeSelection(shape);
    StylePopup *popup = window.stylePopup();
    QSlider *slider = popup->lineThicknessSlider();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();

    // The scene renders on the GUI thread (QQuickWidget): afterRendering
    // says a frame was drawn; the next processEvents flushes the window.
    int frames = 0;
    QQuickWindow *scene = canvas.quickWidget() ? canvas.quickWidget()->quickWindow() : nullptr;
    if (scene)
        QObject::connect(scene, &QQuickWindow::afterRendering, [&frames] { ++frames; });
    const auto waitForFrame = [&frames, scene] {
        if (!scene) {
            QApplication::processEvents();
            return;
        }
        const int before = frames;
        bool timedOut = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&timedOut] { timedOut = true; });
        guard.start(2000);
        while (frames == before && !timedOut)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    };

    const int historyBefore = document.historySize();
    emit slider->sliderPressed();
    double worst = 0;
    double total = 0;
    double worstFrame = 0;
    double totalFrame = 0;
    constexpr int kSteps = 20;
    for (int step = 0; step < kSteps; ++step) {
        const auto start = Clock::now();
        slider->setValue(2 + step);
        const double ms = milliseconds(Clock::now() - start);
        // Then the frame that shows it.
        waitForFrame();
        const double frame = milliseconds(Clock::now() - start);
        worst = std::max(worst, ms);
        total += ms;
        worstFrame = std::max(worstFrame, frame);
        totalFrame += frame;
    }
    emit slider->sliderReleased();
    const int entries = document.historySize() - historyBefore;
    std::printf("slider step on 500 selected strokes: applied in mean %.2f ms, worst %.2f ms; "
                "with its frame mean %.2f ms, worst %.2f ms (target <= 16 ms); "
                "history entries for the drag: %d (target 1)\n",
                total / kSteps, worst, totalFrame / kSteps, worstFrame, entries);
    MainWindow::current = nullptr;
}

void photoInserts()
{
    QTemporaryDir dir;
    QImage photo(4000, 3000, QImage::Format_RGB32);
    {
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(0.5, Qt::yellow);
        gradient.setColorAt(1, Qt::darkGreen);
        painter.fillRect(photo.rect(), gradient);
        for (int i = 0; i < 400; ++i)
            painter.fillRect((i * 97) % 3900, (i * 53) % 2900, 80, 60, QColor::fromHsv((i * 7) % 360, 200, 220));
    }
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        photo.save(path, "JPEG", 90);
        paths << path;
    }

    // Pictures are decoded for a full HD board, whatever screen the platform
    // plugin reports (the offscreen one has 800 x 600).
    Image::setDisplayBox(QSize(1920, 1080));
    MainWindow window;
    window.resize(1920, 1080);
    window.show();
    MainWindow::current = &window;
    QApplication::processEvents();
    window.insertFile();
    FileBrowser *browser = window.insertFileBrowser();
    // Shown: a frame of the canvas's scene rendered while the new picture
    // has its pixels (its item loads the picture as soon as it has them).
    QQuickWindow *scene = window.canvas()->quickWidget()->quickWindow();
    std::shared_ptr<Image> placed;
    bool shown = false;
    QObject::connect(scene, &QQuickWindow::afterRendering, scene, [&placed, &shown] {
        if (placed && !placed->picture().isNull())
            shown = true;
    }, Qt::DirectConnection);
    double worst = 0;
    double total = 0;
    double worstCall = 0;
    double totalCall = 0;
    qint64 decodedPixels = 0;
    for (const QString &path : paths) {
        const QList<ShapePtr> before = window.canvas()->page()->shapes();
        placed.reset();
        shown = false;
        const auto start = Clock::now();
        emit browser->addFile(path);
        // How long the call holds the GUI thread.
        const double call = milliseconds(Clock::now() - start);
        worstCall = std::max(worstCall, call);
        totalCall += call;
        for (const ShapePtr &shape : window.canvas()->page()->shapes()) {
            if (!before.contains(shape))
                placed = std::dynamic_pointer_cast<Image>(shape);
        }
        // Sleeping between events as the program's own loop does, so that
        // waiting takes no processor from the decode.
        while (placed && !shown && Clock::now() - start < std::chrono::seconds(10))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The frame is composed into the window with the next update.
        QApplication::processEvents();
        const double ms = milliseconds(Clock::now() - start);
        if (!shown)
            std::printf("photo not shown: %s\n", qPrintable(path));
        else
            decodedPixels += qint64(placed->picture().width()) * placed->picture().height();
        worst = std::max(worst, ms);
        total += ms;
    }
    std::printf("12 MP photo from the browser until shown: mean %.1f ms, worst %.1f ms (target <= 200 ms each); "
                "decoded for display: %.1f MP a photo; addFile holds the GUI thread mean %.1f ms, worst %.1f ms\n",
                total / paths.size(), worst, decodedPixels / 1e6 / paths.size(), totalCall / paths.size(), worstCall);
    MainWindow::current = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // "slider" or "photos" runs one of the two; nothing runs both.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == QLatin1String("slider"))
        sliderSteps();
    if (only.isEmpty() || only == QLatin1String("photos"))
        photoInserts();
    return 0;
}
