#pragma once

#include "core/acquisition/OneData.h"
#include "core/acquisition/StationComms.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRegistry.h"
#include "core/storage/DbConnection.h"

#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class CCommBkpDlg;
class CCommDlg;
class ICDeviceType;
class RecordIntake;

// What the main window holds for the whole run, without the window. It owns
// the three services and wires them: the frame status (current station, status
// text, balloons, tree marks), the station registry (station list, element
// catalogue, the drivers' look-up) and the station communications (one object
// per station, the drivers, the serial engine); on top it keeps the
// data-database settings of config.ini [DB] and the station operations that
// span all of them. The main window owns one and shows what it signals.
// GUI thread only.
class MainFrameState : public QObject
{
    Q_OBJECT

public:
    explicit MainFrameState(QObject* parent = nullptr);
    ~MainFrameState() override;

    FrameStatus& Status() { return m_status; }
    StationRegistry& Registry() { return m_registry; }
    const StationRegistry& Registry() const { return m_registry; }
    StationComms& Comms() { return m_comms; }

    // --- station list and station database
    COperateEqu& Stations() { return m_registry.Stations(); }
    const COperateEqu& Stations() const { return m_registry.Stations(); }
    bool ConnectDB() { return m_registry.ConnectDB(); }
    bool ConnectEquDb() { return m_registry.ConnectEquDb(); }
    bool LoadStations() { return m_registry.LoadStations(); }
    int GetStationCount() const { return m_registry.GetStationCount(); }
    QString GetGroupName(int ord) const { return Stations().GetGroupName(ord); }
    bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const { return m_registry.GetDeviceByIndex(FacIndex, out); }
    // A copy of every station record, for workers.
    QList<CStationRecord> StationSnapshot() const { return m_registry.StationSnapshot(); }
    DbConnection& StationDb() { return m_registry.StationDb(); }
    static DbConnectionSettings StationDbSettings() { return StationRegistry::StationDbSettings(); }

    // --- element catalogue
    ElementCatalogue& Catalogue() { return m_registry.Catalogue(); }
    void InitEleInfo() { Catalogue().InitEleInfo(); }
    void FillStationElementRanges() { Catalogue().FillStationElementRanges(); }
    int CountUserDefEle(int FacIndex) const { return m_registry.Catalogue().CountUserDefEle(FacIndex); }
    bool AddUserDefEle(CUserDefEle& element, bool save) { return Catalogue().AddUserDefEle(element, save); }
    bool DelAllUserDefEle(int FacIndex) { return Catalogue().DelAllUserDefEle(FacIndex); }
    bool FindBaseElement(int code, CEleProInfo& out) const { return m_registry.FindBaseElement(code, out); }
    bool FindUserElement(int code, int FacIndex, CUserDefEle& out) const
    {
        return m_registry.FindUserElement(code, FacIndex, out);
    }
    const StationScaling* GetStationScaling(int FacIndex) const { return m_registry.GetStationScaling(FacIndex); }
    QString GetEquTypeName(int type) const { return m_registry.Catalogue().GetEquTypeName(type); }
    QString GetIOTypeName(int kind) const { return m_registry.Catalogue().GetIOTypeName(kind); }
    QString GetIOStatusText(int kind, bool on) const { return m_registry.Catalogue().GetIOStatusText(kind, on); }

    // --- current station, status text, tray balloons, tree marks
    const CStationRecord& CurStation() const { return m_status.CurStation(); }
    void SetCurStation(const CStationRecord& station) { m_status.SetCurStation(station); }
    QString StatusText() const { return m_status.StatusText(); }
    void SetStatusText(const QString& text) { m_status.SetStatusText(text); }
    void SetStationStatusText(const QString& text, int FacIndex) { m_status.SetStationStatusText(text, FacIndex); }
    bool ShowPrompt() const { return m_status.ShowPrompt(); }
    void SetShowPrompt(bool on) { m_status.SetShowPrompt(on); }
    void ShowTrayBalloon(const QString& text) { m_status.ShowTrayBalloon(text); }
    void SetCommState(int FacIndex, bool online) { m_status.SetCommState(FacIndex, online); }

