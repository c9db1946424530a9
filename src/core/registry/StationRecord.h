#pragma once

#include "core/registry/AlarmConfig.h"

#include <QString>

#include <array>

// One station: one row of table equ. A plain value; copies copy everything.
// Several settings are packed into text members (ResCmd, CommSet, WeleT,
// ResWarn); the accessors below read and rewrite them byte-exactly, with
// numbers always in the C locale.
class CStationRecord
{
public:
    CStationRecord();

    std::array<double, 16> rangeMin;   // display range of each channel, from its element (memory only)
    std::array<double, 16> rangeMax;
    int FacIndex = 0;                  // 1-based position in the station list
    QString FacName;                   // default: string 440
    int FacAddress = 1;
    int FacType = 2;                   // device type 1 … 9
    int FacComm = 1;                   // 1 serial, 2 TCP client, 3 TCP server
    int CommPort = 1;
    QString CommSet;                   // "9600,0,8,0": baud, parity index, data bits, stop index
    QString NetRIP;                    // "127.0.0.1"
    int NetRPort = 5000;
    int NetLPort = 5000;
    int TimeOut = 10;                  // reply time-out in seconds
    int ReLoad = 3;
    int Expand = 1;
    int IntValC = 600;
    int IntValH = 1800;
    QString Wele;                      // group name; default: string 386
    QString WeleT;                     // map position "lat,lon"
    QString Remark;                    // default: string 441
    QString ResCmd;                    // channel elements, download schedule, calibrations
    int ord = 0;                       // group id
    QString ResWarn;                   // 16 alarm entries and the alarm sound

    static QString DefaultResCmd();
    static QString DefaultResWarn();
    // Map position of a new station and the fallback of GetLocation.
    static QString DefaultLocationText();

    void GetChannelElements(int codes[], int count = 16) const;
    void SetChannelElements(const int codes[16]);

    int GetCurWholePoint() const;
    void SetCurWholePoint(int v);
    int GetCurTimedDownload() const;
    void SetCurTimedDownload(int v);
    int GetCurDownloadCycle() const;
    void SetCurDownloadCycle(int v);
    int GetHisWholePoint() const;
    void SetHisWholePoint(int v);
    int GetHisTimedDownload() const;
    void SetHisTimedDownload(int v);
    int GetHisDownloadCycle() const;
    void SetHisDownloadCycle(int v);

    void GetCalibrations(double offsets[], int count = 16) const;
    void SetCalibrations(const double offsets[16]);

    int GetBaudRate() const;
    void SetBaudRate(int v);
    int GetParity() const;
    void SetParity(int v);
    int GetDataBits() const;
    void SetDataBits(int v);
    int GetStopBits() const;
    void SetStopBits(int v);

    void GetLocation(double& latitude, double& longitude) const;

    void GetAlarmConfigs(CAlarmConfig out[16]) const;
    void SetAlarmConfigs(const CAlarmConfig in[16]);
};
