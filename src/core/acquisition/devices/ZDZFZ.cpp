#include "core/acquisition/devices/ZDZFZ.h"

namespace {
constexpr int kCodes[] = {155, 171, 164, 161, 163, 160, 162, 159, 100, 100, 100, 100, 100, 100, 100, 100};
constexpr qsizetype kActuatorStates = 36;
constexpr qsizetype kSwitchBits = 40;
} // namespace

DeviceTypeBase::Layout CZDZFZ::MakeLayout()
{
    Layout l = FamilyB();
    l.fixedCodes = kCodes;
    return l;
}

CZDZFZ::CZDZFZ(StationLookup* lookup)
    : DeviceTypeBase(lookup, MakeLayout())
{
}

void CZDZFZ::DecodeRealtimeExtras(const unsigned char* reply, qsizetype size, COneData& sample) const
{
    // Bytes 36 … 38 hold the actuator states, byte 40 the three switches;
    // a reply too short for them has neither.
    const bool carried = size - 2 > kSwitchBits;
    for (int i = 0; i < 3; ++i) {
        sample.extra[i] = carried ? reply[kActuatorStates + i] : 0;
        sample.flags[i] = carried ? (reply[kSwitchBits] >> i) & 1 : 0;
    }
}

void CZDZFZ::DecodeRecordTime(const unsigned char* record, COneData& sample) const
{
    // S carries the eight status bits. A month byte T above 12 packs the year
    // in its high nibble; otherwise the year comes from S itself.
    const int s = record[0];
    const int t = record[1];
    for (int i = 0; i < 8; ++i)
        sample.status[i] = static_cast<quint8>((s >> (7 - i)) & 1);
    if (t <= 12) {
        sample.year = 2000 + s;
        sample.month = t;
    } else {
        sample.year = 2000 + (t >> 4);
        sample.month = t & 0x0F;
    }
    sample.day = record[2];
    sample.hour = record[3];
    sample.minute = record[4];
    sample.second = 0;
}
