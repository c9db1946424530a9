#pragma once

#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/StationRecord.h"

#include "core/acquisition/OneData.h"
#include "core/acquisition/StationLookup.h"
#include "core/acquisition/channels/ChannelTimings.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/storage/DbConnection.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <vector>

class CCommBkpDlg;
class CCommDlg;
class ICDeviceType;
class RecordIntake;

// What the main window holds for the whole run, without the window: the station
// list, the element catalogue, the current station, the status text, the tray
// balloon switch, the data-database settings of config.ini [DB] and the stations'
// communication objects. The main window owns one and shows what it signals.
// Everything runs on the GUI thread except SetStationStatusText, which any thread
// may call.
class MainFrameState : public QObject, public StationLookup
{
    Q_OBJECT

public:
    explicit MainFrameState(QObject* parent = nullptr);   // becomes g_pMainFrame
    ~MainFrameState() override;

    // --- station list and station database
    COperateEqu& Stations() { return m_equ; }
    const COperateEqu& Stations() const { return m_equ; }
    // Opens the frame's own connection to Data/Access/ele.db.
    bool ConnectDB();
    // Opens the station list's connections (station database and web copies).
    bool ConnectEquDb();
    // Loads the station list from equ (see StationLoader).
    bool LoadStations();
    int GetStationCount() const { return m_equ.count(); }
    QString GetGroupName(int ord) const { return m_equ.GetGroupName(ord); }
    DbConnection& StationDb() { return m_pConn; }
    static DbConnectionSettings StationDbSettings();

    // --- element catalogue
    ElementCatalogue& Catalogue() { return m_catalogue; }
    void InitEleInfo() { m_catalogue.InitEleInfo(); }
    void FillStationElementRanges() { m_catalogue.FillStationElementRanges(); }
    int CountUserDefEle(int FacIndex) const { return m_catalogue.CountUserDefEle(FacIndex); }
    bool AddUserDefEle(CUserDefEle& element, bool save) { return m_catalogue.AddUserDefEle(element, save); }
    bool DelAllUserDefEle(int FacIndex) { return m_catalogue.DelAllUserDefEle(FacIndex); }
    QString GetEquTypeName(int type) const { return m_catalogue.GetEquTypeName(type); }
    QString GetIOTypeName(int kind) const { return m_catalogue.GetIOTypeName(kind); }
    QString GetIOStatusText(int kind, bool on) const { return m_catalogue.GetIOStatusText(kind, on); }

    // --- StationLookup, for the drivers
    bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const override;
    bool FindBaseElement(int code, CEleProInfo& out) const override;
    bool FindUserElement(int code, int FacIndex, CUserDefEle& out) const override;
    void GetElementScale(int code, int FacIndex, double& ratio, double& offset) const override;
    void MapChannelCodesToBase(const int codes[16], int out[16], int FacIndex) const override;
    void GetChannelDecimals(const int codes[16], int out[16], int FacIndex) const override;
    void SetStationStatusText(const QString& text, int FacIndex) override;
    // Answered from a cache that is rebuilt when the stations or user elements change.
    const StationScaling* GetStationScaling(int FacIndex) const override;

    // --- current station and status text
    const CStationRecord& CurStation() const { return m_curStation; }
    void SetCurStation(const CStationRecord& station);
    QString StatusText() const;
    // Sets the status text whatever the station (the frame's own texts).
    void SetStatusText(const QString& text);

    // --- tray balloons (off until switched on)
    bool ShowPrompt() const { return m_bShowPrompt; }
    void SetShowPrompt(bool on) { m_bShowPrompt = on; }
    void ShowTrayBalloon(const QString& text);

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

    // --- communication objects of the stations: slot FacIndex - 1. Those the
    // station operations make are children of the frame and go with it.
    CCommDlg* GetCommDlg(int FacIndex) const;
    std::vector<CCommDlg*>& CommDlgs() { return m_commDlgs; }

    // ===== Station operations and station communication =====
    // The window calls InitEquInfo at start-up (after ConnectDB, before
    // InitEleInfo), OnStartAllComm once it is shown, the three station
    // operations for every change and CloseAllComm when it closes.

