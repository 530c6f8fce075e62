#include "instruments/Instrument.h"

Instrument::~Instrument() = default;
