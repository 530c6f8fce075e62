#pragma once

// Small shapes, documents and PDF files the media shape tests share.

#include "document/Document.h"
#include "document/Page.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/ink/Scribble.h"

#include <QColor>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <memory>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace media_test {

/// Names and compression methods of a zip file's entries, in order.
/// Names of a zip file's entries with whether each is stored uncompressed
/// (its compressed size is not below its size), in order.
inline QList<QPair<QString, bool>> zipEntries(const QString &path)
{
    QList<QPair<QString, bool>> result;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return result;
    for (const QuaZipFileInfo64 &info : zip.getFileInfoList64())
        result.append({info.name, info.compressedSize >= info.uncompressedSize});
    return result;
}

inline QStringList zipNames(const QString &path)
{
    QStringList names;
    for (const auto &entry : zipEntries(path))
        names << entry.first;
    return names;
}

inline QByteArray zipEntry(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name, QuaZip::csSensitive))
        return QByteArray();
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Saves `document` to `path` and loads it into a new document.
inline std::unique_ptr<Document> saveAndLoad(Document &document, const QString &path, QString *error = nullptr)
{
    QString why;
    if (!document.save(path, QPixmap(), &why)) {
        if (error)
            *error = QStringLiteral("save: ") + why;
        return nullptr;
    }
    auto loaded = std::make_unique<Document>();
    if (!loaded->load(path, &why)) {
        if (error)
            *error = QStringLiteral("load: ") + why;
        return nullptr;
    }
    return loaded;
}


/// A horizontal stroke from (x0, y) to (x1, y).
inline std::shared_ptr<Scribble> stroke(double x0, double x1, double y, QColor color = Qt::blue, double width = 6,
                                        QObject *parent = nullptr)
{
    auto s = std::make_shared<Scribble>(parent);
    Shape *shape = s.get();
    shape->setLineColor(color);
    for (double x = x0; x <= x1; x += 5)
        s->addPoint(QPointF(x, y), width);
    s->finish(s);
    s->setLineWidth(width);
    return s;
}

/// A filled rectangle centred at `centre`.
inline std::shared_ptr<AutoShape> box(QPointF centre, QSizeF size, QColor fill = Qt::red, QObject *parent = nullptr)
{
    auto s = std::make_shared<AutoShape>(AutoShape::Rectangle, parent);
    s->setCenter(centre);
    s->setFrameSize(size);
    s->setFillColor(fill);
    return s;
}

/// Writes a PDF with one page per entry of `pagesPoints` (sizes in points).
/// Each page is white with a black number in its middle and a solid square
/// of `cornerColor` (20 x 20 points) in its bottom-right corner.
inline bool writePdf(const QString &path, const QVector<QSizeF> &pagesPoints, QColor cornerColor = Qt::red)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(pagesPoints.first(), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pagesPoints.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(QPageSize(pagesPoints[i], QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.newPage();
        }
        const QSizeF s = pagesPoints[i];
        painter.fillRect(QRectF(QPointF(0, 0), s), Qt::white);
        painter.setPen(Qt::black);
        QFont font;
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, QString::number(i + 1));
        painter.fillRect(QRectF(s.width() - 20, s.height() - 20, 20, 20), cornerColor);
    }
    return painter.end();
}

/// A4 portrait in points.
inline QSizeF a4() { return QSizeF(595, 842); }

} // namespace media_test
