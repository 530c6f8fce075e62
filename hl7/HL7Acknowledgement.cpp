/*
 * Builds the acknowledgement for a received message and holds the small helpers around it.
 * acknowledgementText() fills the MSH and MSA segments of an ACK object through setComponent() and
 * lets the pipe codec write them out; the caller supplies the timestamp, which timestampText() can
 * format. componentText() is the reading counterpart, and loggableField() makes received text fit
 * for a log line.
 */
#include "hl7/HL7Acknowledgement.h"

#include <cstdio>
#include <exception>

#include "hl7/HL7DateTime.h"
#include "hl7/HL7Object.h"
#include "hl7/HL7_24.h"
#include "hl7/PipeCodec.h"

namespace HL7 {

QString componentText(const HL7Object *segment, int field, int component)
{
    if (!segment || segment->isEmpty() || field < 0 || component < 0)
        return {};
    // Both indexes are checked against the definitions before getObject() is called, so an index
    // past the end gives an empty string.
    if (static_cast<std::size_t>(field) >= segment->definitions.size())
        return {};
    const HL7Object *object = segment->getObject(0, static_cast<std::uint64_t>(field));
    if (!object || object->isEmpty())
        return {};
    // A field without components counts as its own component 0; higher components read as empty.
    if (object->kind == DataElement)
        return component == 0 ? object->getData() : QString();
    if (static_cast<std::size_t>(component) >= object->definitions.size())
        return {};
    const HL7Object *part = object->getObject(0, static_cast<std::uint64_t>(component));
    if (!part || part->isEmpty() || part->kind != DataElement)
        return {};
    return part->getData();
}

QString loggableField(const QString &text)
{
    QString shown = text.left(kLoggedFieldLength);
    for (QChar &c : shown) {
        // Line breaks and invisible format characters, such as direction marks, could split or
        // disguise a log line.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    // Tests the original text, since shown is already cut; the result can thus be three characters
    // over the limit.
    if (text.size() > kLoggedFieldLength)
        shown += QLatin1String("...");
    return shown;
}

namespace {

void setComponent(HL7Object *segment, int field, int component, const QString &text)
{
    HL7Object *object = segment->getObjectSafe(0, static_cast<std::uint64_t>(field));
    // A simple field takes the text whatever the component index, so a second call for it would
    // overwrite the first.
    if (object->kind == DataElement) {
        object->setData(text);
        return;
    }
    object->getObjectSafe(0, static_cast<std::uint64_t>(component))->setData(text);
}

} // namespace

QString acknowledgementText(const AckRequest &request, const QString &code,
                            const QString &errorText, const QString &timestamp)
{
    HL7_24::ACK ack;
    HL7Object *msh = ack.getObjectSafe(0, 0);
    // Field indexes are zero-based: index 0 is MSH-1, index 9 is MSH-10.
    setComponent(msh, 0, 0, QStringLiteral("|"));
    setComponent(msh, 1, 0, QStringLiteral("^~\\&"));
    setComponent(msh, 2, 0, QStringLiteral("kelpa"));
    // The application that sent the request is the receiver of the answer (MSH-5).
    setComponent(msh, 4, 0, request.sendingApplication);
    setComponent(msh, 6, 0, timestamp);
    setComponent(msh, 8, 0, QStringLiteral("ACK"));
    setComponent(msh, 8, 1, request.triggerEvent);
    setComponent(msh, 8, 2, QStringLiteral("ACK"));
    setComponent(msh, 9, 0, request.controlId);
    setComponent(msh, 10, 0,
                 request.processingId.isEmpty() ? QStringLiteral("P") : request.processingId);
    setComponent(msh, 11, 0, QStringLiteral("2.4"));

    HL7Object *msa = ack.getObjectSafe(0, 1);
    setComponent(msa, 0, 0, code);
    // The request's control ID in MSA-2 is what lets the sender match the answer to its message.
    setComponent(msa, 1, 0, request.controlId);
    if (!errorText.isEmpty())
        setComponent(msa, 2, 0, errorText);

    QString out;
    msgToPipe(&ack, out);
    return out;
}

QString timestampText(const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    QString out;
    try {
        // Milliseconds times ten give a four-digit fraction of a second: 123 ms is passed as 1230.
        // A false return and an exception both end in the same twelve zeros, so callers need not
        // handle a failure.
        if (!formatTS(out, date.year(), date.month(), date.day(), clock.hour(), clock.minute(),
                      clock.second(), clock.msec() * 10, 0))
            return QStringLiteral("000000000000");
    } catch (const std::exception &) {
        std::printf("ERROR constructing TS data.\n");
        return QStringLiteral("000000000000");
    }
    return out;
}

QString timestampFromSystemTime()
{
    return timestampText(QDateTime::currentDateTimeUtc());
}

} // namespace HL7
