#include "hl7/MessageFactory.h"

#include "hl7/HL7_24.h"

namespace HL7 {

HL7Message *createMessage(const QString &structureName)
{
    if (!structureName.startsWith(QLatin1String("ADT_")))
        return nullptr;
    return HL7_24::createMessageOfStructure(structureName);
}

} // namespace HL7
