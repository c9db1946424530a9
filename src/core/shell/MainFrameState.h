#pragma once

#include "core/acquisition/OneData.h"
#include "core/acquisition/StationComms.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRegistry.h"
#include "core/registry/StationRemoval.h"
#include "core/registry/StationStore.h"
#include "core/shell/DataDbConfig.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class CLogFile;
class ProgramFolder;

// What the main window holds for the whole run, without the window. It owns
// the services and wires them: the frame status (current station, status text,
// balloons, tree marks), the station registry (station list, element
// catalogue, the drivers' look-up), the station communications (one object per
// station, the drivers, the serial engine) and the data-database settings of
// config.ini [DB]; on top it keeps the station operations that span them. The
// main window owns one, hands each window the services it uses and shows what
// it signals.
// GUI thread only.
class MainFrameState : public QObject, public StationStore
{
    Q_OBJECT

public:
    // The services work on the folder's files and databases and log to `log`.
    MainFrameState(const ProgramFolder& folder, CLogFile& log, QObject* parent = nullptr);
    ~MainFrameState() override;

    // The services, for the composition root to hand to the windows.
    FrameStatus& Status() { return m_status; }
    StationRegistry& Registry() { return m_registry; }
    const StationRegistry& Registry() const { return m_registry; }
    StationComms& Comms() { return m_comms; }

    // --- StationStore
    int GetStationCount() const override { return m_registry.GetStationCount(); }
    bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const override
    {
        return m_registry.GetDeviceByIndex(FacIndex, out);
    }
    QList<CStationRecord> StationSnapshot() const override;
    const StationLookup& Lookup() const override { return m_registry; }

    // The data database as config.ini [DB] gives it.
    DataDbConfig& DataDb() { return m_dataDb; }
    const DataDbConfig& DataDb() const { return m_dataDb; }

    // ===== Station operations =====
    // The window calls InitEquInfo at start-up (after the registry's ConnectDB,
    // before the catalogue's InitEleInfo), OnStartAllComm once it is shown, the three station
    // operations for every change and CloseAllComm when it closes.

    // Loads the stations from equ and makes their communication objects, after
    // closing and dropping the ones there were. The channels are not opened.
    void InitEquInfo();
    // Appends the station (numbered count + 1) with its communication object;
    // with byUser it is also saved and its channel opened and started. A station
    // with no element on any channel first takes the elements its device type
    // fixes (see TakeDriverElements). Refused (and said so) while a delete is
    // under way.
    bool AddStation(CStationRecord& record, bool byUser);
    // Gives a record without any channel element the elements (and their
    // ranges) that its device type's driver fixes; the types whose elements the
    // user chooses, and records that have an element, stay as they are.
    void TakeDriverElements(CStationRecord& record) const;
    // Stores the record (saved with save) and restarts the station's channel
    // when a communication setting changed. A save is refused (and said so)
    // while a delete is under way.
    bool UpdateStation(int FacIndex, const CStationRecord& record, bool save) override;

    // A station delete runs in two halves. The databases change off the GUI
    // thread, on the intake's writer once it has stored everything that
    // waited under the old numbers (RealtimeIntake::DeleteStation with the
    // request made here); meanwhile the station list must not change, so
    // adds and saved updates are refused. Then StationRemoved moves the list
    // and the objects, once the data database took the delete (the others
    // follow it, now or later).
    // A delete stays under way until every database has it (`why` says what
    // it waits for, as the status pane says it; empty while it waits for the
    // readings before it).
    StationRemoval::Request DeleteRequest(int FacIndex, bool deleteOwnRows) const;
    void SetDeleteUnderWay(bool on, const QString& why = QString())
    {
        m_deleteUnderWay = on;
        m_deleteWhy = why;
    }
    bool DeleteUnderWay() const { return m_deleteUnderWay; }
    // What the operator reads when a station change must wait for the delete.
    QString DeleteRefusalText() const;
    // At the start, after the stations and elements are loaded: a delete the
    // last run did not finish (its record is there). When the data database
    // has it but the station database does not yet, the list takes it now, as
    // the stored rows have. The caller hands it to the intake, which finishes it.
    std::optional<StationRemovalRecord> FollowUnfinishedDelete();
    // The station leaves the list and its communication object goes; the
    // later stations move down by one, and so does everything registered
    // with the registry's NumberKeepers(). False for a number no station has.
    bool StationRemoved(int FacIndex);
    // What the operator reads of a delete that did not go as asked: why the
    // station was kept (the database's own text beneath), or which database
    // kept the old numbers. Empty when it went through.
    static QString DeleteOutcomeText(const StationRemoval::Outcome& out);
    // The operator's decision on deleting a station, asked in two steps: whether
    // the station goes at all (No changes nothing), then whether its own data
    // rows go with it.
    enum class DeleteAnswer { Cancel, KeepRows, DeleteRows };
    static DeleteAnswer AskDeleteStation(const CStationRecord& station);
    // Opens and starts every station's channel.
    void OnStartAllComm() { m_comms.StartAll(); }
    // Closes every channel and drops the communication objects (shut-down).
    void CloseAllComm() { m_comms.CloseAll(); }

signals:
    // The services' signals, passed on for whoever holds the frame.
    void statusTextChanged(const QString& text);
    void trayBalloonRequested(const QString& title, const QString& text);
    void commStateChanged(int FacIndex, bool online);
    void stationChanged(const CStationRecord& record, int code);
    void realtimeData(int FacIndex, const COneData& record);
    void historyData(int FacIndex, const QList<COneData>& batch);

private:
    // Whether a change must wait for the delete under way; says so when it must.
    bool RefusedDuringDelete() const;

    FrameStatus m_status;
    StationRegistry m_registry;
    StationComms m_comms;
    DataDbConfig m_dataDb;
    CLogFile& m_log;
    bool m_deleteUnderWay = false;
    QString m_deleteWhy;
};
