#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

/// One content row of the legacy lesson database as the legacy importer
/// builds it. The three property strings hold "key=value" entries separated
/// by ";". Shape::loadLegacy reads them and stores position, size, rotation,
/// fill colour and font name back here; the importer then places the shape
/// from these values scaled by the page size.
struct LegacyContentItem
{
    QString transform;
    QString style;
    QString extraParams;
    /// The record's own content: ";"-separated parts that each kind of shape
    /// reads itself (the vertices of a drawn figure, the text of a box).
    QString content;
    double x = 0;
    double y = 0;
    double width = 1.0;
    double height = 1.0;
    double rotation = 0;
    QColor fillColor = Qt::black;
    QString fontName;
    /// The record's file ("Filepath" of its content), and its bytes as the
    /// importer read them from the package or the legacy data folder.
    QString filePath;
    QByteArray fileData;
    /// Horizontal and vertical scale factors of the record.
    double scaleX = 1.0;
    double scaleY = 1.0;
};
