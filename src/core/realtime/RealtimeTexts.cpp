#include "core/realtime/RealtimeTexts.h"

#include "core/realtime/RealtimeIds.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace RealtimeTexts {

QString DegreesMinutesSeconds(int channel, double value)
{
    QChar hemisphere;
    if (channel == 8)
        hemisphere = value > 0 ? u'E' : u'W';
    else
        hemisphere = value > 0 ? u'N' : u'S';
    // Whole hundredths of a second, so that 59.995 s carries into the minute.
    const long long hundredths = std::llround(std::fabs(value) * 360000.0);
    const long long degrees = hundredths / 360000;
    const long long minutes = hundredths / 6000 % 60;
    const long long rest = hundredths % 6000;
    return u"%1%2°%3'%4.%5\""_s.arg(hemisphere)
        .arg(degrees)
        .arg(minutes)
        .arg(rest / 100)
        .arg(rest % 100, 2, 10, QChar(u'0'));
}

unsigned PresenceTextId(double value)
{
    return std::fabs(value - 1.0) < 1e-6 ? RealtimeIds::kStrHave : RealtimeIds::kStrNothing;
}

std::optional<ActuatorLook> ActuatorState(int state)
{
    static constexpr int kLamps[] = {RealtimeIds::kLampGreen, RealtimeIds::kLampGreen, RealtimeIds::kLampGrey,
                                     RealtimeIds::kLampRed, RealtimeIds::kLampRed};
    if (state < 0 || state > 4)
        return std::nullopt;
    return ActuatorLook{kLamps[state], RealtimeIds::kStrStateFree + static_cast<unsigned>(state)};
}

int RelayLamp(int flag)
{
    return flag != 0 ? RealtimeIds::kLampGreen : RealtimeIds::kLampGrey;
}

} // namespace RealtimeTexts
