/*
 * Turns one station's 16 channels into slots, each with its element's name and unit from the
 * lookup, plus a watched flag, and moves one channel's alarm setting between the window's texts
 * and the station record. Load binds the slots to the station's FacIndex. Save and Delete refuse a
 * record with a different FacIndex. Both read all 16 configs, change one channel and write them
 * all back, so the other channels keep their values. Add changes only the in-memory flag.
 */
#include "core/monitor/AlarmSettings.h"

#include "core/common/NumberText.h"
#include "core/registry/StationLookup.h"
#include "core/registry/StationRecord.h"

using namespace Qt::StringLiterals;

AlarmSettings::AlarmSettings(const StationLookup& lookup)
    : m_lookup(lookup)
{
}

void AlarmSettings::Load(const CStationRecord& station)
{
    m_FacIndex = station.FacIndex;
    // Resetting drops the previous station's slots, so every channel starts with channel -1.
    m_slots = {};
    CAlarmConfig configs[16];
    station.GetAlarmConfigs(configs);
    int codes[16];
    station.GetChannelElements(codes);
    for (int k = 1; k <= 16; ++k) {
        const int c = codes[k - 1];
        Slot& slot = m_slots[size_t(k - 1)];
        // Codes below 101, code 500 and failed lookups leave channel -1, so that channel shows in
        // neither the list nor the menu.
        if (c >= 101 && c <= 499) {
            CEleProInfo e;
            if (!m_lookup.FindBaseElement(c, e))
                continue;
            slot = {e.name, e.unit, k, configs[k - 1].configured};
        } else if (c >= 501) {
            CUserDefEle e;
            if (!m_lookup.FindUserElement(c, station.FacIndex, e))
                continue;
            slot = {e.UserDefName, e.unit, k, configs[k - 1].configured};
        }
    }
}

QList<int> AlarmSettings::ListedChannels() const
{
    QList<int> out;
    for (const Slot& s : m_slots) {
        if (s.channel > 0 && s.configured)
            out.append(s.channel);
    }
    return out;
}

QList<int> AlarmSettings::MenuChannels() const
{
    QList<int> out;
    for (const Slot& s : m_slots) {
        if (s.channel > 0 && !s.configured)
            out.append(s.channel);
    }
    return out;
}

bool AlarmSettings::Add(int channel)
{
    if (channel < 1 || channel > 16)
        return false;
    Slot& s = m_slots[size_t(channel - 1)];
    // A channel with no element, or one already watched, cannot be added.
    if (s.channel < 0 || s.configured)
        return false;
    s.configured = true;
    return true;
}

AlarmSettings::Edit AlarmSettings::Shown(const CStationRecord& station, int channel)
{
    Edit e;
    // An out-of-range channel gives empty texts and false flags.
    if (channel < 1 || channel > 16)
        return e;
    CAlarmConfig configs[16];
    station.GetAlarmConfigs(configs);
    const CAlarmConfig& c = configs[channel - 1];
    e.upper = FormatExact(c.upper);
    e.lower = FormatExact(c.lower);
    e.duration = FormatInt(c.duration);
    e.wavFile = c.wavFile;
    e.enabled = c.enabled;
    e.sound = c.sound;
    return e;
}

AlarmSettings::SaveResult AlarmSettings::Save(int channel, const Edit& edit, CStationRecord& station)
{
    // A record other than the bound station's is treated as no selection.
    if (channel < 1 || channel > 16 || station.FacIndex != m_FacIndex)
        return SaveResult::NoSelection;
    CAlarmConfig setting;
    setting.upper = LeadingNumber(edit.upper);
    setting.lower = LeadingNumber(edit.lower);
    // Equal or reversed limits are refused, for example a lower of 5 with an upper of 5. This
    // check comes before the path checks, so bad limits are reported first when both are wrong.
    if (!(setting.lower < setting.upper))
        return SaveResult::BadLimits;
    setting.configured = true;
    setting.enabled = edit.enabled;
    setting.sound = edit.sound;
    setting.duration = LeadingInt(edit.duration);
    if (edit.wavFile.isEmpty())
        return SaveResult::EmptyPath;
    // The path closes the packed text with ';': one inside would cut it short.
    if (edit.wavFile.contains(u';'))
        return SaveResult::BadPath;
    CAlarmConfig configs[16];
    station.GetAlarmConfigs(configs);
    configs[channel - 1] = setting;
    // Every channel gets the new path, including unwatched ones, because the station has only one
    // sound path.
    for (CAlarmConfig& c : configs)
        c.wavFile = edit.wavFile;
    station.SetAlarmConfigs(configs);
    // The slot is marked only after the record has been written.
    m_slots[size_t(channel - 1)].configured = true;
    return SaveResult::Saved;
}

bool AlarmSettings::Delete(int channel, CStationRecord& station)
{
    if (channel < 1 || channel > 16 || station.FacIndex != m_FacIndex)
        return false;
    // The limits stay in the record, so Shown still returns them if the channel is added again.
    m_slots[size_t(channel - 1)].configured = false;
    CAlarmConfig configs[16];
    station.GetAlarmConfigs(configs);
    configs[channel - 1].configured = false;
    station.SetAlarmConfigs(configs);
    return true;
}