    // --- data database: config.ini [DB]
    // Reads dbtype into g_nDbType and the server, database, user and (plain) password.
    void ReadDbConfig();
    void SetDbConfig(int dbType, const QString& server, const QString& database,
                     const QString& uid, const QString& plainPwd);
    // Where the data database is, for every component that opens it.
    DbConnectionSettings GetDataDbConnectionString() const;
    // Opens a connection to the data database for the calling thread (tables created
    // when missing); failures are left to the caller to report.
    bool OpenDataDb(DbConnection& conn, QStringView role) const;
    // On the server, creates the data tables that are missing; reports failures
    // under "CMainFrame::OnCreateTable".
    void OnCreateTable();

    // --- communication objects of the stations: slot FacIndex - 1
    CCommDlg* GetCommDlg(int FacIndex) const { return m_comms.GetCommDlg(FacIndex); }
    std::vector<CCommDlg*>& CommDlgs() { return m_comms.CommDlgs(); }
    ICDeviceType* SelectDeviceType(int FacType) const { return m_comms.SelectDeviceType(FacType); }
    void SetRecordIntake(RecordIntake* intake) { m_comms.SetRecordIntake(intake); }
    RecordIntake* GetRecordIntake() const { return m_comms.GetRecordIntake(); }
    void SetSerialEngine(CCommBkpDlg* engine) { m_comms.SetSerialEngine(engine); }
    void SetChannelTimings(const ChannelTimings& timings) { m_comms.SetChannelTimings(timings); }

    // ===== Station operations =====
    // The window calls InitEquInfo at start-up (after ConnectDB, before
    // InitEleInfo), OnStartAllComm once it is shown, the three station
    // operations for every change and CloseAllComm when it closes.

    // Loads the stations from equ and makes their communication objects, after
    // closing and dropping the ones there were. The channels are not opened.
    void InitEquInfo();
    // Appends the station (numbered count + 1) with its communication object;
    // with byUser it is also saved and its channel opened and started. A station
    // with no element on any channel first takes the elements its device type
    // fixes (see TakeDriverElements).
    bool AddStation(CStationRecord& record, bool byUser);
    // Gives a record without any channel element the elements (and their
    // ranges) that its device type's driver fixes; the types whose elements the
    // user chooses, and records that have an element, stay as they are.
    void TakeDriverElements(CStationRecord& record) const;
    // Stores the record (saved with save) and restarts the station's channel
    // when a communication setting changed.
    bool UpdateStation(int FacIndex, const CStationRecord& record, bool save);
    // Deletes the station and its communication object; the later stations
    // move down by one, their rows in every table keyed by station number with
    // them. The station's own data rows are deleted with deleteOwnRows, else
    // kept under number 0. False when the station stays, and also when it went
    // but a database could not store the moved rows (reported).
    bool DeleteStation(int FacIndex, bool deleteOwnRows = false);
    // The operator's decision on deleting a station, asked in two steps: whether
    // the station goes at all (No changes nothing), then whether its own data
    // rows go with it.
    enum class DeleteAnswer { Cancel, KeepRows, DeleteRows };
    static DeleteAnswer AskDeleteStation(const CStationRecord& station);
    // The smallest positive group id that no station uses.
    int GetFreeGroupId() const { return m_registry.GetFreeGroupId(); }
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
    FrameStatus m_status;
    StationRegistry m_registry{m_status};
    StationComms m_comms{m_registry, m_status};
    QString m_strDbServer;
    QString m_strDbName;
    QString m_strDbUid;
    QString m_strDbPwd;   // plain
};

// config.ini [DB] dbtype: 1 the server database, any other value the local file.
extern int g_nDbType;
