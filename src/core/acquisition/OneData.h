#pragma once

#include <QtGlobal>

#include <array>

// One decoded sample of one station.
struct alignas(64) COneData
{
    COneData() { Reset(); }
    // A sample whose fields hold nothing defined yet, for a decoder that
    // writes every one of them itself, each once (a history reply makes one
    // sample per record, and writing each field twice cost more than the
    // decode). Whoever uses it writes the fields Reset() writes.
    struct Unset
    {
    };
    explicit COneData(Unset) {}

    // Back to a fresh sample, written in place: a decoder that reuses one
    // sample would otherwise build a whole new one and copy it over.
    void Reset()
    {
        ClearChannels();
        dots = {};
        ClearExtras();
        valid = 0;
        ClearTime();
    }

    // Every channel without a value, as in a fresh sample.
    void ClearChannels()
    {
        // Written as plain stores: fill() on these arrays made a library
        // call for eight bytes, and a history reply makes one sample per record.
        for (int i = 0; i < 16; ++i)
            value[i] = 32767.0;
        for (int i = 0; i < 16; ++i)
            raw[i] = 0x7FFF;
    }

    // The time of a fresh sample.
    void ClearTime()
    {
        year = 2000;
        month = 1;
        day = 1;
        hour = 0;
        minute = 0;
        second = 0;
    }

    // No extras, flags or status bits, as in a fresh sample.
    void ClearExtras()
    {
        extra = {};
        flags = {};
        status = {};
    }

    // The arrays lead and the sample starts a cache line, so a decode fills
    // each 16-byte piece with one store that never straddles two lines.
    std::array<double, 16> value;     // scaled value per channel, 32767 = none
    std::array<int, 16> raw;          // received word per channel, 0x7FFF = none
    std::array<int, 16> dots;         // decimals per channel
    std::array<int, 16> extra;
    std::array<int, 16> flags;
    std::array<quint8, 8> status;     // status bits of an evaporation-station history record, MSB first
    quint8 valid;
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;

    bool IsValidTime() const;
};
