#pragma once

#include "document/ShapePtr.h"

#include <QString>

#include <functional>

class QObject;

class Instrument;
class QWidget;

/// Creation of shapes and instruments from the type names stored in lessons.
namespace ShapeFactory {

/// The canvas that new shapes get as their QObject parent (set by the main
/// window when it creates its canvas); may be null.
void setCanvas(QWidget *canvas);
QWidget *canvas();

/// Every shape type name of the built-in table, in table order.
QStringList shapeTypeNames();

/// Makes a new, empty shape parented to `parent`.
using ShapeMaker = std::function<ShapePtr(QObject *parent)>;

/// Adds a shape type beyond the built-in table (for tests and shapes that
/// live outside the core library). A name of the built-in table keeps its
/// built-in class; registering a name again replaces its maker. GUI thread.
void registerShapeType(const QString &typeName, ShapeMaker maker);

} // namespace ShapeFactory

/// A new, empty shape of the class that `typeName` stands for (compared
/// exactly), parented to the factory canvas; null for any other name. The
/// caller calls load() next.
ShapePtr createShapeOfType(const QString &typeName);

/// Makes an instrument from its type name; the caller owns the result. Null
/// for a name the factory does not know.
using InstrumentFactory = std::function<Instrument *(const QString &typeName)>;

/// The process-wide instrument factory, installed by the main window each
/// time it opens a lesson.
InstrumentFactory &instrumentFactory();

/// Calls the installed factory. With no factory installed every name is an
/// unknown type: the result is null and a warning is logged, so a lesson with
/// instruments still opens.
Instrument *createInstrumentOfType(const QString &typeName);
