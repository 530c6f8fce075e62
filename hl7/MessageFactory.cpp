/*
 * Finds the structure a received ADT message is to be parsed into and makes the object for it.
 * messageStructureOf reads the name from a filled MSH and falls back on a trigger-event table when
 * the header gives none; createMessage then turns a name into an object. A name taken from the
 * header is not compared with the family on the way, so createMessage is where a foreign one ends
 * in null.
 */
#include "hl7/MessageFactory.h"

#include <QHash>

#include "hl7/HL7Acknowledgement.h"
#include "hl7/HL7_24.h"

namespace HL7 {

HL7Message *createMessage(const QString &structureName)
{
    if (!structureName.startsWith(QLatin1String("ADT_")))
        return nullptr;
    return HL7_24::createMessageOfStructure(structureName);
}

namespace {

// HL7 v2.4 table 0354, the rows whose structure the family holds.
const QHash<QString, QString> &adtStructures()
{
    // C++ runs this initialiser once even when threads arrive together, and the table is only read
    // afterwards, so no lock is needed.
    static const QHash<QString, QString> table = [] {
        const struct
        {
            const char *structure;
            const char *events;
        } rows[] = {
            {"ADT_A01", "A01 A04 A08 A13"},
            {"ADT_A02", "A02"},
            {"ADT_A03", "A03"},
            {"ADT_A05", "A05 A14 A28 A31"},
            {"ADT_A06", "A06 A07"},
            {"ADT_A09", "A09 A10 A11 A12"},
            {"ADT_A15", "A15"},
            {"ADT_A16", "A16"},
            {"ADT_A17", "A17"},
            {"ADT_A18", "A18"},
            {"ADT_A20", "A20"},
            {"ADT_A21", "A21 A22 A23 A25 A26 A27 A29 A32 A33"},
            {"ADT_A24", "A24"},
            {"ADT_A30", "A30 A34 A35 A36 A46 A47 A48 A49"},
            {"ADT_A37", "A37"},
            {"ADT_A38", "A38"},
            {"ADT_A39", "A39 A40 A41 A42"},
            {"ADT_A43", "A43 A44"},
            {"ADT_A45", "A45"},
            {"ADT_A50", "A50 A51"},
            {"ADT_A52", "A52 A53 A55"},
            {"ADT_A54", "A54"},
            {"ADT_A60", "A60"},
            {"ADT_A61", "A61 A62"},
        };
        // Turned round for lookup by event: the row of ADT_A06 becomes two entries, A06 and A07,
        // both giving ADT_A06.
        QHash<QString, QString> events;
        for (const auto &row : rows) {
            for (const QString &event : QString::fromLatin1(row.events).split(QLatin1Char(' ')))
                events.insert(event, QString::fromLatin1(row.structure));
        }
        return events;
    }();
    return table;
}

} // namespace

QString structureOfTriggerEvent(const QString &messageType, const QString &triggerEvent)
{
    if (messageType != QLatin1String("ADT"))
        return {};
    return adtStructures().value(triggerEvent);
}

QString messageStructureOf(const HL7Object *msh)
{
    // Positions count from 0 and MSH-1 is the separator itself, so 8 is MSH-9 and component 2 is
    // MSH-9.3.
    const QString named = componentText(msh, 8, 2);
    if (!named.isEmpty())
        return named;
    return structureOfTriggerEvent(componentText(msh, 8, 0), componentText(msh, 8, 1));
}

} // namespace HL7
