#pragma once

#include "core/common/CommonHelpers.h"

#include <QtGlobal>

#include <array>

// One decoded sample of one station.
struct COneData
{
    COneData() : COneData(std::array<int, 16>{}) {}
    // A sample without values yet, with each channel's decimals.
    explicit COneData(const std::array<int, 16>& decimals) : dots(decimals)
    {
        value.fill(kMissingValue);
        raw.fill(kMissingWord);
    }

    std::array<double, 16> value;     // scaled value per channel, kMissingValue = none
    std::array<int, 16> raw;          // received word per channel, kMissingWord = none
    std::array<int, 16> dots;         // decimals per channel
    std::array<int, 16> extra{};
    std::array<int, 16> flags{};
    std::array<quint8, 8> status{};   // status bits of an evaporation-station history record, MSB first
    quint8 valid = 0;
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool IsValidTime() const;
};
