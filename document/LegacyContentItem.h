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
    /// The record's file (the "Filepath" entry of its content).
    QString filePath;

    // Read by the media shapes (the importer fills them):
    /// The record's type ("ONLINE_VIDEO", "YOUTUBE", ...).
    QString type;
    /// Horizontal and vertical scale factors of the record.
    double scaleX = 1.0;
    double scaleY = 1.0;
    /// The bytes of the file the record names (its "Filepath" entry), empty
    /// when there is none.
    QByteArray fileData;
    /// Set while one legacy package is opened (not while all lessons are
    /// converted): the media shapes then make their players at once.
    bool singlePackage = false;

    /// The value of a "key=value" property text: after "=*" taken literally,
    /// otherwise Base64-decoded; empty without "=".
    static QString propertyValue(const QString &property)
    {
        const int equals = property.indexOf(QLatin1Char('='));
        if (equals < 0)
            return QString();
        const QString value = property.mid(equals + 1);
        if (value.startsWith(QLatin1Char('*')))
            return value.mid(1);
        return QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
    }
};
