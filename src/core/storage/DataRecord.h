#pragma once

#include <QDateTime>

#include <array>

// One row of dCurrent or dHistory: the station number, the record's wall-clock time
// (only its date and clock fields are stored) and the 16 channel values, 32767 for a
// channel without value.
struct DataRecord
{
    int idfac = 0;
    QDateTime time;
    std::array<double, 16> values{};
};

// One row of dHzdzfz: the eight status flags of an evaporation-station record.
struct StatusRecord
{
    int idfac = 0;
    QDateTime time;
    std::array<int, 8> status{};
};
