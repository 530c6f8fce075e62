// The equipment catalogue at its heaviest: 50 items whose photos were chosen
// from 12 MP camera pictures (4000 x 3000).
//
// 1. loadEquipment of that equipment.config: time and the process's peak
//    resident size (the photos stay at full size in memory, as stored).
// 2. One scroll of the equipment dialog's item list through all 50 items,
//    each step repainted: before (the model hands the full photo to the
//    delegate, which scales it at every paint) and after (the model scales
//    each photo once to the list's 32 px icon). Target: no photo scaled on
//    a paint after the first, and the scroll within 16 ms per step.
// Run on an X server (tests/private_x.sh) so the list really paints.
#include "medical/EquipmentConfig.h"
#include "medical/EquipmentDialog.h"
#include "medical/EquipmentGroupsModel.h"
#include "medical/EquipmentModel.h"
#include "instruments/RandomizerViewDelegate.h"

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
#include <QUuid>

#include <sys/resource.h>

namespace {

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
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
    const QJsonObject catalogue{{"groups", QJsonArray{QJsonObject{{"groupName", "Monitors"},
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

    const double rssBefore = peakRssMb();
    QElapsedTimer timer;
    timer.start();
    loadEquipment(dir.path());
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    const int loaded = equipmentGroups().value(0).equipment.size();
    out << "loadEquipment: " << loadMs << " ms for " << loaded << " items; peak RSS " << rssBefore << " MB before, "
        << peakRssMb() << " MB after (full-size photos: " << items * 4000.0 * 3000 * 4 / (1024 * 1024)
        << " MB of pixels)\n";

    // Before: the full photos go to the delegate, which scales at each paint.
    QVector<EquipmentItem> list = equipmentGroups().value(0).equipment;
    EquipmentModel plain(&list);
    QListView before;
    auto *delegate = new RandomizerViewDelegate(&before);
    delegate->setDecorationSize(QSize(32, 32));
    before.setItemDelegate(delegate);
    before.setIconSize(QSize(32, 32));
    before.setModel(&plain);
    before.resize(320, 300);
    before.show();
    app.processEvents();
    const double beforeMs = scrollMsPerStep(before);
    before.hide();

    // After: the equipment dialog's own list.
    EquipmentDialog dialog;
    dialog.setGroups(equipmentGroups());
    dialog.groupNamesView->setCurrentIndex(dialog.groupsModel()->index(0));
    dialog.show();
    app.processEvents();
    const double firstMs = scrollMsPerStep(*dialog.equipmentView);
    const int scaledFirst = dialog.equipmentModel()->scaledPhotoCount();
    const double afterMs = scrollMsPerStep(*dialog.equipmentView);
    const int scaledAfter = dialog.equipmentModel()->scaledPhotoCount();

    out << "list scroll through " << loaded << " items, per step: before " << beforeMs
        << " ms (every paint scales the full photos); after: first scroll " << firstMs << " ms, second "
        << afterMs << " ms (target <= 16 ms)\n";
    out << "photos scaled: " << scaledFirst << " in the first scroll, " << scaledAfter - scaledFirst
        << " in the second (target 0)\n";
    const bool ok = scaledAfter == scaledFirst && afterMs <= 16.0;
    out << (ok ? "PASS" : "FAIL") << "\n";
    return ok ? 0 : 1;
}
