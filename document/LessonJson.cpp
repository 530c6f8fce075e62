#include "document/LessonJson.h"

#include "document/ArchiveContext.h"
#include "document/ShapeFactory.h"
#include "instruments/Instrument.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QJsonObject>
#include <QUuid>

#include <cmath>
#include <limits>

namespace LessonJson {

QJsonValue colourToJson(const QColor &colour)
{
    return qint32(colour.rgba());
}

QColor colourFromJson(const QJsonValue &value)
{
    if (!value.isDouble())
        return QColor::fromRgba(0);
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number
        || number < double(std::numeric_limits<qint32>::min())
        || number > double(std::numeric_limits<qint32>::max()))
        return QColor::fromRgba(0);
    return QColor::fromRgba(quint32(qint32(number)));
}

QJsonArray saveInstruments(const QList<Instrument *> &instruments)
{
    QJsonArray array;
    for (Instrument *instrument : instruments) {
        if (!instrument)
            continue;
        QJsonObject object;
        object.insert(QStringLiteral("type"), instrument->typeName());
        instrument->save(object);
        array.append(object);
    }
    return array;
}

void loadInstruments(const QJsonArray &array, QList<Instrument *> &target)
{
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        Instrument *instrument = createInstrumentOfType(object.value(QStringLiteral("type")).toString());
        if (!instrument)
            continue;
        instrument->load(object);
        target.append(instrument);
    }
}

QString writeBackgroundImage(const QPixmap &picture)
{
    ArchiveContext *context = ArchiveContext::current();
    if (!context)
        return QString();
    const QString name = QStringLiteral("image%1.png").arg(context->imageEntryCount++);
    QByteArray bytes;
    if (!picture.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG"))
            context->fail(QCoreApplication::translate("LessonJson", "Could not encode a background picture."));
    }
    context->writeEntry(name, bytes, 0);
    return name;
}

QPixmap readBackgroundImage(const QJsonValue &name)
{
    // A picture larger than this on a side is refused before it is decoded.
    constexpr int kMaxSide = 16384;
    ArchiveContext *context = ArchiveContext::current();
    QByteArray bytes;
    if (!context || !context->readEntry(name.toString(), &bytes, ArchiveContext::kMaxImageEntrySize) || bytes.isEmpty())
        return QPixmap();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return QPixmap();
    return QPixmap::fromImage(reader.read());
}

QString idToJson(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

} // namespace LessonJson
