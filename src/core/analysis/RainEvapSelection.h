#pragma once

#include "core/registry/StationEqu.h"

#include <QList>
#include <QString>

// What the special-element selector holds: the stations that carry a rain (104)
// or pan-evaporation (110) channel, the station picked and the channel picked,
// and which sheet that channel opens.
class SpecialSelection
{
public:
    enum class Sheet { None, Rainfall, Evaporation };

    static constexpr int kRainCode = 104;
    static constexpr int kEvaporationCode = 110;
    static constexpr int kNoElement = 100;

    // Owned from here on; the first station (and its first channel) is picked.
    void SetStations(QList<CStationEqu> stations);
    const QList<CStationEqu>& Stations() const { return m_stations; }

    // Picks a station and its first channel; false (nothing changes) when out of range.
    bool SelectStation(int index);
    // Picks the station's channel at that position; false when out of range.
    bool SelectElement(int index);

    const CStationEqu& Current() const { return m_current; }
    int StationIndex() const { return m_stationIndex; }
    int ElementIndex() const { return m_elementIndex; }

    const QString& Name() const { return m_name; }
    const QString& Unit() const { return m_unit; }
    const QString& Column() const { return m_column; }
    int Code() const { return m_code; }
    int Decimals() const { return m_decimals; }
    // The channel number of the picked column ("e7" → 7); 0 when none.
    int Channel() const;
    Sheet SheetToOpen() const;

private:
    void ClearElement();

    QList<CStationEqu> m_stations;
    CStationEqu m_current;
    int m_stationIndex = -1;
    int m_elementIndex = -1;
    QString m_name;
    QString m_unit;
    QString m_column;
    int m_code = kNoElement;
    int m_decimals = 0;
};
