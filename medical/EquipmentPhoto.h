#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>

#include <functional>
#include <memory>

/// An equipment photo as equipment.config keeps it: the encoded picture (PNG,
/// or any format Qt reads) and the size its header declares, never its
/// decoded pixels. A catalogue of camera photos then costs what its file
/// holds; views decode each photo at the size they show it (decodedToFit),
/// off the GUI thread (decodeLater).
///
/// A value: copies share the encoded bytes. Any thread, except the QPixmap
/// constructor and toPixmap (GUI thread).
class EquipmentPhoto
{
public:
    /// No photo.
    EquipmentPhoto() = default;
    /// The picture encoded as PNG (a photo made in code); null for a null picture.
    EquipmentPhoto(const QPixmap &picture); // NOLINT: a picture stands for its photo
    /// The photo that `bytes` encode; null when they hold no picture whose
    /// declared size is within the limits of PictureDecoding.h.
    static EquipmentPhoto fromEncoded(const QByteArray &bytes);
    /// The picture file at `path`: its own bytes when it is a PNG, else the
    /// picture decoded and encoded as PNG. Null when it cannot be read.
    static EquipmentPhoto fromFile(const QString &path);

    bool isNull() const { return !m_data; }
    /// The full size, from the header.
    QSize size() const { return m_data ? m_data->size : QSize(); }
    /// The encoded bytes (empty for no photo).
    QByteArray encoded() const { return m_data ? m_data->bytes : QByteArray(); }
    /// The photo as PNG, as equipment.config stores it: the encoded bytes
    /// themselves when they are PNG (the pixels unchanged), else the picture
    /// encoded anew. Empty for no photo or a picture that does not decode.
    QByteArray pngEncoded() const;
    /// Equal for copies of one photo, different for every photo made or read.
    qint64 cacheKey() const { return m_data ? m_data->key : 0; }

    /// The photo fitted into `box` (aspect ratio kept, made larger or
    /// smaller), as the full picture scaled with `mode` shows it: smooth
    /// reductions are decoded at their size by the reader's scaled decoding,
    /// the others from the full picture. An invalid box gives the full
    /// picture. Null for no photo or one that does not decode. Any thread.
    QImage decodedToFit(const QSize &box, Qt::TransformationMode mode = Qt::SmoothTransformation) const;
    /// The size decodedToFit gives for `box`.
    QSize fittedSize(const QSize &box) const;
    /// The full picture.
    QImage toImage() const { return decodedToFit(QSize()); }
    QPixmap toPixmap() const { return QPixmap::fromImage(toImage()); }

    /// Decodes on the photo worker (one photo at a time, so that the decodes
    /// hold the pixels of one full photo at most) and hands the picture to
    /// `done` on the GUI thread, unless `alive` has expired by then (nor is
    /// a photo decoded whose `alive` expired while it waited).
    void decodeLater(const QSize &box, Qt::TransformationMode mode, std::weak_ptr<void> alive,
                     std::function<void(const QImage &)> done) const;

private:
    struct Data {
        QByteArray bytes;
        QSize size;
        QByteArray format;
        qint64 key = 0;
    };
    std::shared_ptr<const Data> m_data;
};
