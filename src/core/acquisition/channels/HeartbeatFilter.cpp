#include "core/acquisition/channels/HeartbeatFilter.h"

#include <algorithm>

qsizetype HeartbeatFilter::ScanStart(const QByteArray& buffer) const
{
    return std::max<qsizetype>(0, buffer.size() - std::max<qsizetype>(0, m_text.size() - 1));
}

void HeartbeatFilter::RemoveAll(QByteArray& buffer, qsizetype from) const
{
    if (m_text.isEmpty())
        return;
    from = std::clamp<qsizetype>(from, 0, buffer.size());
    for (;;) {
        const qsizetype at = buffer.indexOf(m_text, from);
        if (at < 0)
            return;
        buffer.remove(at, m_text.size());
        // The bytes on both sides of the removed text now touch; look at them again.
        from = std::max<qsizetype>(0, at - (m_text.size() - 1));
    }
}

bool HeartbeatFilter::EndsInPartial(const QByteArray& buffer, qsizetype replyLength) const
{
    if (m_text.size() < 2 || buffer.size() <= replyLength)
        return false;
    const qsizetype longest = std::min<qsizetype>(m_text.size() - 1, buffer.size());
    for (qsizetype k = longest; k >= 1; --k) {
        if (buffer.endsWith(QByteArrayView(m_text).first(k)))
            return true;
    }
    return false;
}
