#pragma once

#include "document/ShapePtr.h"

#include <QString>

#include <memory>

class PdfDocument;
class QObject;

/// The shape for a local media file, chosen by its suffix: a picture (decoded
/// within the picture limits), a PDF document, a video or a sound; null for
/// any other file and for a picture that does not decode. The shape factory
/// uses it for ShapeFactory::createShapeFromFile (installed when the library
/// loads). GUI thread.
ShapePtr makeShapeFromFile(const QString &path, QObject *parent);

/// Turns the Office document at `path` into a PDF shown by `pdf`: the shape
/// shows its progress animation until LibreOffice is done, then becomes
/// 160 x 160 and shows the PDF (written to the downloads folder). A failed
/// conversion tells the teacher and takes the shape off its page. The
/// converter is a child of `parent`. GUI thread.
void convertOfficeDocument(const QString &path, const std::shared_ptr<PdfDocument> &pdf, QObject *parent);