    // The driver of a device type (1 … 9; any other value the 16-channel one).
    ICDeviceType* SelectDeviceType(int FacType) const;
    // Loads the stations from equ and makes their communication objects, after
    // closing and dropping the ones there were. The channels are not opened.
    void InitEquInfo();
    // Appends the station (numbered count + 1) with its communication object;
    // with byUser it is also saved and its channel opened and started.
    bool AddStation(CStationRecord& record, bool byUser);
    // Stores the record (saved with save) and restarts the station's channel
    // when a communication setting changed.
    bool UpdateStation(int FacIndex, const CStationRecord& record, bool save);
    // Deletes the station and its communication object; the later stations
    // move down by one, their rows in every table keyed by station number with
    // them. The station's own data rows are deleted with deleteOwnRows, else
    // kept under number 0.
    bool DeleteStation(int FacIndex, bool deleteOwnRows = false);
    // The smallest positive group id that no station uses.
    int GetFreeGroupId() const;
    // Opens and starts every station's channel.
    void OnStartAllComm();
    // Closes every channel and drops the communication objects (shut-down).
    void CloseAllComm();
    // Held by every station change; the same thread may take it again.
    QRecursiveMutex& StationMutex() { return m_mutex; }

    // Where decoded records go; none until the monitoring sets it (real-time
    // records are then only shown, history downloads do not go on).
    void SetRecordIntake(RecordIntake* intake) { m_intake = intake; }
    RecordIntake* GetRecordIntake() const { return m_intake; }
    // The serial engine and the TCP channels' waits of the communication
    // objects made from now on (the program's engine and defaults unless set).
    void SetSerialEngine(CCommBkpDlg* engine) { m_serialEngine = engine; }
    void SetChannelTimings(const ChannelTimings& timings) { m_channelTimings = timings; }
    // The station tree's online mark of a station (emits commStateChanged).
    void SetCommState(int FacIndex, bool online);

signals:
    // The status text changed; emitted on the thread that changed it.
    void statusTextChanged(const QString& text);
    // A tray balloon to show: title (string 158, at most 63 characters) and text
    // (at most 255 characters).
    void trayBalloonRequested(const QString& title, const QString& text);
    // A TCP station's channel connected (true) or lost its connection (false).
    void commStateChanged(int FacIndex, bool online);
    // A real-time record of the current station, stamped with the PC clock.
    void realtimeData(int FacIndex, const COneData& record);
    // A history batch of the current station.
    void historyData(int FacIndex, const QList<COneData>& batch);

private:
    CCommDlg* MakeCommDlg(const CStationRecord& record);
    // Closes the channel and lets the object go once control is back in the event loop.
    static void DropCommDlg(CCommDlg* dlg);
    // Moves the later stations' rows of the data database and of the water
    // additions down (the deleted station's removed or set to 0), in one open
    // transaction per database; committed or rolled back by the caller.
    bool BeginRowRemoval(DbConnection& data, DbConnection& water, int FacIndex, int count,
                         bool deleteOwnRows);

    COperateEqu m_equ;
    ElementCatalogue m_catalogue{m_equ};
    DbConnection m_pConn;
    CStationRecord m_curStation;
    std::atomic<int> m_curFacIndex{0};
    mutable QMutex m_statusLock;
    QString m_strStatus;
    bool m_bShowPrompt = false;
    QString m_strDbServer;
    QString m_strDbName;
    QString m_strDbUid;
    QString m_strDbPwd;   // plain
    std::vector<CCommDlg*> m_commDlgs;
    QRecursiveMutex m_mutex;
    DeviceTypeSet m_deviceTypes{this};
    RecordIntake* m_intake = nullptr;
    CCommBkpDlg* m_serialEngine = nullptr;
    ChannelTimings m_channelTimings;

    // Scaling of each station, valid while the generations match.
    struct ScalingCache {
        quint64 stations = ~quint64(0);
        quint64 elements = ~quint64(0);
        std::vector<StationScaling> entries;
        std::vector<bool> built;
    };
    mutable ScalingCache m_scaling;
};

// The main frame's state; null while there is none.
extern MainFrameState* g_pMainFrame;
// config.ini [DB] dbtype: 1 the server database, any other value the local file.
extern int g_nDbType;
