#include "document/Instrument.h"

Instrument::~Instrument() = default;

bool Instrument::isPageBound() const
{
    return false;
}
