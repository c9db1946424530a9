#pragma once

#include "core/shell/DevTreeControl.h"

#include <QString>

#include <array>

// One station node of the tree: its group, number and the items of its group,
// itself and its seven status lines with their labels.
class CDevStruct
{
public:
    // Pairs 0 (group item) and 1 (station item) carry no label; 2 … 8 are the lines.
    static constexpr int kGroup = 0;
    static constexpr int kStation = 1;
    static constexpr int kDeviceType = 2;
    static constexpr int kCommMode = 3;
    static constexpr int kCommState = 4;
    static constexpr int kRealtimeAuto = 5;
    static constexpr int kRealtimeCycle = 6;
    static constexpr int kHistoryAuto = 7;
    static constexpr int kHistoryCycle = 8;
    static constexpr int kPairs = 9;

    struct Pair
    {
        QString Label;
        DevTreeControl::Item hItem = 0;
    };

    // Loads the line labels (strings 136 … 142) in the interface language.
    CDevStruct();
    virtual ~CDevStruct() = default;
    CDevStruct(const CDevStruct&) = default;
    CDevStruct& operator=(const CDevStruct&) = default;

    int Group = -1;
    int FacIndex = -1;
    DevTreeControl::Item hDevItem = 0;
    std::array<Pair, kPairs> items;
};
