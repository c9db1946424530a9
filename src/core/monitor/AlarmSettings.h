#pragma once

#include "core/registry/AlarmConfig.h"

#include <QList>
#include <QString>

#include <array>

class CStationRecord;
class StationLookup;

// What the alarm settings window edits: the channels of one station with their
// elements, which of them are watched, and the rules for saving one channel's
// setting into the station's packed alarm text. The settings stay bound to the
// station they were loaded for; saving never touches another station.
class AlarmSettings
{
public:
    struct Slot
    {
        QString name;
        QString unit;
        int channel = -1;   // 1 … 16; -1 while the channel has no element
        bool configured = false;
    };

    // The texts of the window's fields for one channel.
    struct Edit
    {
        QString upper;
        QString lower;
        QString duration;
        QString wavFile;
        bool enabled = false;
        bool sound = false;
    };

    enum class SaveResult { NoSelection, BadLimits, EmptyPath, BadPath, Saved };

    explicit AlarmSettings(const StationLookup& lookup);

    // Reads the station's channels and alarm settings; the settings are bound to it.
    void Load(const CStationRecord& station);
    int FacIndex() const { return m_FacIndex; }
    const std::array<Slot, 16>& Slots() const { return m_slots; }

    // Watched channels, in channel order (the list).
    QList<int> ListedChannels() const;
    // Channels with an element that are not watched (the menu).
    QList<int> MenuChannels() const;
    // Marks a channel of the menu watched; nothing is saved until Save.
    bool Add(int channel);

    // The shown texts of a channel's setting in the station record.
    static Edit Shown(const CStationRecord& station, int channel);

    // Puts the edit into channel's setting of `station` (the bound station's
    // record), the sound path becoming the station's one path. On any result but
    // Saved the record is left as it was.
    SaveResult Save(int channel, const Edit& edit, CStationRecord& station);
    // Unwatches the channel in the slots and in `station` (its other values stay).
    bool Delete(int channel, CStationRecord& station);

private:
    const StationLookup& m_lookup;
    int m_FacIndex = 0;
    std::array<Slot, 16> m_slots;
};
