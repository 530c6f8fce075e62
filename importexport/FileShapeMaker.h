#pragma once

#include "document/ShapePtr.h"

#include <QString>

class QObject;

/// The shape for a local media file, chosen by its suffix: a picture (decoded
/// within the picture limits), a PDF document, a video or a sound; null for
/// any other file and for a picture that does not decode. The shape factory
/// uses it for ShapeFactory::createShapeFromFile (installed when the library
/// loads). GUI thread.
ShapePtr makeShapeFromFile(const QString &path, QObject *parent);
