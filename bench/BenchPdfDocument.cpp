// PDF documents and pictures, with A4 PDFs of 50, 100 and 1000 pages made
// for the run (text and a few vector shapes a page).
//
// 1. Placing a 50-page PDF until its first page shows (construction: open,
//    load, fit, render page 1). Target: at most 0.5 x OpenBoard 1.6.4's
//    import of a 50-page PDF measured on this machine (1.16 s), so 0.58 s.
// 2. The same for 1000 pages: target at most 1 s, and no GUI-thread stall
//    over 100 ms (the whole placement runs on the GUI thread, so the
//    placement itself is the longest stall).
// 3. renderCurrentPage at frame widths of 1000, 3000 and 6000 px: time and
//    the page picture's memory; over 300 ms or 150 MB at 6000 px the width is
//    to be capped at twice the screen's.
// 4. Exporting and extracting 100 pages: time and peak memory (VmHWM, reset
//    before each step).
// 5. Erasing a 4000 x 3000 photo with 20 strokes and a group of 1000 strokes
//    with 20 strokes: target at most 50 ms a stroke.
//
// Wall-clock times with std::chrono::steady_clock; best of several rounds
// where a step is repeated.
#include "document/Container.h"
#include "shapes/ink/Scribble.h"
#include "shapes/media/Image.h"
#include "shapes/media/PdfDocument.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QTemporaryDir>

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

template <class F>
double timeBest(int rounds, F &&f)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        f();
        best = std::min(best, milliseconds(Clock::now() - start));
    }
    return best;
}

long statusKb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

bool writeA4(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont font;
    font.setPixelSize(12);
    painter.setFont(font);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(QRectF(40, 40, 500, 40), QStringLiteral("Worksheet page %1").arg(i + 1));
        for (int line = 0; line < 40; ++line)
            painter.drawText(QPointF(40, 100 + 16 * line),
                             QStringLiteral("Line %1 of the exercise text on page %2, with some words.").arg(line).arg(i));
        painter.setBrush(QColor(40 + i % 200, 120, 200));
        painter.drawEllipse(QRectF(400, 700, 120, 80));
        painter.drawRect(QRectF(60, 760, 200, 40));
    }
    return painter.end();
}

std::shared_ptr<Scribble> stroke(QPointF from, QPointF to, int points, double width)
{
    auto s = std::make_shared<Scribble>();
    for (int i = 0; i < points; ++i)
        s->addPoint(from + (to - from) * (double(i) / (points - 1)), width);
    s->finish(s);
    s->setLineWidth(width);
    return s;
}

