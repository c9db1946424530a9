/*
 * Maps frame command ids to the programs they start and classifies them. A command is available
 * when CommandAvailable lists it or it starts a program, and it needs the superuser when
 * NeedsSuperuser lists it. It is enabled when it is available and either needs no superuser or the
 * session is the superuser's.
 */
#include "host/shell/FrameCommandRules.h"

#include "host/analysis/DlgSpecial.h"

#include "core/common/Session.h"
#include "core/map/MapIds.h"
#include "core/shell/HostIds.h"

using namespace HostIds;

namespace FrameCommandRules {

std::optional<ProgramLauncher::Target> LaunchTarget(int id)
{
    using Target = ProgramLauncher::Target;
    switch (id) {
    // Ids not listed yield no target, so the caller handles those commands itself.
    case kCmdDataReport: return Target::ReportProgram;
    case kCmdWebServer: return Target::WebSetup;
    case kCmdSerialTerminal: return Target::SerialTerminal;
    case kCmdPortMonitor: return Target::PortMonitor;
    case kCmdDiskFormat: return Target::DiskFormat;
    case kCmdHelp: return Target::Help;
    default: return std::nullopt;
    }
}

bool CommandAvailable(int id)
{
    switch (id) {
    case kCmdDeviceConfig:
    case kCmdCreateDevice:
    case kCmdDeleteDevice:
    case kCmdDataQuery:
    case kCmdDataWaveform:
    case kCmdWeatherChart:
    case kCmdDataStatistics:
    case kCmdWindRose:
    case kCmdStartComm:
    case kCmdCloseComm:
    case kCmdConnectServer:
    case kCmdStartServer:
    case kCmdLanguage:
    case kCmdAbout:
    case kCmdXmlOut:
    case kCmdShowMain:
    case kCmdBalloons:
    case kCmdExit:
    case kCmdImportHistory:
    case kCmdAccess:
    case kCmdAutoRun:
    case kCmdDataBackup:
    case kCmdUserManage:
    case kCmdWorkMode:
    case kCmdSqlServer:
    case kCmdShutDown:
    case kCmdMonitorPanel:
    case kCmdAlarmSettings:
    // This command's id comes from the special analysis dialog class rather than HostIds.
    case CDlgSpecial::kCommandId:
    case kCmdOpenMap:
    case kCmdSmsSettings:
        return true;
    default:
        // Commands that start a program count as available without being listed here.
        return LaunchTarget(id).has_value();
    }
}

bool NeedsSuperuser(int id)
{
    switch (id) {
    case kCmdDeviceConfig:
    case kCmdCreateDevice:
    case kCmdDeleteDevice:
    case kCmdUserManage:
    case kCmdWorkMode:
    case kCmdAccess:
    case kCmdSqlServer:
    case kCmdImportHistory:
    case kCmdDataBackup:
    case kCmdXmlOut:
        return true;
    default:
        return false;
    }
}

bool CommandEnabled(int id)
{
    // The session is read on each call, so the result follows the session in force: kCmdUserManage
    // is enabled only for a superuser, kCmdAbout for anyone.
    return CommandAvailable(id) && (!NeedsSuperuser(id) || Session::Current().Superuser());
}

} // namespace FrameCommandRules
