#pragma once

#include <QString>

#include <optional>

// What the real-time panels show besides plain numbers.
namespace RealtimeTexts {

// A portable station's position channel as degrees, minutes and seconds with
// its hemisphere first: channel 8 (latitude) N or S, channel 9 (longitude) E
// or W; e.g. S30°30'0.00" (PositionText, as the history list shows it).
QString DegreesMinutesSeconds(int channel, double value);

// An element 117 read-out: "have" for 1, "nothing" for anything else.
unsigned PresenceTextId(double value);

// How the evaporation station's actuator state is shown: lamp picture id and
// text id; nothing for a state outside 0 … 4.
struct ActuatorLook
{
    int lamp;
    unsigned text;
};
std::optional<ActuatorLook> ActuatorState(int state);
// A relay lamp: green when on, grey when off.
int RelayLamp(int flag);

} // namespace RealtimeTexts
