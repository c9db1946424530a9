/*
 * Keeps the main window's share of config.ini and its work-mode channel, and shows the frame to
 * that channel as a WorkModeFrame. ReadMainConfig is the entry point: it reads the settings, sets
 * the status text and fallback pane, and starts the host or client thread for modes 2 and 3. Those
 * thread objects are made on first use and then reused. The WorkModeFrame overrides read from the
 * registry and the frame status, and they send real-time records out through the station
 * communications' signal.
 */
#include "core/shell/ShellFrameState.h"

#include "core/registry/StationRecord.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"

#include "core/acquisition/workmode/ClientModeThread.h"
#include "core/acquisition/workmode/HostModeThread.h"
#include "core/common/LogFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/acquisition/StationComms.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRegistry.h"
#include "core/shell/DataDbConfig.h"

#include <algorithm>

using namespace HostIds;

ShellFrameState::ShellFrameState(FrameStatus& status, const StationRegistry& registry, StationComms& comms,
                                 DataDbConfig& dataDb, const ProgramFolder& folder, CLogFile& log)
    : m_status(status)
    , m_registry(registry)
    , m_comms(comms)
    , m_dataDb(dataDb)
    , m_folder(folder)
    , m_log(log)
    , m_ip(ProgramConfig::kDefaultWorkModeIp.toString())
{
}

ShellFrameState::~ShellFrameState() = default;

void ShellFrameState::SetWorkModeSettings(int mode, int port, const QString& ip)
{
    m_mode = mode;
    m_port = port;
    m_ip = ip;
}

ShellFrameState::MenuMarks ShellFrameState::ReadMainConfig()
{
    const ProgramConfig config(m_folder);
    MenuMarks marks;
    marks.checkedDbCommand = config.DbMenuID();
    m_dataDb.Read();
    // The fallback pane shows only when the configuration asks for it and the data database's type
    // is not 1.
    ShowLocalFallback(config.DbLocalFallback() && m_dataDb.DbType() != 1);
    m_bOpenXml = config.XmlOpenXml() != 0;
    m_strXmlDir = config.XmlDir();
    marks.autoRunChecked = config.AutoRun() != 0;
    SetWorkModeSettings(config.WorkMode(), config.WorkModePort(), config.WorkModeIp());

    QString status = LoadResString(kStrWelcome);
    // Each mode removes the commands it does not use: mode 1 drops both connect and start-server,
    // mode 2 drops connect, and mode 3 drops start-server. Any other value keeps them all and adds
    // no mode text.
    switch (m_mode) {
    case 1:
        status += LoadResString(kStrAcquisitionMode);
        marks.removedCommands = {kCmdConnectServer, kCmdStartServer};
        break;
    case 2:
        status += LoadResString(kStrHostMode);
        marks.removedCommands = {kCmdConnectServer};
        break;
    case 3:
        status += LoadResString(kStrClientMode);
        marks.removedCommands = {kCmdStartServer};
        break;
    default:
        break;
    }
    m_status.SetStatusText(status);
    // The channel may report its own state at once, so the mode's text goes first.
    if (m_mode == 2)
        OnStartServer();
    else if (m_mode == 3)
        OnConnectServer();
    marks.removeManagementMenu = !Session::Current().Superuser();
    return marks;
}

void ShellFrameState::ShowLocalFallback(bool fallback)
{
    // An empty text clears any fallback notice shown before.
    if (!fallback) {
        m_status.SetFallbackStatus(QString());
        return;
    }
    const QString why = LoadResString(kStrLocalFallbackWhy);
    // The log keeps it for whoever reads it later; a start logs it once.
    m_log.WriteLog(why);
    m_status.SetFallbackStatus(LoadResString(kStrLocalFallback), why);
}

void ShellFrameState::OnConnectServer()
{
    // The thread object is made on the first request and kept; a call while it is already running
    // does nothing.
    if (!m_client)
        m_client = std::make_unique<ClientModeThread>(*this, m_log);
    if (!m_client->IsRunning())
        m_client->Start(m_ip, m_port);
}

void ShellFrameState::OnStartServer()
{
    if (!m_host)
        m_host = std::make_unique<HostModeThread>(*this, m_folder);
    if (!m_host->IsRunning())
        m_host->Start(m_port);
}

void ShellFrameState::ForwardRecordFrame(const COneData& record, int FacIndex)
{
    // Outside host mode, or before the host thread exists, the record is not forwarded.
    if (m_mode == 2 && m_host)
        m_host->ForwardRecordFrame(record, FacIndex);
}

bool ShellFrameState::ClientRunning() const
{
    return m_client && m_client->IsRunning();
}

bool ShellFrameState::HostRunning() const
{
    return m_host && m_host->IsRunning();
}

int ShellFrameState::GetStationCount() const
{
    return m_registry.GetStationCount();
}

int ShellFrameState::GetCurrentStation() const
{
    return m_status.CurStation().FacIndex;
}

void ShellFrameState::SetStationStatusText(const QString& text, int FacIndex)
{
    m_status.SetStationStatusText(text, FacIndex);
}

void ShellFrameState::ShowRealtimeRecord(int FacIndex, const COneData& record)
{
    // Whoever shows real-time data listens to the station communications (through
    // the frame state), as for the stations' own records.
    emit m_comms.realtimeData(FacIndex, record);
}

RecordIntake* ShellFrameState::GetRecordIntake()
{
    return m_comms.GetRecordIntake();
}

bool ShellFrameState::GetStationDecimals(int FacIndex, int out[16]) const
{
    const StationScaling* scaling = m_registry.GetStationScaling(FacIndex);
    if (!scaling)
        return false;
    // Copies exactly 16 values, so out must hold 16 ints; a station with no scaling gives false
    // and out is not written.
    std::copy_n(scaling->dots, 16, out);
    return true;
}
