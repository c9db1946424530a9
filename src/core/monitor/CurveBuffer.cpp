#include "core/monitor/CurveBuffer.h"

#include "core/common/CommonHelpers.h"
#include "core/common/ResStrings.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/MonitorIds.h"

#include <algorithm>

CurveBuffer::CurveBuffer()
{
    for (auto& channel : m_value)
        channel.fill(kMissingValue);
    m_time.fill(LoadResString(MonitorIds::kStrUpdateTime));
}

void CurveBuffer::Append(const double values[kChannels], const QString& timeText)
{
    ++count;
    if (m_start == kRoom - kPoints) {
        for (auto& channel : m_value)
            std::copy(channel.begin() + m_start, channel.end(), channel.begin());
        std::move(m_time.begin() + m_start, m_time.end(), m_time.begin());
        m_start = 0;
    }
    const size_t at = size_t(m_start + kPoints);
    for (int c = 0; c < kChannels; ++c)
        m_value[size_t(c)][at] = values[c];
    m_time[at] = timeText;
    ++m_start;
    // The points before the first record stay without a value, and from the
    // first record on without a label: a time there would stand under empty
    // chart, the same time repeated along the axis.
    if (count == 1)
        std::fill(m_time.begin() + m_start, m_time.begin() + m_start + kPoints - 1, QString());
}

void CurveBuffer::Newest(double values[kChannels]) const
{
    for (int c = 0; c < kChannels; ++c)
        values[c] = Value(c, kPoints - 1);
}
