// The news reader against what a feed or a package may send:
//
// - a feed of 1,000 entries read into RssNewsModel (target: <= 50 ms);
// - the news page of the real reader, fed that feed and its pictures from a
//   loopback server, scrolled step by step under an X server: time from each
//   step to the end of the page's next frame (target: <= 16 ms);
// - 4 MiB hostile feeds (entity declarations, parameter entities expanded in
//   the declaration, invalid UTF-8 at the end, deep nesting, a million nodes),
//   each refused (target: <= 100 ms), and fetched through the page's model
//   while a 1 ms timer watches the GUI thread (target: no gap over 100 ms);
// - an IWB package whose 1 MiB content.xml is full of references to an
//   entity, refused by the importer on the GUI thread (target: <= 100 ms).
//   For comparison, QDomDocument on a 28 KB document of 8,000 references.
//
//   bench_rss_news            (needs DISPLAY; run it under Xvfb)
#include "tests/online/FakeJsonServer.h"
#include "tests/ZipFixture.h"

#include "app/DataPaths.h"
#include "app/Settings.h"
#include "document/Document.h"
#include "importexport/SvgImporter.h"
#include "online/OnlineConfig.h"
#include "online/RssNewsModel.h"
#include "online/RssReader.h"
#include "ui/IconSet.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <functional>

namespace {

// Buffered by the stream, so the results may not show until main flushes it at the end.
QTextStream out(stdout);

constexpr double kReadTargetMs = 50;
constexpr double kFrameTargetMs = 16;
constexpr double kRefuseTargetMs = 100;
constexpr double kStallTargetMs = 100;
constexpr int kEntries = 1000;
// Fewer pictures than entries, so entries share them: entry 41 uses the same picture as entry 1.
constexpr int kPictures = 40;
constexpr int kScrollSteps = 300;
constexpr qint64 kFourMiB = 4LL * 1024 * 1024;

// Takes a copy, so sorting leaves the caller's runs in their order. With an even count it returns
// the upper of the two middle values (index 2 of 4); no values give 0, so a caller that must tell
// "nothing measured" from "fast" has to check for that itself.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The index is clamped because p = 1.0 would point one past the end: with 11 runs, int(11 * 1.0) =
// 11 becomes 10, the slowest run.
double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<int>(values.size() - 1, int(values.size() * p)));
}

QString ms(double value)
{
    return QString::number(value, 'f', 2);
}

