// Moving between the pages of a 60-page lesson with 200 strokes a page in a
// lesson window of 1920 x 1080 on an X server (Xvfb):
// - a left swipe to the next page: from the canvas's swipe to the end of the
//   scene's next rendered frame (target <= 50 ms), 250 ms after the one
//   before, through the lesson, back and forward again;
// - the animated page turn: the grab of the scene (target <= 50 ms), the time
//   from the request to the start of the animation (grab and page change),
//   and the frames the scene renders per second while the old page shrinks,
//   fades and turns (target >= 30).
// Without a display it runs itself on an X server of its own, once with the scene graph
// that Qt picks (GL through Mesa) and once with the software one.
#include "BenchSupport.h"

#include "canvas/Canvas.h"
#include "canvas/QuickWidget.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/MainWindow.h"
#include "shapes/ink/Scribble.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

using BenchSupport::median;
using BenchSupport::maximum;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPages = 60;
constexpr int kShapes = 200;
// Between two swipes: a teacher looks at the page before the next one.
constexpr int kPaceMs = 250;

QTextStream out(stdout);

// A 50-point stroke wandering about a point of the page.
ShapePtr makeStroke(QObject *canvas, QRandomGenerator &random)
{
    auto stroke = std::make_shared<Scribble>(canvas);
    QPointF p(random.bounded(kWidth - 100) + 50, random.bounded(kHeight - 100) + 50);
    QPointF step(random.bounded(7.0) - 3.5, random.bounded(7.0) - 3.5);
    for (int i = 0; i < 50; ++i) {
        stroke->addPoint(p, 4);
        step += QPointF(random.bounded(2.0) - 1, random.bounded(2.0) - 1);
        p += step;
    }
    stroke->setLineWidth(4);
    stroke->setLineColor(QColor::fromHsv(random.bounded(360), 200, 160));
    return stroke;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds from `change` to the end of the scene's next rendered frame;
// -1 when no frame came within 5 s.
double timeToFrame(QQuickWindow *scene, const std::function<void()> &change)
{
    QEventLoop loop;
    bool rendered = false;
    double ms = -1;
    QElapsedTimer timer;
    // Taken in the frame itself: work queued behind it does not count.
    auto connection = QObject::connect(scene, &QQuickWindow::afterRendering, &loop, [&] {
        if (!rendered)
            ms = timer.nsecsElapsed() / 1e6;
        rendered = true;
        loop.quit();
    }, Qt::DirectConnection);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    timer.start();
    change();
    if (!rendered)
        loop.exec();
    QObject::disconnect(connection);
    return ms;
}

// Spins the event loop until `done` holds or 10 s have passed.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

QString ms(double value)
{
    return value < 0 ? QStringLiteral("n/a") : QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

int measure()
{
    MainWindow window;
    Document *lesson = window.document();
    Canvas *canvas = window.canvas();
    while (lesson->pageCount() < kPages)
        lesson->appendNewPage();
    QRandomGenerator random(7);
    for (int i = 0; i < kPages; ++i) {
        const PagePtr page = lesson->pageAt(i);
        for (int s = 0; s < kShapes; ++s)
            page->addShape(makeStroke(canvas, random));
    }
    // Without a window manager a full-screen request alone leaves the size.
    window.setGeometry(0, 0, kWidth, kHeight);
    window.show();
    window.changePage(0);
    auto *quick = window.findChild<QuickWidget *>(QStringLiteral("quickScene"));
    if (!quick || !quick->rootObject()) {
        out << "no QML scene in the lesson window\n";
        return 1;
    }
    QQuickWindow *scene = quick->quickWindow();
    settle(500);
    const QString backend = scene->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                                ? QStringLiteral("software")
                                : QStringLiteral("GL");
    out << "Lesson window " << window.width() << " x " << window.height() << ", scene " << backend << ", "
        << kPages << " pages of " << kShapes << " strokes\n";

    // Swipes left through the lesson: every page is shown for the first time.
    QVector<double> first;
    QVector<double> firstWork;
    for (int i = 0; i + 1 < kPages; ++i) {
        first << timeToFrame(scene, [&] {
            QElapsedTimer work;
            work.start();
            emit canvas->swipeLeft();
            firstWork << work.nsecsElapsed() / 1e6;
        });
        if (lesson->indexOf(canvas->page()) != i + 1) {
            out << "the swipe did not show page " << i + 1 << "\n";
            return 1;
        }
        settle(kPaceMs);
    }
    // And back: pages shown before.
    QVector<double> again;
    for (int i = kPages - 1; i > 0; --i) {
        again << timeToFrame(scene, [&] { emit canvas->swipeRight(); });
        settle(kPaceMs);
    }
    // Swipes forward once more over pages shown before.
    QVector<double> forward;
    QVector<double> forwardWork;
    for (int i = 0; i + 1 < kPages; ++i) {
        forward << timeToFrame(scene, [&] {
            QElapsedTimer work;
            work.start();
            emit canvas->swipeLeft();
            forwardWork << work.nsecsElapsed() / 1e6;
        });
        settle(kPaceMs);
    }
    // An empty frame of the same scene, for comparison.
    QVector<double> bare;
    for (int i = 0; i < 20; ++i) {
        bare << timeToFrame(scene, [&] { scene->update(); });
        settle(kPaceMs);
    }
    out << "swipe to the next page, shown for the first time: median " << ms(median(first)) << ", max "
        << ms(maximum(first)) << " (target <= 50 ms) " << verdict(maximum(first) <= 50 && median(first) >= 0)
        << "\n";
    out << "swipe to a page shown before: back median " << ms(median(again)) << ", max " << ms(maximum(again))
        << "; forward median " << ms(median(forward)) << ", max " << ms(maximum(forward)) << " (target <= 50 ms) "
        << verdict(maximum(again) <= 50 && maximum(forward) <= 50) << "\n";
    out << "  of which the window's own work before the frame: first show median " << ms(median(firstWork))
        << ", shown before median " << ms(median(forwardWork)) << "; a frame with no change: median "
        << ms(median(bare)) << "\n";

    // The grab of the scene alone, as the page turn makes it.
    window.changePage(0);
    settle(200);
    QVector<double> grabs;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        QSharedPointer<QQuickItemGrabResult> grab = quick->rootObject()->grabToImage();
        bool ready = false;
        if (grab) {
            QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&ready] { ready = true; });
            waitFor([&ready] { return ready; });
        }
        grabs << (ready && !grab->image().isNull() ? timer.nsecsElapsed() / 1e6 : -1);
        settle(20);
    }

    // Page turns: the request to the start of the animation, and the frames
    // rendered while it runs.
    QVector<double> starts;
    QVector<double> rates;
    QVector<double> gaps;
    for (int turn = 0; turn < 3; ++turn) {
        // The last turn's group is gone before the next one starts.
        waitFor([&window] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.pageTurnAnimation() == nullptr;
        });
        int frames = 0;
        QElapsedTimer sinceFrame;
        double longestGap = 0;
        auto connection = QObject::connect(scene, &QQuickWindow::afterRendering, scene, [&] {
            if (sinceFrame.isValid())
                longestGap = std::max(longestGap, sinceFrame.nsecsElapsed() / 1e6);
            sinceFrame.restart();
            ++frames;
        }, Qt::DirectConnection);
        QElapsedTimer timer;
        timer.start();
        window.nextPageAnimated();
        if (!waitFor([&window] { return window.pageTurnAnimation() != nullptr; })) {
            out << "the page turn did not start\n";
            return 1;
        }
        starts << timer.nsecsElapsed() / 1e6;
        QPointer<QParallelAnimationGroup> group = window.pageTurnAnimation();
        frames = 0;
        longestGap = 0;
        sinceFrame.invalidate();
        QElapsedTimer running;
        running.start();
        waitFor([&group] { return group.isNull() || group->state() == QAbstractAnimation::Stopped; });
        const double seconds = running.nsecsElapsed() / 1e9;
        QObject::disconnect(connection);
        rates << frames / seconds;
        gaps << longestGap;
        settle(200);
    }
    out << "page turn grab of the scene: median " << ms(median(grabs)) << ", max " << ms(maximum(grabs))
        << " (target <= 50 ms) " << verdict(median(grabs) >= 0 && maximum(grabs) <= 50) << "\n";
    out << "page turn request to animation start (grab and page change): median " << ms(median(starts))
        << ", max " << ms(maximum(starts)) << "\n";
    const double slowest = *std::min_element(rates.begin(), rates.end());
    out << "page turn animation: " << QString::number(median(rates), 'f', 1) << " frames/s median, slowest "
        << QString::number(slowest, 'f', 1) << " frames/s, longest gap " << ms(maximum(gaps))
        << " (target >= 30 frames/s) " << verdict(slowest >= 30) << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bool software = false;
    bool chosen = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrncmp(argv[i], "--backend=", 10) == 0) {
            chosen = true;
            software = qstrcmp(argv[i] + 10, "software") == 0;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        const QSize screen(kWidth, kHeight);
        if (chosen)
            return BenchSupport::runUnderXvfb(argc, argv, screen);
        const int gl = BenchSupport::runUnderXvfb(argc, argv, screen, {QStringLiteral("--backend=default")});
        const int soft = BenchSupport::runUnderXvfb(argc, argv, screen, {QStringLiteral("--backend=software")});
        return gl != 0 ? gl : soft;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // As the program does: the hidden keyboard panel of the scene needs it.
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    qunsetenv("QT_QUICK_BACKEND");
    if (software)
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    return measure();
}
