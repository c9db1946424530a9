/*
 * Maps channel values and states to the text ids and lamp ids that the real-time panels show. It
 * keeps no state.
 */
#include "core/realtime/RealtimeTexts.h"

#include "core/common/NumberText.h"
#include "core/realtime/RealtimeIds.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace RealtimeTexts {

QString DegreesMinutesSeconds(int channel, double value)
{
    // Channel 9 is taken as longitude, and any other channel as latitude.
    return PositionText(value, channel == 9);
}

unsigned PresenceTextId(double value)
{
    // 1 within 1e-6 counts as present, so 0.9999999 reads as have.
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