// This is the high-water mark of the whole process, which does not fall when memory is freed. A
// difference between two calls shows only growth beyond the earlier peak. The division takes
// ru_maxrss as kilobytes, its unit on Linux.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Waits in a nested event loop rather than sleeping, so that timers, sockets and repaints of this
// thread go on meanwhile.
void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray png(int seed)
{
    QImage image(480, 320, QImage::Format_RGB32);
    // Since 37 and 360 share no factor, the 40 seeds in use give 40 different hues; seed 10 gives
    // 370 % 360 = 10.
    image.fill(QColor::fromHsv((seed * 37) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The description holds escaped HTML, so it reaches the reader as text with markup in it and not
// as child elements of the item. The chained arg() calls fill the lowest placeholder first, and
// the entry's number goes into each %1.
QByteArray feedOf(int entries, const QString &pictureBase)
{
    QByteArray items;
    const QDateTime start(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < entries; ++i) {
        // Each entry is 97 minutes older than the one before (12:00, 10:23, 08:46), so dates run
        // newest first and cross midnights. The C locale keeps the day and month names English
        // whatever the system's language.
        const QString date = QLocale::c().toString(start.addSecs(-97 * 60 * i), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
        items += QStringLiteral("<item><title>Kelp forest report number %1 from the coast</title>"
                                "<link>http://news.example/kelp/%1</link>"
                                "<description>&lt;p&gt;Divers counted the &lt;b&gt;kelp&lt;/b&gt; along the "
                                "reef again this week, and found it growing back where urchins had cleared it "
                                "last year. &lt;a href=\"http://news.example/kelp/%1\"&gt;Read more&lt;/a&gt;"
                                "&lt;/p&gt;</description><pubDate>%2 GMT</pubDate>"
                                "<enclosure url=\"%3/p%4.png\" type=\"image/png\"/></item>")
                     .arg(i)
                     .arg(date)
                     .arg(pictureBase)
                     .arg(i % kPictures)
                     .toUtf8();
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Coast</title>" + items
        + "</channel></rss>";
}

/// The hostile feeds, each 4 MiB.
QList<QPair<QString, QByteArray>> hostileFeeds()
{
    QList<QPair<QString, QByteArray>> feeds;
    {
        // About 1.4 million references of 3 bytes, each standing for 4,000 characters: some 5.6
        // billion characters if a reader expanded them all.
        QByteArray doc = "<!DOCTYPE rss [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><rss><channel><item><title>";
        // The 64 bytes kept free leave room for the closing tags, so the finished document stays
        // just under 4 MiB.
        while (doc.size() < kFourMiB - 64)
            doc += "&e;";
        feeds.append({QStringLiteral("entity references"), doc + "</title></item></channel></rss>"});
    }
    {
        // The references stand between declarations, so the work they cause falls before the root
        // element is reached. The root itself is empty.
        QByteArray doc = "<!DOCTYPE rss [<!ENTITY % p \"<!ATTLIST rss a CDATA 'b'>\">";
        while (doc.size() < kFourMiB - 64)
            doc += "%p;";
        feeds.append({QStringLiteral("parameter entities in the declaration"), doc + "]><rss/>"});
    }
    {
        QByteArray doc = "<rss><channel><item><description>";
        // The one bad byte, 0xff, comes after all the filler, so a reader that checks as it goes
        // has nearly the whole 4 MiB behind it when it finds the fault.
        doc += QByteArray(int(kFourMiB) - 100, 'a');
        feeds.append({QStringLiteral("invalid UTF-8 at the end"), doc + "\xff</description></item></channel></rss>"});
    }
    {
        // No <d> is closed, which makes about 1.4 million levels; the document also ends without
        // its closing tags.
        QByteArray doc = "<rss><channel>";
        while (doc.size() < kFourMiB - 64)
            doc += "<d>";
        feeds.append({QStringLiteral("deep nesting"), doc});
    }
    {
        // Unlike the nested feed this one is well formed, so a check of the syntax alone would
        // accept it.
        QByteArray doc = "<rss><channel><item>";
        while (doc.size() < kFourMiB - 64)
            doc += "<x/>";
        feeds.append({QStringLiteral("a million nodes"), doc + "</item></channel></rss>"});
    }
    return feeds;
}

/// The longest gap between the ticks of a 1 ms timer while `run` runs (its
/// event loop included), and the time it took.
struct Stall
{
    double longestGapMs = 0;
    double totalMs = 0;
};

// `run` should only start the work and arrange for the loop to quit when it is done: a quit before
// exec() is lost, and the wait would then last until the 30 second limit. Reaching that limit is
// not reported apart from a totalMs of about 30,000, so the caller checks the outcome itself.
Stall watchGuiThread(const std::function<void(QEventLoop &)> &run)
{
    Stall stall;
    QElapsedTimer clock;
    clock.start();
    // Starting from here rather than from the first tick counts the time spent inside `run` as
    // part of the first gap.
    qint64 last = clock.nsecsElapsed();
    QTimer ticks;
    ticks.setInterval(1);
    // The timer fires only when the GUI thread returns to its event loop, so a handler that holds
    // the thread for 40 ms shows up as a gap of at least 40 ms.
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        stall.longestGapMs = std::max(stall.longestGapMs, (now - last) / 1e6);
        last = now;
    });
    ticks.start();
    QEventLoop loop;
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    run(loop);
    loop.exec();
    const qint64 end = clock.nsecsElapsed();
    // The stretch after the last tick counts too; otherwise a long block that ends by quitting the
    // loop would go unseen.
    stall.longestGapMs = std::max(stall.longestGapMs, (end - last) / 1e6);
    stall.totalMs = end / 1e6;
    return stall;
}

/// Milliseconds from `change` to the end of the page's next frame; -1 when
/// no frame came.
double timeToFrame(QQuickWidget &page, const std::function<void()> &change)
{
    QEventLoop loop;
    bool rendered = false;
    // The direct connection runs the slot within the rendering itself, so no queued event delays
    // the note that the frame is done. Any frame of the window ends the wait, whether or not
    // `change` caused it.
    auto connection = QObject::connect(
        page.quickWindow(), &QQuickWindow::afterRendering, &loop,
        [&] {
            rendered = true;
            loop.quit();
        },
        Qt::DirectConnection);
    // The loop is the timer's context object, so once this function has returned a late timeout
    // does nothing.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    change();
    // If the frame was already drawn inside change(), its quit() came before exec() and had no
    // effect; entering the loop then would wait out the 2 seconds.
    if (!rendered)
        loop.exec();
    QObject::disconnect(connection);
    return rendered ? timer.nsecsElapsed() / 1e6 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    initIcons();
    // Gathers the verdicts: a missed target turns it false for good, but the later measurements
    // still run, and the exit code tells the result.
    bool ok = true;
    QTemporaryDir folder;

    FakeJsonServer server;
    QHash<QByteArray, FakeJsonServer::Answer> answers;
    // Holds the table by reference, so answers added or replaced later, such as each hostile feed
    // in turn, are served without setting the handler again.
    server.handler = [&answers](const QByteArray &target) {
        return answers.value(target, FakeJsonServer::Answer{"404 Not Found", {}, "text/plain", {}});
    };
    // The feed carries the picture addresses, so it can be built only once the server can give its
    // base address.
    const QByteArray feed = feedOf(kEntries, server.base());
    answers.insert("/coast.xml", {"200 OK", feed, "application/rss+xml", {}});
    for (int i = 0; i < kPictures; ++i)
        answers.insert("/p" + QByteArray::number(i) + ".png", {"200 OK", png(i), "image/png", {}});

    // Reading 1,000 entries.
    {
        QVector<double> runs;
        for (int run = 0; run < 11; ++run) {
            // A new model for each run, so no run starts with the entries of the one before.
            RssNewsModel model;
            QElapsedTimer timer;
            timer.start();
            model.setDocument(feed);
            runs << timer.nsecsElapsed() / 1e6;
            if (model.rowCount() != kEntries)
                out << "  (read " << model.rowCount() << " entries)\n";
        }
        const double read = median(runs);
        out << "a feed of " << kEntries << " entries (" << feed.size() / 1024 << " KB) read: median " << ms(read)
            << " ms, worst " << ms(percentile(runs, 1.0)) << " ms (target <= " << kReadTargetMs << ")\n";
        ok = ok && read <= kReadTargetMs;
    }

    // Scrolling the page of the real reader.
    {
        QFile::remove(QDir(dataPath()).filePath(QStringLiteral("feeds.config")));
        rssFeeds().clear();
        setDefaultFeeds({{QStringLiteral("Coast"), server.base().mid(7) + QStringLiteral("/coast.xml")}});
        auto *reader = new RssReader;
        reader->resize(924, 576);
        reader->show();
        RssNewsModel *news = reader->newsModel();
        QElapsedTimer waited;
        waited.start();
        // Rows arrive while settle() runs the event loop. After 30 seconds the benchmark goes on
        // with what is there, and the row count is printed with the results.
        while (news->rowCount() < kEntries && waited.elapsed() < 30000)
            settle(20);
        // The pictures of the first screen.
        settle(1500);
        QQuickWidget *page = reader->page();
        auto *list = page->rootObject()->findChild<QQuickItem *>(QStringLiteral("newsList"));
        QVector<double> frames;
        int missing = 0;
        if (list) {
            for (int i = 1; i <= kScrollSteps; ++i) {
                // Each step sets a new absolute position (24, 48, up to 7200 px). An unchanged
                // value would ask for no repaint, and the step would wait for its timeout.
                const double t = timeToFrame(*page, [&] { list->setProperty("contentY", i * 24.0); });
                if (t < 0)
                    ++missing;
                else
                    frames << t;
            }
        }
        const double frame = median(frames);
        out << "news page scrolled " << kScrollSteps << " steps of 24 px over " << news->rowCount()
            << " entries (" << QQuickWindow::sceneGraphBackend() << " scene): median " << ms(frame) << " ms, 95 % "
            << ms(percentile(frames, 0.95)) << " ms, worst " << ms(percentile(frames, 1.0)) << " ms (target <= "
            << kFrameTargetMs << ")" << (missing ? QStringLiteral(", %1 steps without a frame").arg(missing) : QString())
            << (list ? "" : " (no news list)") << "\n";
        // The median decides, not the worst frame. Steps without a frame are left out of it and
        // only reported, but a page without the list or without a single frame fails.
        ok = ok && list && !frames.isEmpty() && frame <= kFrameTargetMs;
        reader->reject();
        delete reader;
    }

    // Hostile feeds.
    for (const auto &hostile : hostileFeeds()) {
        QVector<double> runs;
        bool refused = true;
        for (int run = 0; run < 5; ++run) {
            RssNewsModel model;
            QElapsedTimer timer;
            timer.start();
            model.setDocument(hostile.second);
            runs << timer.nsecsElapsed() / 1e6;
            // No rows alone would not prove a refusal: the feed with parameter entities has no
            // items even when read in full, so the failure flag is needed as well.
            refused = refused && model.rowCount() == 0 && model.hasFailed();
        }
        // The same through the page's model: downloaded, read beside the GUI thread.
        answers.insert("/hostile.xml", {"200 OK", hostile.second, "application/rss+xml", {}});
        RssNewsModel fetching;
        const Stall stall = watchGuiThread([&fetching, &server](QEventLoop &loop) {
            // Connected before setFeed() starts the download, so the signal that ends the wait
            // cannot be missed.
            QObject::connect(&fetching, &RssNewsModel::loaded, &loop, &QEventLoop::quit);
            fetching.setFeed(server.base().mid(7) + QStringLiteral("/hostile.xml"));
        });
        refused = refused && fetching.rowCount() == 0 && fetching.hasFailed();
        const double refuse = median(runs);
        out << "4 MiB feed, " << hostile.first << ": refused in " << ms(refuse) << " ms (target <= " << kRefuseTargetMs
            << "); fetched and refused in " << ms(stall.totalMs) << " ms with the GUI thread's longest gap "
            << ms(stall.longestGapMs) << " ms (target <= " << kStallTargetMs << ")" << (refused ? "" : " (NOT refused)")
            << "\n";
        ok = ok && refused && refuse <= kRefuseTargetMs && stall.longestGapMs <= kStallTargetMs;
    }

    // A package whose content.xml is full of entity references.
    {
        QByteArray content = "<?xml version=\"1.0\"?><!DOCTYPE iwb [<!ENTITY e \"" + QByteArray(4000, 'x')
            + "\">]><iwb><svg><g><text><tspan>";
        int i = 0;
        while (content.size() < 1024 * 1024 - 64)
            content += "&e;" + QByteArray::number(quint64(i++) * 2654435761u % 1000003, 36);
        content += "</tspan></text></g></svg></iwb>";
        const QString path = folder.filePath(QStringLiteral("entities.iwb"));
        writeZip(path, {{QStringLiteral("content.xml"), content}});
        QVector<double> runs;
        bool refused = true;
        for (int run = 0; run < 5; ++run) {
            Document document;
            QObject board;
            SvgImporter importer(&document, &board, QSize(1920, 1080));
            QElapsedTimer timer;
            timer.start();
            try {
                // A refusal arrives as a thrown QString, so the next line is reached only when the
                // package was accepted. An exception of another type would not be caught here.
                importer.importIwb(path);
                refused = false;
            } catch (const QString &) {
            }
            runs << timer.nsecsElapsed() / 1e6;
        }
        const double refuse = median(runs);
        out << "IWB package, 1 MiB content.xml of " << i << " entity references: refused as broken in " << ms(refuse)
            << " ms on the GUI thread (target <= " << kRefuseTargetMs << ")" << (refused ? "" : " (NOT refused)")
            << "\n";
        ok = ok && refused && refuse <= kRefuseTargetMs;

        // What QDomDocument makes of 8,000 references (28 KB), for comparison.
        QByteArray small = "<!DOCTYPE a [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><a>";
        for (int k = 0; k < 8000; ++k)
            small += "&e;";
        small += "</a>";
        // Read just before the parse, so the printed growth leaves out peaks that earlier sections
        // reached.
        const double before = peakMegabytes();
        QElapsedTimer timer;
        timer.start();
        QDomDocument dom;
        // Expanded in full, the text would be 8,000 times 4,000, or 32 million characters. This
        // part is only printed and does not touch the verdict.
        dom.setContent(small, false);
        const double took = timer.nsecsElapsed() / 1e6;
        out << "for comparison, QDomDocument on " << small.size() / 1024 << " KB of 8,000 references: "
            << ms(took) << " ms, " << dom.documentElement().text().size() / 1000000 << " million characters, peak +"
            << QString::number(peakMegabytes() - before, 'f', 0) << " MB\n";
    }

    out << (ok ? "all within their targets\n" : "NOT all within their targets\n");
    out.flush();
    return ok ? 0 : 1;
}
