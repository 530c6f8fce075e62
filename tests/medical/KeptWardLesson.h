#pragma once

// A lesson package whose ward table holds a schedule beyond what a ward holds
// (so the program keeps it as the file holds it and shows the table empty),
// with an attached picture whose picture and thumbnail entries the schedule
// names, and a picture shape on the same page before the table, which a save
// numbers first ("image0.png" unless the kept names are spared).

#include "document/Attachment.h"
#include "document/Document.h"
#include "document/Page.h"
#include "medical/MedicalGridSupport.h"
#include "medical/MedicalSchedule.h"
#include "shapes/media/Image.h"
#include "shapes/structured/Grid.h"
#include "tests/ZipFixture.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace KeptWard {

/// The bytes of entry `name` of the package at `path`; null when missing.
inline QByteArray entry(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList entryNames(const QString &path)
{
    QuaZip zip(path);
    return zip.open(QuaZip::mdUnzip) ? zip.getFileNameList() : QStringList();
}

inline QPixmap filled(QSize size, Qt::GlobalColor colour)
{
    QPixmap picture(size);
    picture.fill(colour);
    return picture;
}

inline std::shared_ptr<Image> pictureShape(const QPixmap &picture, const QString &name)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto image = std::make_shared<Image>(picture, nullptr, png, name);
    image->setBoundingRect(QRectF(700, 50, 120, 90));
    return image;
}

struct Lesson {
    /// The schedule's text as drawing.json holds it.
    QByteArray schedule;
    /// The entries it names: the attached picture and its thumbnail.
    QStringList entries;
    /// The entry of the picture shape on the page.
    QString picture;
};

/// Writes the lesson at `path`, made through a save in `folder`; the schedule
/// has `rows` rows (beyond the bound by default).
inline Lesson write(const QString &path, const QString &folder, int rows = MedicalSchedule::maxRows + 1)
{
    Lesson lesson;
    // Saved once as usual: the attachment's entries get the names a save gives.
    auto *schedule = new MedicalSchedule;
    auto record = std::make_shared<MedicalRecord>(QDate(2024, 1, 10));
    record->patientId = QStringLiteral("P");
    record->patientName = QStringLiteral("Ann Lee");
    record->patientIsAdmitted = true;
    Attachment attachment;
    attachment.image = pictureShape(filled(QSize(64, 48), Qt::darkCyan), QStringLiteral("scan.png"));
    attachment.name = QStringLiteral("scan.png");
    attachment.thumbnail = filled(QSize(40, 30), Qt::red);
    record->attachments = {attachment};
    schedule->addRecord(record);
    schedule->setCustomColumns({{QStringLiteral("Visit"), 3}}, false);
    Document made;
    auto page = std::make_shared<Page>();
    made.insertPage(0, page);
    auto ward = std::make_shared<Grid>(schedule);
    ward->setScheduleSupport(MedicalGridSupport::shared());
    ward->setBoundingRect(QRectF(50, 200, 900, 400));
    page->addShape(ward);
    page->addShape(pictureShape(filled(QSize(30, 20), Qt::darkGreen), QStringLiteral("leaf.png")));
    const QString first = folder + QStringLiteral("/made.klp");
    QString error;
    if (!made.save(first, QPixmap(), &error))
        return lesson;

    // Its schedule given more rows than a ward holds, the picture put first.
    QJsonObject drawing = QJsonDocument::fromJson(entry(first, QStringLiteral("drawing.json"))).object();
    QJsonArray pages = drawing.value(QStringLiteral("pages")).toArray();
    QJsonObject pageObject = pages.at(0).toObject();
    const QJsonArray shapes = pageObject.value(QStringLiteral("shapes")).toArray();
    QJsonObject grid = shapes.at(0).toObject();
    const QJsonObject picture = shapes.at(1).toObject();
    lesson.picture = picture.value(QStringLiteral("image")).toString();
    QJsonObject stored = grid.value(QStringLiteral("medicalSchedule")).toObject();
    const QJsonObject storedRecord =
        stored.value(QStringLiteral("patients")).toArray().at(0).toObject().value(QStringLiteral("record")).toObject();
    const QJsonObject storedAttachment = storedRecord.value(QStringLiteral("attachments")).toArray().at(0).toObject();
    lesson.entries = QStringList{storedAttachment.value(QStringLiteral("shape")).toObject().value(QStringLiteral("image")).toString(),
                                 storedAttachment.value(QStringLiteral("thumbnail")).toString()};
    lesson.entries.sort();
    QJsonArray records;
    for (int k = 0; k < rows; ++k)
        records.append(QStringLiteral("P"));
    stored.insert(QStringLiteral("records"), records);
    lesson.schedule = QJsonDocument(stored).toJson(QJsonDocument::Compact);
    grid.insert(QStringLiteral("medicalSchedule"), QStringLiteral("@schedule@"));
    pageObject.insert(QStringLiteral("shapes"), QJsonArray{picture, grid});
    pages.replace(0, pageObject);
    drawing.insert(QStringLiteral("pages"), pages);
    QByteArray text = QJsonDocument(drawing).toJson(QJsonDocument::Indented);
    text.replace("\"@schedule@\"", lesson.schedule);

    QMap<QString, QByteArray> entries{{QStringLiteral("drawing.json"), text}};
    for (const QString &name : entryNames(first)) {
        if (name != QLatin1String("drawing.json"))
            entries.insert(name, entry(first, name));
    }
    if (!writeZip(path, entries))
        lesson.schedule.clear();
    return lesson;
}

/// The ward table of page `page` of `document`, null when none.
inline std::shared_ptr<Grid> tableOn(const Document &document, int page = 0)
{
    for (const ShapePtr &shape : document.pageAt(page)->shapes()) {
        if (auto grid = std::dynamic_pointer_cast<Grid>(shape))
            return grid;
    }
    return nullptr;
}

} // namespace KeptWard
