// The equipment catalogue at its heaviest: 50 items whose photos were chosen
// from 12 MP camera pictures (4000 x 3000).
//
// 1. loadEquipment of that equipment.config: time and the resident memory it
//    adds (the photos stay encoded, as stored).
// 2. The equipment dialog showing the 50 items: each photo decoded at its
//    32 px icon off the GUI thread; the time until every icon shows, the
//    longest the GUI thread went without running its events meanwhile, and
//    the resident memory added by the catalogue and its icons, at most and at
//    the end. Targets: no stall over 50 ms, at most 100 MB added.
// 3. One scroll of the item list through all 50 items, each step repainted:
//    no photo decoded again, and the scroll within 16 ms per step.
// Run on an X server (tests/private_x.sh) so the list really paints.
#include "medical/EquipmentConfig.h"
#include "medical/EquipmentDialog.h"
#include "medical/EquipmentGroupsModel.h"
#include "medical/EquipmentModel.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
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

#include <malloc.h>

namespace {

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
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
    bool everyPhotoShown = false;
    QObject::connect(model, &EquipmentModel::photosReady, [&] { everyPhotoShown = true; });
    QElapsedTimer sinceTick;
    double longestStallMs = 0;
    double rssPeak = residentMb();
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, double(sinceTick.nsecsElapsed()) / 1e6);
        rssPeak = std::max(rssPeak, residentMb());
        sinceTick.restart();
    });
    // The same watch with nothing to do: what the machine's load alone costs.
    sinceTick.start();
    ticker.start();
    {
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 3000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ticker.stop();
    const double idleStallMs = longestStallMs;
    longestStallMs = 0;
    timer.restart();
    dialog.show();
    app.processEvents();
    const double shownMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    sinceTick.start();
    ticker.start();
    // The list asks for the icons it shows as it paints; the scroll asks for the others.
    for (int row = 0; row < model->rowCount(); ++row) {
        dialog.equipmentView->scrollTo(model->index(row, 0), QAbstractItemView::PositionAtBottom);
        app.processEvents();
    }
    QElapsedTimer waited;
    waited.start();
    while (!everyPhotoShown && waited.elapsed() < 120000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    const bool allShown = everyPhotoShown;
    const double readyMs = double(timer.nsecsElapsed()) / 1e6;
    ticker.stop();
    app.processEvents();
    const double rssShown = residentMb();
    out << "dialog: made and first shown in " << shownMs << " ms; then every icon shown after " << readyMs << " ms (" << model->scaledPhotoCount() << " decoded"
        << (allShown ? "" : ", NOT ALL") << "); longest GUI stall meanwhile " << longestStallMs
        << " ms (target <= 50 ms; " << idleStallMs << " ms with nothing to do); resident +" << rssPeak - rssBefore << " MB at most, +" << rssShown - rssBefore
        << " MB with every icon shown (target <= +100 MB)\n";

    const double firstMs = scrollMsPerStep(*dialog.equipmentView);
    const int scaledFirst = model->scaledPhotoCount();
    const double afterMs = scrollMsPerStep(*dialog.equipmentView);
    const int scaledAfter = model->scaledPhotoCount();
    out << "list scroll through " << loaded << " items, per step: " << firstMs << " ms, then " << afterMs
        << " ms (target <= 16 ms); photos decoded again: " << scaledAfter - scaledFirst + (scaledFirst - items)
        << " (target 0)\n";
    out << "load average " << loadAverage() << "\n";
    const bool ok = allShown && scaledAfter == items && afterMs <= 16.0 && longestStallMs <= 50.0
                    && rssPeak - rssBefore <= 100.0;
    out << (ok ? "PASS" : "FAIL") << "\n";
    return ok ? 0 : 1;
}
