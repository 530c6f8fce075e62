// The equipment catalogue at its heaviest: 50 items whose photos were chosen
// from 12 MP camera pictures (4000 x 3000).
//
// 1. loadEquipment of that equipment.config: time and the resident memory it
//    adds (the photos stay encoded, as stored).
// 2. The equipment dialog showing the 50 items, flicked through a row a
//    frame: each photo decoded at its 32 px icon off the GUI thread; the time
//    until every icon shows, the longest the GUI thread's event loop went
//    without running an event meanwhile (and how much of it the thread spent
//    working or waiting for a CPU), beside the same watch with nothing to do;
//    the resident memory added by the catalogue and its icons, at its peak
//    (the kernel's own, from before loading) and at the end. The GUI thread
//    sleeps between events as the program's does. Targets: no stall over
//    50 ms, at most 100 MB added.
// 3. One scroll of the item list through all 50 items, each step repainted:
//    no photo decoded again, and the scroll within 16 ms per step.
// Run on an X server (tests/private_x.sh) so the list really paints.
#include "BenchSupport.h"
#include "medical/EquipmentConfig.h"
#include "medical/EquipmentDialog.h"
#include "medical/EquipmentGroupsModel.h"
#include "medical/EquipmentModel.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

namespace {

// A size line of /proc/self/status ("VmRSS:", "VmHWM:") in MB; -1 without one.
double statusMb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

double residentMb()
{
    return statusMb("VmRSS:");
}

// Starts the kernel's peak of the resident size (VmHWM) again from the
// current size, so that the peak counts every page touched from here on,
// however briefly, without sampling. False where the kernel cannot.
bool resetResidentPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

// A camera-like picture without noise (so its PNG stays small): gradients
// and a shape, a different hue per seed.
QByteArray photoPng(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 90, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 140, 90));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor::fromHsv((seed * 53) % 360, 120, 180));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(2000, 1500), 900, 1200);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Milliseconds per step of one scroll through every row, each step painted.
double scrollMsPerStep(QListView &view)
{
    QAbstractItemModel *model = view.model();
    view.scrollToTop();
    view.viewport()->repaint();
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < model->rowCount(); ++row) {
        view.scrollTo(model->index(row, 0), QAbstractItemView::PositionAtBottom);
        view.viewport()->repaint();
    }
    return double(timer.nsecsElapsed()) / 1e6 / model->rowCount();
}

// This thread's time on a CPU (its own clock) and time spent waiting for one
// (the kernel's scheduler statistics, -1 where it keeps none), in ms.
struct ThreadTimes {
    double ranMs = -1;
    double waitedMs = -1;
};

ThreadTimes threadTimes()
{
    ThreadTimes times;
    timespec ran{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ran) == 0)
        times.ranMs = ran.tv_sec * 1e3 + ran.tv_nsec / 1e6;
    // Opened once, by the one thread that asks (the GUI thread), and read
    // again from the start at each call: the watch stays light.
    static const int schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char text[128];
    const ssize_t length = schedstat >= 0 ? ::pread(schedstat, text, sizeof text - 1, 0) : -1;
    if (length > 0) {
        const QList<QByteArray> fields = QByteArray(text, int(length)).trimmed().split(' ');
        if (fields.size() >= 2)
            times.waitedMs = fields.at(1).toDouble() / 1e6;
    }
    return times;
}

// The gaps between the ticks of a 2 ms timer on the GUI thread: how long its
// event loop went without running an event, and how much of each gap the
// thread spent on a CPU (its own work) or waiting for one (the machine's load).
class StallWatch
{
public:
    struct Gap {
        double ms = 0;
        double ranMs = 0;
        double waitedMs = 0;
    };
    struct Gaps : QVector<Gap> {
        Gap longest() const
        {
            Gap found;
            for (const Gap &gap : *this)
                found = gap.ms > found.ms ? gap : found;
            return found;
        }
        double longestRanMs() const
        {
            double found = 0;
            for (const Gap &gap : *this)
                found = std::max(found, gap.ranMs);
            return found;
        }
        // Milliseconds per second that the thread waited for a CPU.
        double waitedPerSecond() const
        {
            double waited = 0;
            double total = 0;
            for (const Gap &gap : *this) {
                waited += gap.waitedMs;
                total += gap.ms;
            }
            return total > 0 ? waited * 1000 / total : 0;
        }
        double percentileMs(double share) const
        {
            QVector<double> values;
            for (const Gap &gap : *this)
                values << gap.ms;
            return BenchSupport::percentile(values, share);
        }
    };

