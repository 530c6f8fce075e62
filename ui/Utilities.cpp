#include "ui/Utilities.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>

QRect centeredSquare(const QRect &rect)
{
    QRect square = rect;
    if (rect.height() < rect.width()) {
        const int d = (rect.width() - rect.height()) / 2;
        square.setLeft(rect.left() + d);
        square.setRight(rect.right() - d);
    } else {
        const int d = (rect.height() - rect.width()) / 2;
        square.setTop(rect.top() + d);
        square.setBottom(rect.bottom() - d);
    }
    return square;
}

QPoint fitPopupPosition(QPoint position, const QSize &size, const QRect &bounds, int flipOffset)
{
    int x = position.x();
    int y = position.y();
    if (bounds.right() < size.width() + x)
        x = bounds.right() - size.width();
    if (bounds.bottom() < size.height() + y) {
        if (flipOffset != 0)
            y -= size.height() + flipOffset;
        else
            y = bounds.bottom() - size.height();
    }
    if (y < bounds.top())
        y = bounds.top();
    if (x < bounds.left())
        x = bounds.left();
    return QPoint(x, y);
}

int limitToRange(int value, int minimum, int maximum)
{
    return qMin(qMax(value, minimum), maximum);
}

bool nearlyEqual(double a, double b)
{
    return std::fabs(a - b) < 0.00001;
}

QString fileSuffixUpper(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.suffix().toUpper();
    return path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
}

QPixmap replaceColor(const QPixmap &pixmap, const QColor &source, const QColor &target,
                     int tolerance)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const int sr = source.red(), sg = source.green(), sb = source.blue();
    const int tr = target.red(), tg = target.green(), tb = target.blue();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (std::abs(qRed(p) - sr) < tolerance && std::abs(qGreen(p) - sg) < tolerance
                && std::abs(qBlue(p) - sb) < tolerance)
                line[x] = qRgba(tr, tg, tb, qAlpha(p));
        }
    }
    return QPixmap::fromImage(image, Qt::AutoColor);
}

QPixmap filledPixmap(const QColor &color, int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

QByteArray imageToBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return QByteArray();
    return bytes;
}

QByteArray pixmapToBytes(const QPixmap &pixmap, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.save(&buffer, format))
        return QByteArray();
    return bytes;
}

QString safeFileName(const QString &name)
{
    QString base = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')),
                                 name.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString clean;
    clean.reserve(base.size());
    for (const QChar c : qAsConst(base)) {
        if (c.category() != QChar::Other_Control && c != QLatin1Char(':'))
            clean.append(c);
    }
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return QStringLiteral("file");
    constexpr int maxLength = 200;
    if (clean.size() > maxLength) {
        const int dot = clean.lastIndexOf(QLatin1Char('.'));
        const QString suffix = (dot > 0 && clean.size() - dot <= 16) ? clean.mid(dot) : QString();
        clean = clean.left(maxLength - suffix.size()) + suffix;
    }
    return clean;
}

QString safeFileSuffix(const QString &suffix, bool lowerCase)
{
    if (suffix.isEmpty() || suffix.size() > 10)
        return QString();
    for (const QChar c : suffix) {
        const ushort u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!ok)
            return QString();
    }
    return lowerCase ? suffix.toLower() : suffix;
}

QString tempFilePath(const QString &fileName)
{
    // One private folder per run instead of the shared temporary folder, where
    // anyone can guess (or plant) a name taken from a download or archive.
    static QMutex mutex;
    static std::unique_ptr<QTemporaryDir> folder;
    QMutexLocker lock(&mutex);
    if (!folder) {
        auto made = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                                    + QStringLiteral("/KelpaLumo-XXXXXX"));
        if (!made->isValid())
            return QString();
        folder = std::move(made);
    }
    return folder->path() + QLatin1Char('/') + safeFileName(fileName);
}
