#pragma once

#include "FakeStationLookup.h"
#include "RecordingIntake.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"

#include "core/acquisition/channels/ChannelTimings.h"
#include "core/registry/StationRecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <memory>

class CCommBkpDlg;
class CCommDlg;
class FrameStatus;
class MainFrameState;
class StationComms;

// A serial engine whose ports are pseudo-terminals of the station simulator,
// a recording intake, the station communications that use them, and
// everything the frame status shows, recorded.
class CommFixture : public QObject
{
    Q_OBJECT

public:
    enum class Setup {
        // The frame status and the station communications alone, over a fake
        // station look-up: no database, no element catalogue.
        Services,
        // The whole frame state on the program folder, for the station
        // operations with their databases.
        Frame
    };

    static constexpr int kPauseMs = 30;
    static constexpr int kTimeoutMs = 400;   // reply time-out of the stations
    static constexpr int kWaitMs = 8000;     // longest wait for anything

    explicit CommFixture(Setup setup = Setup::Services);
    ~CommFixture() override;

    // A station of the device type, channel 1 air temperature (ratio 0.1),
    // channel 2 humidity (ratio 0.1), the others without element.
    static CStationRecord Station(const QString& name, int type, int address, int comm);
    // Records of 2024-05-17 08:mm, one a minute from firstMinute; channel
    // words 200 + i and 500 + i.
    static QList<SimRecord> HistoryBatch(int records, int firstMinute);
    static QList<int> Minutes(const QList<COneData>& records);

    // Serial port `port` is the pseudo-terminal of these simulated stations.
    bool PutOnPort(int port, const QList<SimStation*>& stations);
    // Adds the station (not saved, channel not opened) and returns its object.
    CCommDlg* Add(CStationRecord record);
    // Adds and opens and starts its channel.
    CCommDlg* AddAndStart(CStationRecord record);
    // A serial station on `port`, added and started.
    CCommDlg* AddSerial(const QString& name, int type, int address, int port);
    // Makes the station the current one, so that its texts reach the status line.
    void MakeCurrent(int FacIndex);

    // Requests of the kind with the caption the views use.
    bool RequestRealtime(int FacIndex);
    bool RequestHistory(int FacIndex);

    // The text the status line shows now (empty before the first).
    QString LastStatus() const { return statusTexts.isEmpty() ? QString() : statusTexts.last(); }
    // Lines of the communication log, without their time.
    QStringList LogLines() const;

    // Setup::Services: only the folder of the communication log;
    // Setup::Frame: the program folder with its databases.
    TempAppDir app;
    RecordingMessageBox boxes;
    std::unique_ptr<CCommBkpDlg> engine;
    RecordingIntake intake;
    // Setup::Services: a look-up with the scaling of Station()'s channels.
    FakeStationLookup lookup;
    std::unique_ptr<FrameStatus> ownStatus;
    std::unique_ptr<StationComms> ownComms;
    // Setup::Frame
    std::unique_ptr<MainFrameState> frame;
    // The services in use, whichever the setup.
    FrameStatus* status = nullptr;
    StationComms* comms = nullptr;
    std::unique_ptr<StationSimulator> sim;
    ChannelTimings timings;

    QStringList statusTexts;              // every text the status line showed
    QList<QPair<int, bool>> commStates;   // station tree marks
    QList<int> shownRealtime;             // FacIndex of every record sent to the real-time view
    QList<int> shownHistory;              // FacIndex of every batch sent to the history view

private:
    QHash<int, QString> m_devices;
};
