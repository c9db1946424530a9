#pragma once


#include <QList>
#include <QString>
#include <QStringList>

class CStationRecord;
class StationLookup;

// One station as the data dialogs see it: its number and name, and one entry per
// channel that carries a known element, in channel order. The seven lists always
// have the same length; entry k of each describes the same channel, whose data
// column ("e1" … "e16") names it, never its position. A snapshot: later changes
// of the station or the catalogue do not reach it.
class CStationEqu
{
public:
    CStationEqu() = default;
    CStationEqu(const CStationEqu&) = default;
    CStationEqu& operator=(const CStationEqu&) = default;
    virtual ~CStationEqu() = default;

    int FacIndex = -1;
    QString FacName;
    QStringList EleNames;
    QStringList EleUnits;
    QStringList EleColumns;
    QList<int> EleCodes;     // always base codes (101 … 499)
    QList<double> EleMax;
    QList<double> EleMin;
    QList<int> EleDots;

    int ChannelCount() const { return int(EleColumns.size()); }
};

// Which channels the descriptors list.
enum class StationEquChannels {
    All,       // every channel with a known element; every station gets a descriptor
    Special    // only rain (104) and pan evaporation (110); stations without one get none
};

// One descriptor per station, in list order, numbered by position (1 …). A base
// code 101 … 499 found in the catalogue lists that element; a code from 501 found
// among the station's own elements lists the user's name with the parent's unit,
// code, range and decimals; anything else lists nothing.
QList<CStationEqu> BuildStationEquList(const QList<CStationRecord>& stations, const StationLookup& lookup,
                                       StationEquChannels which = StationEquChannels::All);
