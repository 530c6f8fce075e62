#include "hl7/MllpFramer.h"

namespace {
constexpr char kStart = 0x0B;
constexpr char kEnd1 = 0x1C;
constexpr char kEnd2 = 0x0D;
} // namespace

MllpFramer::MllpFramer(int maxFrameBytes) : m_max(maxFrameBytes) {}

void MllpFramer::append(const QByteArray &bytes)
{
    if (m_overflow)
        return;
    m_buffer.append(bytes);
}

bool MllpFramer::takeFrame(QByteArray &text)
{
    if (m_overflow)
        return false;
    const int start = m_buffer.indexOf(kStart);
    if (start < 0) {
        // Nothing but bytes outside a frame: they are never used.
        m_buffer.clear();
        m_scanFrom = 0;
        return false;
    }
    if (start > 0) {
        m_buffer.remove(0, start);
        m_scanFrom = 0;
    }
    // The end pair is searched from where the last search stopped, one byte
    // back in case a 0x1C was the last byte seen.
    int from = qMax(1, m_scanFrom - 1);
    for (;;) {
        const int end = m_buffer.indexOf(kEnd1, from);
        if (end < 0 || end + 1 >= m_buffer.size()) {
            m_scanFrom = end < 0 ? m_buffer.size() : end;
            checkOverflow();
            return false;
        }
        if (m_buffer.at(end + 1) != kEnd2) {
            from = end + 1;
            continue;
        }
        if (end - 1 > m_max) {
            m_overflow = true;
            m_buffer.clear();
            return false;
        }
        text = m_buffer.mid(1, end - 1);
        m_buffer.remove(0, end + 2);
        m_scanFrom = 0;
        return true;
    }
}

void MllpFramer::checkOverflow()
{
    // The start byte and the text so far; the end pair may still follow.
    if (m_buffer.size() - 1 > m_max + 1) {
        m_overflow = true;
        m_buffer.clear();
    }
}
