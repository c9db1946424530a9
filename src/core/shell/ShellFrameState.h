#pragma once

#include "core/acquisition/workmode/WorkModeFrame.h"
#include "core/common/ProgramFolder.h"

#include <QList>
#include <QString>

#include <memory>

class CLogFile;
class ClientModeThread;
class DataDbConfig;
class FrameStatus;
class HostModeThread;
class StationComms;
class StationRegistry;

// What the window does with the menu after ShellFrameState::ReadMainConfig.
struct FrameMenuMarks
{
    int checkedDbCommand = 0;        // [DB] MenuID, 0 none
    bool autoRunChecked = false;     // [Set] AutoRun
    QList<int> removedCommands;      // by the work mode
    bool removeManagementMenu = false;
};

// The main window's own part of config.ini and its work-mode channel, beside the
// frame state: the keys that ReadMainConfig reads, the work-mode settings in
// force, the host or client channel, and the main frame as the channels see it
// (the frame status, the station list, the station communications' intake and
// real-time signal).
// GUI thread only.
class ShellFrameState : public WorkModeFrame
{
public:
    using MenuMarks = FrameMenuMarks;

    // The settings are those of the folder's config.ini; the work-mode client
    // and the local-file fall-back write to `log`.
    ShellFrameState(FrameStatus& status, const StationRegistry& registry, StationComms& comms,
                    DataDbConfig& dataDb, const ProgramFolder& folder, CLogFile& log);
    ~ShellFrameState() override;
    ShellFrameState(const ShellFrameState&) = delete;
    ShellFrameState& operator=(const ShellFrameState&) = delete;

    // Reads config.ini: the data-database keys into their settings, [XML], [Set]
    // AutoRun and [WorkMode]; sets the status text with the mode's text and starts
    // the host (mode 2) or client (mode 3) channel. While the local file stands in
    // for the server ([DB] LocalFallback), the frame status's fallback pane and
    // the log say so.
    MenuMarks ReadMainConfig();

    const ProgramFolder& Folder() const { return m_folder; }

    // The work-mode settings in force.
    int WorkMode() const { return m_mode; }
    int WorkModePort() const { return m_port; }
    const QString& WorkModeIp() const { return m_ip; }
    void SetWorkModeSettings(int mode, int port, const QString& ip);

    bool OpenXml() const { return m_bOpenXml; }
    const QString& XmlDir() const { return m_strXmlDir; }
    void SetXmlOutput(bool on, const QString& path)
    {
        m_bOpenXml = on;
        m_strXmlDir = path;
    }

    // The commands that start the client and the host channel, unless it runs.
    void OnConnectServer();
    void OnStartServer();
    // In host mode, sends the record's relay frame to the connected clients.
    void ForwardRecordFrame(const COneData& record, int FacIndex);
    bool ClientRunning() const;
    bool HostRunning() const;
    HostModeThread* Host() const { return m_host.get(); }
    ClientModeThread* Client() const { return m_client.get(); }

    // WorkModeFrame
    int GetWorkMode() const override { return m_mode; }
    int GetStationCount() const override;
    int GetCurrentStation() const override;
    void SetStationStatusText(const QString& text, int FacIndex) override;
    void ShowRealtimeRecord(int FacIndex, const COneData& record) override;
    RecordIntake* GetRecordIntake() override;
    bool GetStationDecimals(int FacIndex, int out[16]) const override;

private:
    void ShowLocalFallback(bool fallback);

    FrameStatus& m_status;
    const StationRegistry& m_registry;
    StationComms& m_comms;
    DataDbConfig& m_dataDb;
    const ProgramFolder m_folder;
    CLogFile& m_log;
    int m_mode = 1;
    int m_port = 60000;
    QString m_ip;
    bool m_bOpenXml = false;
    QString m_strXmlDir;
    std::unique_ptr<HostModeThread> m_host;
    std::unique_ptr<ClientModeThread> m_client;
};
