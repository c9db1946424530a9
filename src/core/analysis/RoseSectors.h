#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

class CStationEqu;
class DbConnection;

namespace Rose {

inline constexpr int kSectors = 16;
inline constexpr int kCalm = 16;
inline constexpr int kRows = 17;   // 16 sectors and calm

// The row of a reading: 16 (calm) below 0.2 m/s whatever the direction, else the
// direction's compass point 0 (N) … 15 (NNW) as the lists name it (CompassSector:
// 11.255 is NNE in both).
int RoseSector(double speed, double direction);

// Counts and speed sums per row.
struct Tally
{
    std::array<std::int64_t, kRows> counts{};
    std::array<double, kRows> speedSums{};

    void Add(double speed, double direction);
    std::int64_t Total() const;
    double SpeedSum() const;
    // Percent of all readings per row (zeros when there is none).
    std::array<double, kRows> Frequencies() const;
    // Mean speed per row (0 for a row without readings).
    std::array<double, kRows> MeanSpeeds() const;
};

// The wind channels of a station, by base code: 108 speed, 109 direction (a
// user element derived from either counts as it). Channels are taken in order
// until both are seen. Speed -1 / direction 0 when missing.
struct WindChannels
{
    int speed = -1;
    int direction = 0;
    bool Found() const { return speed > 0 && direction > 0; }
};
WindChannels FindWindChannels(const CStationEqu& station);

// Tallies the station's readings of dCurrent or dHistory in (from, to] (wall-clock
// seconds: a reading closes the interval it measures, so the one stamped at the
// start belongs to the time before) with both values valid, in one forward read.
// False with error on a database failure; cancel is looked at between portions.
bool ReadTally(DbConnection& conn, int idfac, const QString& table, WindChannels channels, std::int64_t from,
               std::int64_t to, Tally& tally, QString* error, const std::atomic<bool>* cancel = nullptr);

} // namespace Rose
