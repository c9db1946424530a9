// The frame's commands, by concern: stations and their channels, the windows
// of the frame, the analysis dialogs, the companion programs and the settings.

#include "host/shell/MainFrame.h"

#include "host/acquisition/LoadHisdataDlg.h"
#include "host/analysis/DataCountDlg.h"
#include "host/analysis/DataQueryDlg.h"
#include "host/analysis/DlgDayWave.h"
#include "host/analysis/DlgSpecial.h"
#include "host/analysis/EvapDlg.h"
#include "host/analysis/RoseDlg.h"
#include "host/analysis/WaveChartDlg.h"
#include "host/monitor/AlarmPopupTable.h"
#include "host/monitor/GoogleMapDlg.h"
#include "host/monitor/MonitorServices.h"
#include "host/monitor/SetAlarmDlg.h"
#include "host/registry/DataBkpDlg.h"
#include "host/registry/SheetModifyDev.h"
#include "host/shell/AboutDlg.h"
#include "host/shell/DBSettingDlg.h"
#include "host/shell/DevTabView.h"
#include "host/shell/ShutDownDlg.h"
#include "host/shell/FrameCommandRules.h"
#include "host/shell/TipsPannelDlg.h"
#include "host/shell/UserMannageDlg.h"
#include "host/shell/ViewerSign.h"
#include "host/shell/WorkModeDlg.h"

#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/map/MapIds.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/registry/StationEqu.h"
#include "core/shell/AutoRun.h"
#include "core/shell/DbSettings.h"
#include "core/shell/HostIds.h"
#include "core/shell/LoginModel.h"
#include "core/shell/MainFrameSheetHost.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ProgramLauncher.h"
#include "core/shell/ShellFrameState.h"
#include "core/shell/ShellGlobals.h"

#include <QAction>
#include <QCoreApplication>

using namespace HostIds;
using namespace FrameCommandRules;

