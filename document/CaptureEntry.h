#pragma once

#include "document/Attachment.h"

#include <QVector>

/// A copy of a capture stack, stored by the capture-image command.
struct CaptureStackState
{
    QVector<CaptureEntry> entries;
};