    /// `onTick` runs at every tick.
    explicit StallWatch(std::function<void()> onTick)
        : m_onTick(std::move(onTick))
    {
        m_ticker.setInterval(2);
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_gaps.clear();
        m_last = threadTimes();
        m_clock.start();
        m_ticker.start();
    }
    void stop()
    {
        tick();
        m_ticker.stop();
    }
    const Gaps &gaps() const { return m_gaps; }

private:
    void tick()
    {
        const ThreadTimes now = threadTimes();
        m_gaps.append({double(m_clock.nsecsElapsed()) / 1e6, now.ranMs - m_last.ranMs, now.waitedMs - m_last.waitedMs});
        m_clock.restart();
        m_last = now;
        m_onTick();
    }

    std::function<void()> m_onTick;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    ThreadTimes m_last;
    Gaps m_gaps;
};

// The CPU time of the whole process, in ms.
double processCpuMs()
{
    timespec used{};
    return clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) == 0 ? used.tv_sec * 1e3 + used.tv_nsec / 1e6 : -1;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    constexpr int items = 50;

    // Five different pictures, cycled: each item still decodes its own copy.
    QVector<QString> photos;
    for (int i = 0; i < 5; ++i)
        photos << QString::fromLatin1(photoPng(i).toBase64());
    QJsonArray equipment;
    for (int i = 0; i < items; ++i) {
        equipment.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {"name", QStringLiteral("Monitor %1").arg(i + 1)},
                                     {"photo", photos.at(i % photos.size())}});
    }
    QJsonObject catalogue{{"groups", QJsonArray{QJsonObject{{"groupName", "Monitors"},
                                                                  {"equipment", equipment}}}}};
    QTemporaryDir dir;
    {
        QFile file(dir.filePath(QStringLiteral("equipment.config")));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(catalogue).toJson(QJsonDocument::Compact));
        out << "equipment.config: " << file.size() / (1024.0 * 1024.0) << " MB, " << items
            << " items of 4000 x 3000\n";
    }
    photos.clear();
    equipment = QJsonArray();
    catalogue = QJsonObject();
    // What making the pictures took goes back before the measure starts.
    malloc_trim(0);

    const double rssBefore = residentMb();
    const bool peakKept = resetResidentPeak();
    QElapsedTimer timer;
    timer.start();
    loadEquipment(dir.path());
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    const int loaded = equipmentGroups().value(0).equipment.size();
    const double rssLoaded = residentMb();
    out << "loadEquipment: " << loadMs << " ms for " << loaded << " items; resident " << rssBefore << " MB before, "
        << rssLoaded << " MB after (+" << rssLoaded - rssBefore << "; full-size photos would be "
        << items * 4000.0 * 3000 * 4 / (1024 * 1024) << " MB of pixels)\n";

    // The dialog: icons decoded off the GUI thread while its events run.
    EquipmentDialog dialog;
    dialog.setGroups(equipmentGroups());
    dialog.groupNamesView->setCurrentIndex(dialog.groupsModel()->index(0));
    EquipmentModel *model = dialog.equipmentModel();
    bool allShown = false;
    // Where the kernel keeps no peak from here on, the watch samples the size.
    double rssPeak = residentMb();
    StallWatch watch([&] {
        if (!peakKept)
            rssPeak = std::max(rssPeak, residentMb());
    });
    // The same watch with nothing to do: what the machine's load alone costs.
    // The loop sleeps between events, as the program's own does (a loop of
    // processEvents would keep the thread on a CPU and make it wait as a busy
    // one does).
    watch.start();
    {
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    watch.stop();
    const StallWatch::Gaps idleGaps = watch.gaps();
    timer.restart();
    dialog.show();
    app.processEvents();
    const double shownMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const double cpuBefore = processCpuMs();
    const double guiCpuBefore = threadTimes().ranMs;
    watch.start();
    {
        // The list asks for the icons it shows as it paints; a flick through
        // it, a row a frame, asks for the others.
        QEventLoop loop;
        int row = 0;
        QTimer flick;
        flick.setInterval(16);
        auto everyPhotoShown = [&] {
            return row >= model->rowCount() && model->pendingPhotoCount() == 0
                   && model->scaledPhotoCount() >= model->rowCount();
        };
        QObject::connect(&flick, &QTimer::timeout, [&] {
            if (row < model->rowCount()) {
                dialog.equipmentView->scrollTo(model->index(row++, 0), QAbstractItemView::PositionAtBottom);
                return;
            }
            flick.stop();
            if (everyPhotoShown())
                loop.quit();
        });
        QObject::connect(model, &EquipmentModel::photosReady, &loop, [&] {
            if (everyPhotoShown())
                loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        flick.start();
        loop.exec();
        allShown = everyPhotoShown();
    }
    const double readyMs = double(timer.nsecsElapsed()) / 1e6;
    watch.stop();
    const double guiCpuMs = threadTimes().ranMs - guiCpuBefore;
    const double otherCpuMs = processCpuMs() - cpuBefore - guiCpuMs;
    const StallWatch::Gaps decodeGaps = watch.gaps();
    app.processEvents();
    const double rssShown = residentMb();
    if (peakKept)
        rssPeak = statusMb("VmHWM:");
    const StallWatch::Gap longest = decodeGaps.longest();
    out << "dialog: made and first shown in " << shownMs << " ms; then every icon shown after " << readyMs << " ms ("
        << model->scaledPhotoCount() << " decoded" << (allShown ? "" : ", NOT ALL") << "); CPU meanwhile: GUI thread "
        << guiCpuMs << " ms, the other threads " << otherCpuMs << " ms\n";
    out << "  longest GUI stall meanwhile " << longest.ms << " ms (target <= 50 ms), of which the GUI thread ran "
        << longest.ranMs << " ms and waited " << longest.waitedMs << " ms for a CPU; 99% of gaps within "
        << decodeGaps.percentileMs(0.99) << " ms; longest run of GUI work between two events "
        << decodeGaps.longestRanMs() << " ms; waited for a CPU " << decodeGaps.waitedPerSecond() << " ms/s\n";
    out << "  with nothing to do: longest " << idleGaps.longest().ms << " ms (waited " << idleGaps.longest().waitedMs
        << " ms for a CPU), 99% within " << idleGaps.percentileMs(0.99) << " ms; longest run of work "
        << idleGaps.longestRanMs() << " ms; waited for a CPU "
        << idleGaps.waitedPerSecond() << " ms/s\n";
    out << "  resident +" << rssPeak - rssBefore << " MB at most, +" << rssShown - rssBefore
        << " MB with every icon shown (target <= +100 MB)\n";

    const double firstMs = scrollMsPerStep(*dialog.equipmentView);
    const int scaledFirst = model->scaledPhotoCount();
    const double afterMs = scrollMsPerStep(*dialog.equipmentView);
    const int scaledAfter = model->scaledPhotoCount();
    out << "list scroll through " << loaded << " items, per step: " << firstMs << " ms, then " << afterMs
        << " ms (target <= 16 ms); photos decoded again: " << scaledAfter - scaledFirst + (scaledFirst - items)
        << " (target 0)\n";
    out << "load average " << loadAverage() << "\n";
    const bool ok = allShown && scaledAfter == items && afterMs <= 16.0 && longest.ms <= 50.0
                    && rssPeak - rssBefore <= 100.0;
    out << (ok ? "PASS" : "FAIL") << "\n";
    return ok ? 0 : 1;
}
