#include "canvas/LiveLayerImage.h"

#include "app/Platform.h"

#include <cstring>

namespace {

// Reservations are whole multiples of this (a multiple of every page size),
// so that the memory can go back whole.
constexpr std::size_t kReserveUnit = 64 * 1024;

struct Reservation {
    void *memory;
    std::size_t bytes;
};

void releaseReservation(void *info)
{
    auto *reservation = static_cast<Reservation *>(info);
    Platform::releaseZeroedMemory(reservation->memory, reservation->bytes);
    delete reservation;
}

std::size_t reservationBytes(QSize size)
{
    const std::size_t bytes = std::size_t(size.width()) * 4 * std::size_t(size.height());
    return (bytes + kReserveUnit - 1) / kReserveUnit * kReserveUnit;
}

} // namespace

QImage LiveLayerImage::zeroed(QSize size, QImage::Format format, bool *reserved)
{
    if (reserved)
        *reserved = false;
    if (size.isEmpty())
        return QImage();
    const std::size_t bytes = reservationBytes(size);
    void *memory = Platform::reserveZeroedMemory(bytes);
    if (!memory) {
        // Memory of the allocator, written once.
        QImage image(size, format);
        image.fill(Qt::transparent);
        return image;
    }
    if (reserved)
        *reserved = true;
    // The image frees the reservation when its last copy goes.
    return QImage(static_cast<uchar *>(memory), size.width(), size.height(), size.width() * 4, format,
                  releaseReservation, new Reservation{memory, bytes});
}

void LiveLayerImage::resize(QSize size)
{
    bool reserved = false;
    m_image = zeroed(size, QImage::Format_ARGB32, &reserved);
    // (none for memory of the allocator: never discarded)
    m_memory = reserved ? const_cast<uchar *>(m_image.constBits()) : nullptr;
    m_bytes = reserved ? reservationBytes(size) : 0;
}

bool LiveLayerImage::ownsMemory() const
{
    return m_memory && m_image.constBits() == m_memory && m_image.isDetached();
}

void LiveLayerImage::clear()
{
    if (m_image.isNull())
        return;
    if (ownsMemory() && Platform::discardZeroedMemory(m_memory, m_bytes))
        return;
    if (!ownsMemory()) {
        // A copy shares or took the pixels: a new reservation, without
        // touching what the copy shows.
        resize(m_image.size());
        return;
    }
    m_image.fill(Qt::transparent);
}

void LiveLayerImage::clear(const QRegion &area)
{
    if (m_image.isNull())
        return;
    // Transparent is all zero bytes in this format: the rows are zeroed
    // directly, without a painter.
    const QRect bounds = m_image.rect();
    for (const QRect &rect : area) {
        const QRect part = rect.intersected(bounds);
        if (part.isEmpty())
            continue;
        const std::size_t bytes = std::size_t(part.width()) * 4;
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memset(m_image.scanLine(y) + part.left() * 4, 0, bytes);
    }
}
