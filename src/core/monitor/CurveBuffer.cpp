#include "core/monitor/CurveBuffer.h"

#include "core/common/ResStrings.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/MonitorIds.h"

#include <algorithm>

CurveBuffer::CurveBuffer()
{
    for (auto& channel : value)
        channel.fill(IntakeText::kMissing);
    time.fill(LoadResString(MonitorIds::kStrUpdateTime));
}

void CurveBuffer::Append(const double values[kChannels], const QString& timeText)
{
    ++count;
    for (int c = 0; c < kChannels; ++c) {
        std::copy(value[c].begin() + 1, value[c].end(), value[c].begin());
        value[c][kPoints - 1] = values[c];
    }
    std::move(time.begin() + 1, time.end(), time.begin());
    time[kPoints - 1] = timeText;
    if (count >= 0 && count < kPoints) {
        const int empty = kPoints - count;   // points 0 … empty - 1
        for (int c = 0; c < kChannels; ++c)
            std::fill(value[c].begin(), value[c].begin() + empty, IntakeText::kMissing);
        std::fill(time.begin(), time.begin() + empty, time[empty]);
    }
}
