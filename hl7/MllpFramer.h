#pragma once

// Cuts a stream of received bytes into MLLP frames (0x0B text 0x1C 0x0D).
//
// Bytes before a start byte are skipped; a 0x1C not followed by 0x0D is part of
// the text; the bytes after a frame's end stay for the next frame. A frame
// that grows beyond the size limit marks the framer overflowed: the stream
// cannot be trusted any more and the connection is to be dropped.
//
// Thread: one thread at a time.

#include <QByteArray>

class MllpFramer
{
public:
    /// 4 MiB: far above any ADT message, small enough that a runaway sender
    /// cannot exhaust memory.
    static constexpr int kDefaultMaxFrameBytes = 4 * 1024 * 1024;

    explicit MllpFramer(int maxFrameBytes = kDefaultMaxFrameBytes);

    /// Adds received bytes.
    void append(const QByteArray &bytes);
    /// Takes the next complete frame's text into `text`; false when no whole
    /// frame is buffered yet (or after an overflow).
    bool takeFrame(QByteArray &text);
    /// A frame exceeded the limit.
    bool overflowed() const { return m_overflow; }
    /// Buffered bytes not yet returned.
    int pendingBytes() const { return m_buffer.size(); }
    void setMaxFrameBytes(int bytes) { m_max = bytes; }
    int maxFrameBytes() const { return m_max; }

private:
    void checkOverflow();

    QByteArray m_buffer;
    int m_scanFrom = 0; ///< where the search for the end pair goes on
    int m_max;
    bool m_overflow = false;
};