void report(const char *what, double value, const char *unit, double target, bool lowerIsBetter = true)
{
    const bool ok = lowerIsBetter ? value <= target : value >= target;
    std::printf("%-58s %10.1f %-3s (target %s %.1f) %s\n", what, value, unit, lowerIsBetter ? "<=" : ">=", target,
                ok ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString pdf50 = dir.filePath(QStringLiteral("a4-50.pdf"));
    const QString pdf100 = dir.filePath(QStringLiteral("a4-100.pdf"));
    const QString pdf1000 = dir.filePath(QStringLiteral("a4-1000.pdf"));
    const auto made = Clock::now();
    if (!writeA4(pdf50, 50) || !writeA4(pdf100, 100) || !writeA4(pdf1000, 1000)) {
        std::fprintf(stderr, "cannot write the PDFs\n");
        return 1;
    }
    std::printf("PDFs made in %.0f ms (1000 pages: %.1f MB)\n", milliseconds(Clock::now() - made),
                QFileInfo(pdf1000).size() / 1e6);

    // 1 and 2: placing until the first page shows.
    const double openBoard50 = 1160;
    const double place50 = timeBest(5, [&] {
        PdfDocument pdf(pdf50, nullptr);
        if (pdf.pageImage().isNull())
            std::abort();
    });
    report("50-page PDF placed, first page shown", place50, "ms", 0.5 * openBoard50);
    double longest1000 = 0;
    const double place1000 = timeBest(3, [&] {
        const auto start = Clock::now();
        PdfDocument pdf(pdf1000, nullptr);
        if (pdf.pageCount() != 1000 || pdf.pageImage().isNull())
            std::abort();
        longest1000 = std::max(longest1000, milliseconds(Clock::now() - start));
    });
    report("1000-page PDF placed, first page shown", place1000, "ms", 1000);
    report("  longest GUI-thread stall while placing it", longest1000, "ms", 100);

    // 3: rendering at frame widths (the picture is never made smaller again,
    // so each width gets a fresh shape).
    PdfDocument::setMaxRenderSide(-1); // uncapped first
    for (int width : {1000, 3000, 6000}) {
        long bytes = 0;
        const double ms = timeBest(3, [&] {
            PdfDocument pdf(pdf50, nullptr);
            const double factor = width / pdf.frameSize().width();
            pdf.scaleBy(factor, pdf.center().x(), pdf.center().y());
            pdf.invalidateTexture(); // renders at the new width
            bytes = long(pdf.pageImage().sizeInBytes());
        });
        std::printf("renderCurrentPage at %4d px: %8.1f ms, picture %6.1f MB%s\n", width, ms, bytes / 1e6,
                    width == 6000 ? (ms > 300 || bytes > 150e6 ? "  (over 300 ms or 150 MB: cap the width)"
                                                              : "  (within 300 ms and 150 MB)")
                                  : "");
    }
    {
        PdfDocument::setMaxRenderSide(0); // the default cap: twice the screen
        long bytes = 0;
        const double ms = timeBest(3, [&] {
            PdfDocument pdf(pdf50, nullptr);
            pdf.scaleBy(6000 / pdf.frameSize().width(), pdf.center().x(), pdf.center().y());
            pdf.invalidateTexture();
            bytes = long(pdf.pageImage().sizeInBytes());
        });
        std::printf("  capped at twice the screen (%d px): 6000 px frame %8.1f ms, picture %6.1f MB\n",
                    PdfDocument::maxRenderSide(), ms, bytes / 1e6);
    }

    // 4: export and extraction of 100 pages, one annotation a page.
    {
        PdfDocument pdf(pdf100, nullptr);
        for (int page = 0; page < 100; ++page) {
            pdf.showPage(page);
            const QRectF b = pdf.boundingRect();
            pdf.addChild(stroke(b.topLeft() + QPointF(20, 40), b.topRight() + QPointF(-20, 60), 40, 4), false);
        }
        pdf.showPage(0);
        const long before = statusKb("VmRSS:");
        resetPeak();
        const auto start = Clock::now();
        QString error;
        const bool ok = pdf.exportPdf(dir.filePath(QStringLiteral("export.pdf")), &error);
        const double exportMs = milliseconds(Clock::now() - start);
        const long exportPeak = statusKb("VmHWM:");
        std::printf("export of 100 pages: %s %.0f ms, peak %.1f MB (%.1f MB over the start), file %.1f MB\n",
                    ok ? "" : "FAILED", exportMs, exportPeak / 1024.0, (exportPeak - before) / 1024.0,
                    QFileInfo(dir.filePath(QStringLiteral("export.pdf"))).size() / 1e6);
        resetPeak();
        const long before2 = statusKb("VmRSS:");
        const auto start2 = Clock::now();
        const auto images = pdf.extractPages();
        const double extractMs = milliseconds(Clock::now() - start2);
        const long extractPeak = statusKb("VmHWM:");
        std::printf("extraction of 100 pages: %d pictures in %.0f ms, peak %.1f MB (%.1f MB over the start)\n",
                    int(images.size()), extractMs, extractPeak / 1024.0, (extractPeak - before2) / 1024.0);
    }

    // 5: erasing.
    {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(QColor(90, 140, 60));
        Image image(QPixmap::fromImage(photo), static_cast<QObject *>(nullptr));
        image.setCenter(QPointF(960, 540));
        image.setFrameSize(QSizeF(1600, 1200));
        double worst = 0, total = 0;
        for (int i = 0; i < 20; ++i) {
            const QVector<QPointF> trail{QPointF(200 + 60 * i, 100), QPointF(260 + 60 * i, 900),
                                         QPointF(300 + 60 * i, 1000)};
            const auto start = Clock::now();
            const auto result = image.erase(trail, 30);
            const double ms = milliseconds(Clock::now() - start);
            if (!result)
                std::abort();
            worst = std::max(worst, ms);
            total += ms;
        }
        report("erasing a 4000 x 3000 photo, mean a stroke", total / 20, "ms", 50);
        report("  worst stroke", worst, "ms", 50);

        Container group;
        for (int i = 0; i < 1000; ++i)
            group.addChild(stroke(QPointF(100 + (i % 50) * 30, 100 + (i / 50) * 40),
                                  QPointF(120 + (i % 50) * 30, 120 + (i / 50) * 40), 12, 4),
                           false);
        group.fitToChildren();
        worst = 0;
        total = 0;
        for (int i = 0; i < 20; ++i) {
            const QVector<QPointF> trail{QPointF(110 + 70 * i, 90), QPointF(110 + 70 * i, 900)};
            const auto start = Clock::now();
            const auto result = group.erase(trail, 10);
            const double ms = milliseconds(Clock::now() - start);
            worst = std::max(worst, ms);
            total += ms;
            (void)result;
        }
        report("erasing across a group of 1000 strokes, mean a stroke", total / 20, "ms", 50);
        report("  worst stroke", worst, "ms", 50);
    }
    return 0;
}
