/*
 * Holds the special-element selector's state as a cascade. Setting the station list picks station
 * 0. Picking a station copies it into m_current and picks its element 0. Picking an element copies
 * that element's name, unit, column, code and decimals into their own fields. ClearElement runs
 * before each new pick, so when a station offers no element, nothing from the earlier station's
 * element is left behind. Channel reads the channel number from the picked column, and SheetToOpen
 * maps the picked code to a sheet.
 */
#include "core/analysis/RainEvapSelection.h"

void SpecialSelection::SetStations(QList<CStationEqu> stations)
{
    m_stations = std::move(stations);
    // The reset comes before SelectStation(0), so an empty list leaves no station and no element
    // picked.
    m_current = CStationEqu();
    m_stationIndex = -1;
    ClearElement();
    SelectStation(0);
}

bool SpecialSelection::SelectStation(int index)
{
    if (index < 0 || index >= m_stations.size())
        return false;
    m_stationIndex = index;
    m_current = m_stations[index];
    ClearElement();
    SelectElement(0);
    return true;
}

bool SpecialSelection::SelectElement(int index)
{
    const CStationEqu& s = m_current;
    // The lists stand in step; a descriptor whose lists disagree offers nothing
    // past the shortest.
    const qsizetype count = std::min({s.EleNames.size(), s.EleUnits.size(), s.EleColumns.size(),
                                      s.EleCodes.size(), s.EleDots.size()});
    if (index < 0 || index >= count)
        return false;
    m_elementIndex = index;
    m_name = s.EleNames[index];
    m_unit = s.EleUnits[index];
    m_column = s.EleColumns[index];
    m_code = s.EleCodes[index];
    m_decimals = s.EleDots[index];
    return true;
}

void SpecialSelection::ClearElement()
{
    m_elementIndex = -1;
    m_name.clear();
    m_unit.clear();
    m_column.clear();
    m_code = kNoElement;
    m_decimals = 0;
}

int SpecialSelection::Channel() const
{
    // For example, "e7" gives 7, while "e0", "e17", "x7" and a bare "e" all give 0.
    if (!m_column.startsWith(u'e'))
        return 0;
    bool ok = false;
    const int n = m_column.mid(1).toInt(&ok);
    return ok && n >= 1 && n <= 16 ? n : 0;
}

SpecialSelection::Sheet SpecialSelection::SheetToOpen() const
{
    // A column without a valid channel, or a station whose FacIndex is below 1, opens no sheet
    // whatever its code.
    if (Channel() == 0 || m_current.FacIndex < 1)
        return Sheet::None;
    switch (m_code) {
    case kRainCode: return Sheet::Rainfall;
    case kEvaporationCode: return Sheet::Evaporation;
    default: return Sheet::None;
    }
}