// Every menu and tray command arrives here. Commands that NeedsSuperuser marks are refused with a
// prompt before any handler runs. Otherwise the handlers are tried in turn: stations, windows,
// analysis, then programs. Each returns true once it has claimed the id. Whatever none claims
// falls to OnSettingsCommand, which ignores ids it does not know.
void CMainFrame::OnCommand(int id)
{
    if (NeedsSuperuser(id) && !Session::Current().Superuser()) {
        ShowMessage(LoadResString(kStrNeedSuperuser), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The chain stops at the first handler that returns true, so an id claimed by two handlers
    // only ever reaches the earlier one.
    if (!OnStationCommand(id) && !OnWindowCommand(id) && !OnAnalysisCommand(id) && !OnProgramCommand(id))
        OnSettingsCommand(id);
    // Qt has already flipped a checkable item's mark by the time its command runs; this sets the
    // database and auto-run marks back from the frame's own state.
    ShowCommandMarks();
}

bool CMainFrame::OnStationCommand(int id)
{
    // Read once before the switch; only the channel start and close cases use it, and they act on
    // the station selected at the moment of the command.
    const int current = m_state->Status().CurStation().FacIndex;
    switch (id) {
    case kCmdDeviceConfig:
        OpenStationSheet(false);
        return true;
    case kCmdCreateDevice:
        OpenStationSheet(true);
        return true;
    case kCmdDeleteDevice:
        // Deleting reuses the station-changed path with STATION_DELETE for the current station, so
        // the same followers hear about it as for any other change.
        OnStationChanged(m_state->Status().CurStation(), STATION_DELETE);
        return true;
    case kCmdStartComm:
        StartChannel(current);
        return true;
    case kCmdCloseComm:
        CloseChannel(current);
        return true;
    case kCmdConnectServer:
        m_shell->OnConnectServer();
        return true;
    case kCmdStartServer:
        m_shell->OnStartServer();
        return true;
    case kCmdImportHistory:
        OnImportHistory();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnWindowCommand(int id)
{
    switch (id) {
    case kCmdLanguage:
        OnLanguageSwitch();
        return true;
    case kCmdXmlOut:
        m_monitor->OnXmlOut(this);
        return true;
    case kCmdAlarmSettings:
        OnAlarmSettings();
        return true;
    case kCmdSmsSettings:
        m_monitor->OnSmsSettings(this);
        return true;
    case kCmdOpenMap:
        OnOpenMap();
        return true;
    case kCmdAbout: {
        // A modal dialog on the stack, gone when exec returns.
        CAboutDlg about(this);
        about.exec();
        return true;
    }
    case kCmdShowMain:
        RaiseMainWindow();
        return true;
    case kCmdBalloons:
        OnToggleBalloons();
        return true;
    case kCmdExit:
        // Goes through the frame's normal close handling rather than quitting outright.
        close();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnAnalysisCommand(int id)
{
    switch (id) {
    case kCmdDataQuery:
        OnDataQuery();
        return true;
    case kCmdDataWaveform:
    case kCmdWeatherChart:
        OnCurveCommand(id);
        return true;
    // This id is declared on the dialog class rather than among HostIds.
    case CDlgSpecial::kCommandId:
        OnSpecialStatistics();
        return true;
    case kCmdDataStatistics:
        OnDataStatistics();
        return true;
    case kCmdWindRose:
        OnWindRose();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnProgramCommand(int id)
{
    switch (id) {
    case kCmdAutoRun:
        // The auto-run handler returns the new state, which is kept so ShowCommandMarks shows it.
        m_autoRunChecked =
            AutoRun::OnAutoRunCommand(m_folder, m_autoRunChecked, QCoreApplication::applicationFilePath());
        return true;
    case kCmdDataBackup: {
        // A copy of databases that a delete has not finished in, or one put in
        // their place, would keep their numbers apart.
        if (m_state->DeleteUnderWay()) {
            ShowMessage(m_state->DeleteRefusalText(), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
            // The command counts as handled even when refused, so no later handler sees it.
            return true;
        }
        // The backup covers two stores: the data database and the station database under the
        // program folder.
        const DatabaseBackup::Sources sources{m_state->DataDb().Settings(),
                                              StationRegistry::StationDbSettings(m_folder)};
        // The frame's station reload is handed over so the dialog can ask for it.
        CDataBkpDlg dialog(m_folder, sources, [this] { OnReloadStations(); }, this);
        // Two callbacks: the first asks the realtime intake to hold the data database and passes
        // on the dialog's callback for when it is closed; the second releases it.
        dialog.SetDataHold(
            [this](std::function<void()> closed) { m_monitor->Intake().HoldDataDb(std::move(closed)); },
            [this] { m_monitor->Intake().ReleaseDataDb(); });
        dialog.exec();
        return true;
    }
    default:
        break;
    }
    // An empty result means the id names no companion program; returning false then lets
    // OnSettingsCommand try it. The help target goes through OpenHelp so the viewer sign can
    // follow it.
    const auto target = LaunchTarget(id);
    if (target == ProgramLauncher::Target::Help)
        OpenHelp();
    else if (target)
        ProgramLauncher(m_folder, QCoreApplication::applicationDirPath()).OnLaunchCommand(*target);
    return target.has_value();
}

void CMainFrame::OpenHelp()
{
    // The viewer is not waited for: it may end after the window.
    const QPointer<ViewerSign> sign(m_helpSign.get());
    // The QPointer turns null if the sign is destroyed, so a report that comes after the frame has
    // gone touches nothing.
    ProgramLauncher(m_folder, QCoreApplication::applicationDirPath()).OpenHelp([sign](bool starting) {
        if (sign)
            sign->Set(starting);
    });
}

void CMainFrame::OnImportHistory()
{
    // Made once, modeless and parented to the frame; later commands only bring the same dialog
    // forward.
    if (!m_dlgLoadHisdata)
        m_dlgLoadHisdata = new CLoadHisdataDlg(m_state->Registry(), m_state->DataDb().Settings(), this);
    m_dlgLoadHisdata->show();
    m_dlgLoadHisdata->raise();
    m_dlgLoadHisdata->activateWindow();
}

void CMainFrame::OnOpenMap()
{
    if (!m_mapDlg) {
        // Owned through the unique_ptr with no parent. Connecting only at creation keeps repeated
        // opens from adding a second feed of realtime values.
        m_mapDlg = std::make_unique<CGoogleMapDlg>(*m_state, m_folder);
        connect(&m_monitor->Intake(), &RealtimeIntake::realtimeValues, m_mapDlg.get(),
                &CGoogleMapDlg::OnRealtimeData);
    }
    m_mapDlg->show();
    m_mapDlg->raise();
    m_mapDlg->activateWindow();
}

void CMainFrame::OnAlarmSettings()
{
    if (!m_dlgSetAlarm) {
        // Made once. It is registered with the tab view as a station follower so it keeps up with
        // the selected station while it stays open.
        m_dlgSetAlarm = new CSetAlarmDlg(*m_state, m_state->Status(), &m_monitor->Sound(), m_folder, this);
        m_tabView->AddStationFollower(m_dlgSetAlarm);
    }
    m_dlgSetAlarm->show();
    m_dlgSetAlarm->raise();
}

void CMainFrame::OnDataQuery()
{
    CDataQueryDlg dlg(this);
    dlg.SetConnectionString(m_state->DataDb().Settings());
    // Each analysis dialog gets the data database settings and a fresh station list built from the
    // current snapshot and the registry.
    dlg.StationList() = BuildStationEquList(m_state->StationSnapshot(), m_state->Registry());
    dlg.SetSuperuser(Session::Current().Superuser());
    dlg.exec();
}

void CMainFrame::OnCurveCommand(int id)
{
    const QList<CStationEqu> stations = BuildStationEquList(m_state->StationSnapshot(), m_state->Registry());
    if (id == kCmdDataWaveform) {
        // Only the waveform and weather chart ids reach this method; anything other than the
        // waveform id gets the day-curve dialog.
        CWaveChartDlg dlg(this);
        dlg.SetConnectionString(m_state->DataDb().Settings());
        dlg.StationList() = stations;
        dlg.exec();
        return;
    }
    CDlgDayWave dlg(m_folder, this);
    dlg.SetConnectionString(m_state->DataDb().Settings());
    dlg.StationList() = stations;
    dlg.exec();
}

void CMainFrame::OnSpecialStatistics()
{
    CDlgSpecial dlg(m_folder, this);
    dlg.SetConnectionString(m_state->DataDb().Settings());
    // Unlike the other analysis dialogs, this list is built with the Special channel selection.
    dlg.StationList() = BuildStationEquList(m_state->StationSnapshot(), m_state->Registry(), StationEquChannels::Special);
    dlg.exec();
}

void CMainFrame::OnDataStatistics()
{
    CDataCountDlg dlg(this);
    dlg.SetConnectionString(m_state->DataDb().Settings());
    dlg.StationList() = BuildStationEquList(m_state->StationSnapshot(), m_state->Registry());
    dlg.exec();
}

void CMainFrame::OnWindRose()
{
    // The wind rose dialog also gets a control factory made from the control registry path under
    // the program folder.
    CRoseDlg dlg(ControlFactory(ControlRegistryPath(m_folder)), this);
    dlg.SetConnectionString(m_state->DataDb().Settings());
    dlg.StationList() = BuildStationEquList(m_state->StationSnapshot(), m_state->Registry());
    dlg.exec();
}

void CMainFrame::OnSettingsCommand(int id)
{
    switch (id) {
    case kCmdUserManage: {
        // Returns without opening the dialog when SuperuserOnly refuses.
        if (!SuperuserOnly())
            return;
        CUserMannageDlg dlg(LoginModel::UserDbSettings(m_folder), this);
        dlg.exec();
        break;
    }
    case kCmdWorkMode: {
        if (!SuperuserOnly())
            return;
        CWorkModeDlg dlg(*m_shell, this);
        dlg.exec();
        break;
    }
    case kCmdAccess:
    case kCmdSqlServer: {
        // A checkable item has toggled by the time its command arrives; the
        // marks show the kind of this run and stay until the next start.
        QAction* item = m_actions.value(id);
        // This works out the mark as it was before the click. Example: an unchecked item is
        // chosen, Qt checks it, isChecked is true, so checked is false and the item is set back
        // unchecked. A missing or non-checkable item gives false.
        const bool checked = item && item->isCheckable() && !item->isChecked();
        if (item)
            item->setChecked(checked);
        if (id == kCmdAccess) {
            DbSettings::ChooseEmbedded(m_folder, checked);
        } else if (SuperuserOnly()) {
            DbSettings::ChooseServer(m_folder, checked, [this] {
                CDBSettingDlg dlg(m_folder, m_state->DataDb().DbType(), this);
                return dlg.exec() == QDialog::Accepted;
            });
        }
        break;
    }
    case kCmdShutDown:
        // A modeless dialog, shown and brought forward.
        ShutDownDlg()->show();
        ShutDownDlg()->raise();
        break;
    case kCmdMonitorPanel:
        ShowTipsPannel();
        break;
    default:
        break;
    }
}

void CMainFrame::ShowTipsPannel()
{
    // Once built, the panel is only shown again.
    if (m_dlgTipsPannel) {
        m_dlgTipsPannel->ShowAgain();
        return;
    }
    // On first use the panel is built and wired up: it gets the newest-record source, joins the
    // tab view, popups are told to keep clear of it, and it is given the current station. Only
    // then is it placed and shown.
    m_dlgTipsPannel = new CTipsPannelDlg(m_state->Registry(), this);
    // A station shown anew starts from what it sent last, kept for its curve
    // (made invalid when the station's channels changed).
    m_dlgTipsPannel->SetNewestRecord([this](int FacIndex, double values[16], QString& timeText) {
        // Returns false when there is no curve buffer for the station, when the buffer is invalid,
        // or when it is empty; the panel then starts without values.
        const CurveBuffer* curve = m_monitor->Intake().Curve(FacIndex);
        if (!curve || !curve->valid || curve->count == 0)
            return false;
        curve->Newest(values);
        timeText = curve->NewestTime();
        return true;
    });
    m_tabView->SetMonitorPanel(m_dlgTipsPannel);
    m_monitor->PopUps().KeepClearOf(m_dlgTipsPannel);
    m_dlgTipsPannel->OnStationChanged(m_state->Status().CurStation());
    m_dlgTipsPannel->PlaceOnScreen();
    m_dlgTipsPannel->ShowAgain(true);
}

bool CMainFrame::UpdateTipsPanel(const double values[16])
{
    // False while the panel has never been opened.
    return m_dlgTipsPannel && m_dlgTipsPannel->UpdateValues(values);
}

void CMainFrame::OpenStationSheet(bool add)
{
    // Station settings are the superuser's; there must be a station to change.
    if (!Session::Current().Superuser() || (!add && m_state->Status().CurStation().FacIndex < 1))
        return;
    // Lives on the stack only as long as the modal sheet, and wraps the registry, status, state
    // and comms the sheet edits through.
    MainFrameSheetHost host(m_state->Registry(), m_state->Status(), *m_state, m_state->Comms());
    CSheetModifyDev sheet(LoadResString(HostIds::kStrDeviceSheet), host, this);
    sheet.SetEvaporationHandler([this, &sheet](int FacIndex, int channel) {
        // Parented to the sheet so it opens over it.
        CEvapDlg water(m_folder, &sheet);
        water.SetStation(FacIndex, channel);
        water.exec();
    });
    // An added station starts blank; a modified one starts from the current station.
    if (add)
        sheet.Model().BeginAdd();
    else
        sheet.Model().BeginModify(m_state->Status().CurStation());
    sheet.exec();
}

void CMainFrame::OnLanguageSwitch()
{
    if (ShowMessage(LoadResString(kStrLanguage), QString(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Only the next start changes language: every text of this run, the close
    // question included, stays in the language it started with.
    const int language = m_savedLanguage == 0 ? 1 : 0;
    QString error;
    if (!ProgramConfig(m_folder).SetLanguageType(language, &error)) {
        // The next start would keep the old language: nothing to close for.
        ShowSettingsNotSaved(m_folder.ConfigIni(), error);
        return;
    }
    // Updated only after the write succeeds, so a second switch in the same run toggles back.
    m_savedLanguage = language;
    // Queued, so the close runs after this command has returned to the event loop.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
