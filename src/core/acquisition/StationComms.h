#pragma once

#include "core/acquisition/CommHost.h"
#include "core/acquisition/OneData.h"
#include "core/acquisition/channels/ChannelTimings.h"
#include "core/acquisition/devices/DeviceTypeSet.h"

#include <QList>
#include <QObject>

#include <memory>
#include <vector>

class CCommBkpDlg;
class CCommDlg;
class CLogFile;
class ProgramFolder;
class CStationRecord;
class FrameStatus;
class RecordIntake;
class StationLookup;

// The stations' communication objects (slot FacIndex - 1), the device-type
// drivers they decode with, the serial engine their serial ports share and the
// waits of their TCP channels. It is the host of every object it makes: what
// they decode goes to the record intake and the real-time and history views,
// what they report to the frame status. GUI thread only.
class StationComms : public QObject, public CommHost
{
    Q_OBJECT

public:
    // The serial engine of its own reads the port devices of the folder's
    // config.ini; the objects it makes log to `log`.
    StationComms(StationLookup& lookup, FrameStatus& status, const ProgramFolder& folder, CLogFile& log,
                 QObject* parent = nullptr);
    ~StationComms() override;

    CCommDlg* GetCommDlg(int FacIndex) const;
    std::vector<CCommDlg*>& CommDlgs() { return m_commDlgs; }
    ICDeviceType* SelectDeviceType(int FacType) const { return m_deviceTypes.SelectDeviceType(FacType); }

    // Makes the next station's object from its record (its channel is not opened).
    CCommDlg* Append(const CStationRecord& record);
    // Gives station FacIndex's object the record's identity and, when a
    // communication setting differs, closes, reconfigures and restarts its channel.
    void Update(int FacIndex, const CStationRecord& record);
    // Drops station FacIndex's object; the later ones move down by one.
    void Remove(int FacIndex);
    // Opens and starts every channel.
    void StartAll();
    // Closes every channel and drops every object.
    void CloseAll();

    // Where decoded records go; none until the monitoring sets it (real-time
    // records are then only shown, history downloads do not go on).
    void SetRecordIntake(RecordIntake* intake) { m_intake = intake; }
    RecordIntake* GetRecordIntake() const { return m_intake; }
    // The serial engine and the TCP channels' waits of the objects made from
    // now on (an engine of the service's own and the defaults unless set).
    void SetSerialEngine(CCommBkpDlg* engine);
    CCommBkpDlg* SerialEngine() const { return m_serial; }
    void SetChannelTimings(const ChannelTimings& timings) { m_channelTimings = timings; }

    // --- CommHost
    ICDeviceType* DeviceType(int FacType) const override { return SelectDeviceType(FacType); }
    void RealtimeRecord(int FacIndex, const COneData& record) override;
    bool HistoryBatch(int FacIndex, const QList<COneData>& batch, std::function<void()> stored) override;
    bool HistoryMayBeAsked(int FacIndex) override;
    void StatusText(const QString& text, int FacIndex) override;
    void Balloon(const QString& text) override;
    void CommState(int FacIndex, bool online) override;
    void Log(const QString& line) override;

signals:
    // A real-time record of the current station, stamped with the PC clock.
    void realtimeData(int FacIndex, const COneData& record);
    // A history batch of the current station.
    void historyData(int FacIndex, const QList<COneData>& batch);

private:
    // Closes the channel and lets the object go once control is back in the event loop.
    static void Drop(CCommDlg* dlg);

    FrameStatus& m_status;
    CLogFile& m_log;
    DeviceTypeSet m_deviceTypes;
    std::unique_ptr<CCommBkpDlg> m_ownSerial;
    CCommBkpDlg* m_serial;
    ChannelTimings m_channelTimings;
    RecordIntake* m_intake = nullptr;
    std::vector<CCommDlg*> m_commDlgs;
};
