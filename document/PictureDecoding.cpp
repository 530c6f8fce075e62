/*
 * Decodes pictures from bytes or a device, checking the declared size against the side and pixel
 * limits before pixel memory is spent. The fitting variant also shrinks the result to a box and
 * takes a share of a process-wide memory budget while it decodes. pictureRefusal applies the same
 * limits to word the reason for the user.
 */
#include "document/PictureDecoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImageReader>
#include <QSemaphore>
#include <QSize>

QImage decodePictureBytes(const QByteArray &bytes, const char *format)
{
    if (bytes.isEmpty())
        return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    // The content decides only when no format is named; a named format is taken at its word.
    reader.setDecideFormatFromContent(format == nullptr);
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide)
            return {};
        // The product is formed in 64 bits, as two large int sides could overflow before the
        // comparison.
        if (qint64(declared.width()) * declared.height() > kMaxPicturePixels)
            return {};
    }
    // A decoder that cannot tell the size up front still gets the whole data;
    // check what it made before handing it on.
    QImage image = reader.read();
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        return {};
    return image;
}

namespace {

// Pixel memory that concurrent decodes may hold together, in MiB. A decode
// larger than the whole budget takes all of it.
constexpr int kDecodeBudgetMiB = 512;

// One semaphore for all threads, created on first use; one permit stands for one MiB.
QSemaphore &decodeBudget()
{
    static QSemaphore budget(kDecodeBudgetMiB);
    return budget;
}

// Holds a share of the decode budget while it lives.
class BudgetShare
{
public:
    // The upper clamp matters: acquiring more permits than the semaphore ever holds would block
    // forever.
    explicit BudgetShare(int mib)
        : m_mib(qBound(1, mib, kDecodeBudgetMiB))
    {
        // Blocks until enough other decodes have finished.
        decodeBudget().acquire(m_mib);
    }
    ~BudgetShare() { decodeBudget().release(m_mib); }
    BudgetShare(const BudgetShare &) = delete;
    BudgetShare &operator=(const BudgetShare &) = delete;

private:
    int m_mib;
};

} // namespace

QImage decodePictureToFit(QIODevice *device, const QSize &box, const char *format, QSize *fullSize)
{
    if (fullSize)
        *fullSize = QSize();
    if (!device || !device->isReadable())
        return {};
    QImageReader reader(device, format ? QByteArray(format) : QByteArray());
    reader.setDecideFormatFromContent(format == nullptr);
    const QSize declared = reader.size();
    if (fullSize)
        *fullSize = declared;
    // Without a declared size neither the target nor the memory share can be computed, so such a
    // picture is refused here, whereas decodePictureBytes still tries it.
    if (!declared.isValid())
        return {};
    if (declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide)
        return {};
    const qint64 pixels = qint64(declared.width()) * declared.height();
    if (pixels > kMaxPicturePixels)
        return {};
    QSize target = declared;
    // Only shrinks; a picture that already fits keeps its size.
    if (box.isValid() && (declared.width() > box.width() || declared.height() > box.height())) {
        target = declared.scaled(box, Qt::KeepAspectRatio);
        // Integer scaling can round a thin side to zero: 1000 x 5 into 100 x 100 gives 100 x 0,
        // which becomes 100 x 1.
        target = target.expandedTo(QSize(1, 1));
        reader.setScaledSize(target);
    }
    // A JPEG decoder reduces while it decodes; the others decode at full size
    // first and scale afterwards.
    const bool reducesWhileDecoding =
        target != declared && reader.supportsOption(QImageIOHandler::ScaledSize)
        && reader.format().startsWith("jp");
    // A 4000 x 3000 picture decoded in full counts 48,000,000 bytes, which the shift and the added
    // one turn into 46 MiB.
    const qint64 decodeBytes = reducesWhileDecoding ? qint64(target.width()) * target.height() * 16
                                                    : pixels * 4;
    QImage image;
    {
        // The inner scope gives the share back as soon as the read ends, before any further
        // scaling.
        BudgetShare share(int(decodeBytes >> 20) + 1);
        image = reader.read();
    }
    if (image.isNull())
        return {};
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image;
}

QString pictureRefusal(const QByteArray &bytes)
{
    QByteArray copy = bytes; // shared, read only
    QBuffer buffer(&copy);
    QSize declared;
    // Asks for the size only; no pixels are decoded to word the message.
    if (buffer.open(QIODevice::ReadOnly))
        declared = QImageReader(&buffer).size();
    if (declared.isValid()
        && (declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide
            || qint64(declared.width()) * declared.height() > kMaxPicturePixels))
        return QCoreApplication::translate("PictureDecoding",
                                           "It has %1 × %2 pixels, more than can be shown (%3 million pixels, %4 a side).")
            .arg(declared.width())
            .arg(declared.height())
            .arg(kMaxPicturePixels / 1000000)
            .arg(kMaxPictureSide);
    return QCoreApplication::translate("PictureDecoding", "It is damaged, or not a picture that can be shown.");
}
