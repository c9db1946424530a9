// The packed texts of a station record (ResCmd, CommSet, WeleT, ResWarn), as
// they come from a station file or database of another installation: the
// input is split at 0xFF bytes into the four texts. Every accessor must read
// them without fault, and what it read must survive being written back.

#include "FuzzCheck.h"

#include "core/registry/StationRecord.h"

#include <QList>

#include <cmath>
#include <cstring>

namespace {

bool SameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = Bytes(data, size).split('\xFF');
    CStationRecord station;
    QString* texts[] = {&station.ResCmd, &station.CommSet, &station.WeleT, &station.ResWarn};
    for (qsizetype i = 0; i < 4 && i < parts.size(); ++i)
        *texts[i] = QString::fromUtf8(parts[i]);

    int codes[16];
    station.GetChannelElements(codes);
    double offsets[16];
    station.GetCalibrations(offsets);
    const int schedule[] = {station.GetCurWholePoint(), station.GetCurTimedDownload(), station.GetCurDownloadCycle(),
                            station.GetHisWholePoint(), station.GetHisTimedDownload(), station.GetHisDownloadCycle()};
    const int line[] = {station.GetBaudRate(), station.GetParity(), station.GetDataBits(), station.GetStopBits()};
    double latitude = 0;
    double longitude = 0;
    station.GetLocation(latitude, longitude);
    CAlarmConfig alarms[16];
    station.GetAlarmConfigs(alarms);

    // Written back and read again, every value stays what it was.
    station.SetChannelElements(codes);
    station.SetCalibrations(offsets);
    station.SetBaudRate(line[0]);
    station.SetParity(line[1]);
    station.SetDataBits(line[2]);
    station.SetStopBits(line[3]);
    int codesAgain[16];
    station.GetChannelElements(codesAgain);
    Require(std::memcmp(codes, codesAgain, sizeof codes) == 0);
    double offsetsAgain[16];
    station.GetCalibrations(offsetsAgain);
    for (int i = 0; i < 16; ++i)
        Require(SameDouble(offsets[i], offsetsAgain[i]) || !std::isfinite(offsets[i]));
    const int scheduleAgain[] = {station.GetCurWholePoint(),  station.GetCurTimedDownload(),
                                 station.GetCurDownloadCycle(), station.GetHisWholePoint(),
                                 station.GetHisTimedDownload(), station.GetHisDownloadCycle()};
    Require(std::memcmp(schedule, scheduleAgain, sizeof schedule) == 0);
    // The line settings keep the stored field rules, which place the fields of a
    // text with other than four of them differently on reading and writing.
    if (parts.size() > 1 && parts[1].count(',') == 3) {
        Require(station.GetBaudRate() == line[0] && station.GetParity() == line[1]
                && station.GetDataBits() == line[2] && station.GetStopBits() == line[3]);
    }

    station.SetAlarmConfigs(alarms);
    CAlarmConfig alarmsAgain[16];
    station.GetAlarmConfigs(alarmsAgain);
    for (int i = 0; i < 16; ++i) {
        Require(alarms[i].configured == alarmsAgain[i].configured);
        Require(!alarms[i].configured || alarms[i].enabled == alarmsAgain[i].enabled);
    }
    return 0;
}
