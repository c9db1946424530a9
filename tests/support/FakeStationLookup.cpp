/*
 * Serves station scaling from a map keyed by station index and element entries from lists filled
 * by the test. Channel look-ups find the first channel carrying a code and read the station's
 * arrays at that index. A station or code not found gives defaults: ratio 1, offset 0, no
 * decimals, and a base code of the code itself when in 101 to 499, otherwise 100.
 */
#include "FakeStationLookup.h"

#include "core/registry/StationRecord.h"

#include <algorithm>

StationScaling FakeStationLookup::Scaling(std::initializer_list<int> codes)
{
    StationScaling s;
    // Channels without a given code carry 100; codes past the sixteenth are dropped.
    std::fill(std::begin(s.codes), std::end(s.codes), 100);
    std::copy_n(codes.begin(), std::min<std::size_t>(codes.size(), 16), s.codes);
    for (int i = 0; i < 16; ++i) {
        // E.g. Scaling({101, 600}) gives codes 101, 600, then 100s, and base codes 101, 100, then
        // 100s.
        s.baseCodes[i] = (s.codes[i] >= 101 && s.codes[i] <= 499) ? s.codes[i] : 100;
        s.dots[i] = 0;
        s.ratio[i] = 1.0;
        s.offset[i] = 0.0;
    }
    return s;
}

StationScaling& FakeStationLookup::AddStation(int FacIndex, const StationScaling& scaling)
{
    // Assignment replaces an existing station; the returned reference points into the map node and
    // stays valid until RemoveStation.
    return m_stations[FacIndex] = scaling;
}

void FakeStationLookup::RemoveStation(int FacIndex)
{
    m_stations.erase(FacIndex);
}

void FakeStationLookup::AddBaseElement(const CEleProInfo& element)
{
    m_base.append(element);
}

void FakeStationLookup::AddUserElement(const CUserDefEle& element)
{
    m_user.append(element);
}

bool FakeStationLookup::GetDeviceByIndex(int FacIndex, CStationRecord& out) const
{
    const auto it = m_stations.find(FacIndex);
    if (it == m_stations.end())
        return false;
    out.FacIndex = FacIndex;
    // Only the station index and channel elements of the record are filled.
    out.SetChannelElements(it->second.codes);
    return true;
}

bool FakeStationLookup::FindBaseElement(int code, CEleProInfo& out) const
{
    for (const CEleProInfo& element : m_base) {
        // The first matching entry wins; later duplicates are never returned.
        if (element.code == code) {
            out = element;
            return true;
        }
    }
    return false;
}

bool FakeStationLookup::FindUserElement(int code, int FacIndex, CUserDefEle& out) const
{
    for (const CUserDefEle& element : m_user) {
        // A user element must match both the code and the station.
        if (element.UserEle == code && element.FacIndex == FacIndex) {
            out = element;
            return true;
        }
    }
    return false;
}

int FakeStationLookup::ChannelOf(int code, int FacIndex) const
{
    const auto it = m_stations.find(FacIndex);
    if (it == m_stations.end())
        return -1;
    const int* codes = it->second.codes;
    const auto* found = std::find(codes, codes + 16, code);
    // A code on several channels gives the first; e.g. on channels 3 and 7 the result is 3.
    return found == codes + 16 ? -1 : static_cast<int>(found - codes);
}

void FakeStationLookup::GetElementScale(int code, int FacIndex, double& ratio, double& offset) const
{
    // Defaults are written first, so an unknown station or code leaves ratio 1 and offset 0.
    ratio = 1.0;
    offset = 0.0;
    const int ch = ChannelOf(code, FacIndex);
    if (ch < 0)
        return;
    const StationScaling& s = m_stations.at(FacIndex);
    ratio = s.ratio[ch];
    offset = s.offset[ch];
}

void FakeStationLookup::MapChannelCodesToBase(const int codes[16], int out[16], int FacIndex) const
{
    for (int i = 0; i < 16; ++i) {
        const int ch = ChannelOf(codes[i], FacIndex);
        // The base code comes from the first channel carrying codes[i], which need not be channel
        // i.
        if (ch >= 0)
            out[i] = m_stations.at(FacIndex).baseCodes[ch];
        else
            out[i] = (codes[i] >= 101 && codes[i] <= 499) ? codes[i] : 100;
    }
}

void FakeStationLookup::GetChannelDecimals(const int codes[16], int out[16], int FacIndex) const
{
    for (int i = 0; i < 16; ++i) {
        const int ch = ChannelOf(codes[i], FacIndex);
        out[i] = ch >= 0 ? m_stations.at(FacIndex).dots[ch] : 0;
    }
}

void FakeStationLookup::SetStationStatusText(const QString& text, int FacIndex)
{
    // Recorded before the callback, so the callback already finds its text in statusTexts.
    statusTexts.append({FacIndex, text});
    if (onStatusText)
        onStatusText(text, FacIndex);
}

const StationScaling* FakeStationLookup::GetStationScaling(int FacIndex) const
{
    const auto it = m_stations.find(FacIndex);
    // Points into the map node; it stays valid until RemoveStation for that index.
    return it == m_stations.end() ? nullptr : &it->second;
}
