#include "host/shell/MainFrame.h"

#include "host/acquisition/LoadHisdataDlg.h"
#include "host/acquisition/ParamCfgFormView.h"
#include "host/analysis/DataCountDlg.h"
#include "host/analysis/DataQueryDlg.h"
#include "host/analysis/DlgDayWave.h"
#include "host/analysis/WaveChartDlg.h"
#include "host/analysis/DlgSpecial.h"
#include "host/analysis/EvapDlg.h"
#include "host/analysis/RoseDlg.h"
#include "host/monitor/GoogleMapDlg.h"
#include "host/monitor/HisDataFormView.h"
#include "host/monitor/MonitorServices.h"
#include "host/monitor/SetAlarmDlg.h"
#include "host/realtime/CurDataFormView.h"
#include "host/registry/SheetModifyDev.h"
#include "host/shell/AboutDlg.h"
#include "host/shell/DBSettingDlg.h"
#include "host/shell/DevTabView.h"
#include "host/shell/DevTreeView.h"
#include "host/shell/ShellPictures.h"
#include "host/registry/DataBkpDlg.h"
#include "host/shell/ShutDownDlg.h"
#include "host/shell/TipsPannelDlg.h"
#include "host/shell/UserMannageDlg.h"
#include "host/shell/WorkModeDlg.h"

#include "ui/MenuBuilder.h"
#include "ui/MyDrawMenu.h"
#include "ui/MySplitterWnd.h"
#include "ui/UiTexts.h"
#include "core/acquisition/CommDlg.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/map/MapIds.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/realtime/RealtimeIds.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationEqu.h"
#include "core/registry/StationRecord.h"
#include "core/shell/AutoRun.h"
#include "core/shell/ClockText.h"
#include "core/shell/HostIds.h"
#include "core/shell/ProgramLauncher.h"
#include "core/shell/MainFrameSheetHost.h"
#include "core/shell/ShellGlobals.h"

#include <QAction>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <optional>

using namespace Qt::StringLiterals;

using namespace HostIds;

namespace {

// The programs of the menus, by command.
std::optional<ProgramLauncher::Target> LaunchTarget(int id)
{
    using ProgramLauncher::Target;
    switch (id) {
    case kCmdDataReport: return Target::ReportProgram;
    case kCmdWebServer: return Target::WebSetup;
    case kCmdSerialTerminal: return Target::SerialTerminal;
    case kCmdPortMonitor: return Target::PortMonitor;
    case kCmdDiskFormat: return Target::DiskFormat;
    case kCmdHelp: return Target::Help;
    default: return std::nullopt;
    }
}

// The commands that work in this build; the others belong to windows that do
// not exist yet and stay greyed.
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
    case CDlgSpecial::kCommandId:
    case kCmdOpenMap:
    case kCmdSmsSettings:
        return true;
    default:
        return LaunchTarget(id).has_value();
    }
}

// Destructive and configuration commands: the superuser's only.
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
    return CommandAvailable(id) && (!NeedsSuperuser(id) || Session::Current().Superuser());
}


} // namespace

CMainFrame::CMainFrame()
{
    setWindowTitle(LoadResString(kStrTitle));
    setWindowIcon(ShellPictures::AppIcon());
    setMinimumSize(600, 400);
    resize(1024, 700);
    m_savedLanguage = Session::Current().language;

    OnCreateClient();
    CreateStatusBar();
    CreateMenus();
    m_state.Status().SetStatusText(LoadResString(kStrWelcome));
    connect(&m_clock, &QTimer::timeout, this, &CMainFrame::OnTimer);
    m_clock.start(kClockInterval);

    const ShellFrameState::MenuMarks marks = m_shell.ReadMainConfig();
    ApplyMenuMarks(marks);
    m_tabView->SetWorkMode(m_shell.WorkMode());
    m_tree->SetWorkMode(m_shell.WorkMode());
    AddTrayIcon();
    // The frame's clock carries out the daily shutdown for the whole run.
    m_shutdown.Load(QDateTime::currentDateTime());
    m_state.Registry().ConnectDB();
    m_state.InitEquInfo();
    m_state.Registry().Catalogue().InitEleInfo();
    m_state.Registry().Catalogue().FillStationElementRanges();
    m_state.OnCreateTable();
    m_monitor = std::make_unique<MonitorServices>(m_state, m_shell, this);
    AddRealtimePage();

    // The views' first update: the tree fills itself from the station list.
    m_tree->OnInitialUpdate();
    if (m_history)
        m_history->OnInitialUpdate();
}

CMainFrame::~CMainFrame()
{
    m_state.CloseAllComm();
}

// --- The Real-time page
void CMainFrame::AddRealtimePage()
{
    auto* realtime = new CCurDataFormView(m_state, m_state.Status(), m_state.Comms(), &m_monitor->Intake(),
                                         m_shell.WorkMode());
    realtime->SetStationTree(m_tree);
    m_tabView->SetPage(0, realtime);
    connect(&m_state, &MainFrameState::realtimeData, realtime,
            [realtime](int FacIndex, const COneData& record) { realtime->OnRealtimeData(&record, FacIndex); });
    realtime->OnInitialUpdate();
}

CCurDataFormView* CMainFrame::RealtimeView() const
{
    return dynamic_cast<CCurDataFormView*>(m_tabView->widget(0));
}
// ---

void CMainFrame::OnCreateClient()
{
    m_wndSplitter = new CMySplitterWnd(Qt::Horizontal, this);
    m_tree = new CDevTreeView(m_state.Registry(), m_state.Status());
    m_tabView = new CDevTabView;
    m_tabView->SetPage(2, new CParamCfgFormView(m_state, m_state.Status(), m_state.Comms()));
    // The history page, its batches and its marks in the station tree.
    m_history = new CHisDataFormView(m_state, m_state.Status(), m_state.Comms());
    m_tabView->SetPage(1, m_history);
    connect(&m_state, &MainFrameState::historyData, m_history,
            [this](int FacIndex, const QList<COneData>& batch) { m_history->OnHistoryData(FacIndex, &batch); });
    m_wndSplitter->addWidget(m_tree);
    m_wndSplitter->addWidget(m_tabView);
    m_wndSplitter->setStretchFactor(0, 1);
    m_wndSplitter->setStretchFactor(1, 3);
    m_wndSplitter->installEventFilter(this);
    m_tree->SetTabView(m_tabView);
    connect(m_history, &CHisDataFormView::historyAutoDownloadChanged, m_tree, &CDevTreeView::SetHistoryAutoDownload);
    connect(m_history, &CHisDataFormView::historyCycleChanged, m_tree, &CDevTreeView::SetHistoryCycle);
    connect(m_tree, &CDevTreeView::commandRequested, this, &CMainFrame::OnCommand);
    connect(&m_state, &MainFrameState::commStateChanged, m_tree, &CDevTreeView::SetCommState);
    // The pages' station-change message.
    connect(&m_state, &MainFrameState::stationChanged, this, &CMainFrame::OnStationChanged);
    // The monitoring panel follows the current station's records.
    connect(&m_state, &MainFrameState::realtimeData, this,
            [this](int, const COneData& record) { UpdateTipsPanel(record.value.data()); });
    setCentralWidget(m_wndSplitter);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The tree keeps a quarter of the width; the bar cannot be dragged.
    if (watched == m_wndSplitter && event->type() == QEvent::Resize) {
        const int width = m_wndSplitter->width() - m_wndSplitter->handleWidth();
        m_wndSplitter->setSizes({width / 4, width - width / 4});
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    for (int pane = 0; pane < 2; ++pane) {
        m_statusPanes[pane] = new QLabel;
        m_statusPanes[pane]->setFrameShape(QFrame::Panel);
        m_statusPanes[pane]->setFrameShadow(QFrame::Sunken);
        m_statusPanes[pane]->setMinimumWidth(1);
        bar->addWidget(m_statusPanes[pane], pane == 0 ? 5 : 1);
    }
    m_statusPanes[1]->setText(LoadResString(kStrClock));
    connect(&m_state, &MainFrameState::statusTextChanged, m_statusPanes[0], &QLabel::setText);

    // Station texts change with every poll; a failing store must stay in sight.
    QLabel* store = m_statusPanes[2] = new QLabel;
    store->setFrameShape(QFrame::Panel);
    store->setFrameShadow(QFrame::Sunken);
    store->setMinimumWidth(1);
    store->setStyleSheet(u"QLabel { color: #b00000; }"_s);
    bar->insertWidget(1, store, 3);
    const auto showStore = [store](const QString& text) {
        store->setText(text);
        store->setToolTip(text);
        store->setVisible(!text.isEmpty());
    };
    showStore(m_state.Status().StoreStatus());
    connect(&m_state.Status(), &FrameStatus::storeStatusChanged, store, showStore);
}

QString CMainFrame::StatusPaneText(int pane) const
{
    return pane >= 0 && pane <= 2 ? m_statusPanes[pane]->text() : QString();
}

bool CMainFrame::StorePaneVisible() const
{
    return !m_statusPanes[2]->isHidden();
}

void CMainFrame::OnTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_statusPanes[1]->setText(ClockText(now));
    m_shutdown.Tick(now);
}

CShutDownDlg* CMainFrame::ShutDownDlg()
{
    if (!m_dlgShutDown)
        m_dlgShutDown = new CShutDownDlg(m_shutdown, this);
    return m_dlgShutDown;
}

void CMainFrame::CreateMenus()
{
    MenuBuilder::FillMenuBar(menuBar(), UiTexts::MenuItems(kMenuMain), m_actions);
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        it.value()->setEnabled(CommandEnabled(it.key()));
        connect(it.value(), &QAction::triggered, this, [this, id = it.key()] { OnCommand(id); });
    }
    for (const int id : {kCmdAccess, kCmdSqlServer, kCmdAutoRun}) {
        if (QAction* action = m_actions.value(id))
            action->setCheckable(true);
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        AddTrayCommandsToWindowMenu();
    m_menu = new CMyDrawMenu;
    m_menu->ChangeMenuItem(menuBar(), this);
}

void CMainFrame::AddTrayCommandsToWindowMenu()
{
    // A desktop without a notification area would leave the tray's commands
    // (the monitoring panel among them) out of reach: the Window menu has them.
    QMenu* window = nullptr;
    if (QAction* map = m_actions.value(kCmdOpenMap))
        window = qobject_cast<QMenu*>(map->parent());
    const QList<UiTexts::MenuItem> popups = UiTexts::MenuItems(kMenuPopups);
    if (!window || popups.size() < 2)
        return;
    window->addSeparator();
    for (const UiTexts::MenuItem& item : popups[1].items) {
        if (item.id != kCmdShowMain && item.id != kCmdBalloons && item.id != kCmdMonitorPanel)
            continue;
        QAction* action = window->addAction(item.text);
        action->setData(item.id);
        m_actions.insert(item.id, action);
        action->setEnabled(CommandEnabled(item.id));
        connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
        if (item.id == kCmdBalloons) {
            action->setCheckable(true);
            action->setChecked(m_state.Status().ShowPrompt());
        }
    }
}

void CMainFrame::ApplyMenuMarks(const ShellFrameState::MenuMarks& marks)
{
    m_checkedDbCommand = marks.checkedDbCommand;
    m_autoRunChecked = marks.autoRunChecked;
    ShowCommandMarks();
    for (const int id : marks.removedCommands)
        MenuBuilder::RemoveCommand(m_actions, id);
    if (marks.removeManagementMenu && !menuBar()->actions().isEmpty()) {
        QAction* management = menuBar()->actions().first();
        if (QMenu* menu = management->menu()) {
            for (QAction* action : menu->findChildren<QAction*>())
                m_actions.remove(action->data().toInt());
        }
        menuBar()->removeAction(management);
        delete management->menu();
    }
}

void CMainFrame::ShowCommandMarks()
{
    // A checkable item turns its mark over when chosen; the marks show the
    // frame's state, which only the handlers change.
    for (const int id : {kCmdAccess, kCmdSqlServer}) {
        if (QAction* db = m_actions.value(id))
            db->setChecked(id == m_checkedDbCommand);
    }
    if (QAction* autoRun = m_actions.value(kCmdAutoRun))
        autoRun->setChecked(m_autoRunChecked);
}

void CMainFrame::AddTrayIcon()
{
    m_tray = new QSystemTrayIcon(ShellPictures::AppIcon(), this);
    m_tray->setToolTip(LoadResString(kStrTip).left(127));
    connect(m_tray, &QSystemTrayIcon::activated, this, &CMainFrame::OnTrayNotify);
    connect(&m_state, &MainFrameState::trayBalloonRequested, this, &CMainFrame::ShowBalloon);
    m_tray->show();
}

void CMainFrame::ShowBalloon(const QString& title, const QString& text)
{
    if (!m_tray || !m_tray->isVisible())
        return;
    if (text.isEmpty()) {
        // An empty text takes the balloon down; the tray offers no call for
        // that, showing the icon anew drops its pending notification.
        if (!m_balloonText.isEmpty()) {
            m_tray->hide();
            m_tray->show();
        }
        m_balloonText.clear();
        return;
    }
    m_balloonText = text;
    m_tray->showMessage(title, text, QSystemTrayIcon::Information, 1000);
}

QMenu* CMainFrame::CreateTrayMenu()
{
    const QList<UiTexts::MenuItem> resource = UiTexts::MenuItems(kMenuPopups);
    auto* menu = new QMenu(this);
    QHash<int, QAction*> actions;
    if (resource.size() > 1)
        MenuBuilder::FillMenu(menu, resource[1].items, actions);
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        it.value()->setEnabled(CommandEnabled(it.key()));
        connect(it.value(), &QAction::triggered, this, [this, id = it.key()] { OnCommand(id); });
    }
    if (QAction* balloons = actions.value(kCmdBalloons)) {
        balloons->setCheckable(true);
        balloons->setChecked(m_state.Status().ShowPrompt());
    }
    auto* look = new CMyDrawMenu;
    look->ChangeMenuItem(menu, nullptr, false);
    return menu;
}

void CMainFrame::OnTrayNotify(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Context) {
        QMenu* menu = CreateTrayMenu();
        menu->exec(QCursor::pos());
        delete menu;
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        RaiseMainWindow();
    }
}

void CMainFrame::RaiseMainWindow(bool alwaysMaximise)
{
    if (alwaysMaximise || isMinimized() || !isVisible())
        showMaximized();
    raise();
    activateWindow();
}

int CMainFrame::OnResizeTabView()
{
    m_tree->SelectFirstStation();
    const int width = centralWidget()->width() - m_tree->width();
    m_tabView->OnResizeTabView(width, m_tree->height());
    return 0;
}

int CMainFrame::OnStationChanged(const CStationRecord& record, int code)
{
    // The tab view hands every change on to the monitoring panel too.
    const auto toPanel = [this](const CStationRecord& station) {
        if (m_dlgTipsPannel)
            m_dlgTipsPannel->OnStationChanged(station);
    };
    CStationRecord copy = record;
    switch (code) {
    case STATION_MODIFY:
        if (m_state.UpdateStation(copy.FacIndex, copy, true))
            m_state.Status().SetCurStation(copy);
        m_tabView->OnStationChanged(m_state.Status().CurStation(), STATION_MODIFY);
        toPanel(m_state.Status().CurStation());
        m_tree->OnStationChanged(m_state.Status().CurStation(), STATION_MODIFY);
        break;
    case STATION_ADD:
        if (m_state.AddStation(copy, true))
            m_state.Status().SetCurStation(copy);
        m_tabView->OnStationChanged(m_state.Status().CurStation(), STATION_ADD);
        toPanel(m_state.Status().CurStation());
        m_tree->OnStationChanged(m_state.Status().CurStation(), STATION_ADD);
        break;
    case STATION_DELETE: {
        // The operator decides whether the station's own data rows go with it;
        // otherwise they stay, under number 0. A database that could not move
        // its rows was reported; the station is gone all the same.
        const int count = m_state.GetStationCount();
        if (copy.FacIndex < 1 || copy.FacIndex > count)
            break;
        const MainFrameState::DeleteAnswer answer = MainFrameState::AskDeleteStation(copy);
        if (answer == MainFrameState::DeleteAnswer::Cancel)
            break;
        const bool deleteRows = answer == MainFrameState::DeleteAnswer::DeleteRows;
        // Rows still on their way to the data file must be stored under the
        // station numbers they were taken with, before the numbers move.
        m_monitor->Intake().Flush();
        if (m_state.DeleteStation(copy.FacIndex, deleteRows) || m_state.GetStationCount() < count) {
            m_monitor->Intake().RemoveStation(copy.FacIndex);
            m_tabView->OnStationChanged(copy, STATION_DELETE);
            toPanel(copy);
            m_tree->OnStationChanged(copy, STATION_DELETE);
            // The text of the station that went must not stand for the new current one.
            m_state.Status().SetStatusText(QString());
        }
        break;
    }
    default:
        m_tabView->OnStationChanged(copy, code);
        toPanel(copy);
        m_tree->OnStationChanged(copy, code);
        break;
    }
    return 0;
}

CHisDataFormView* CMainFrame::HistoryView() const
{
    return m_history;
}

void CMainFrame::OnAlarmSettings()
{
    if (!m_dlgSetAlarm) {
        m_dlgSetAlarm = new CSetAlarmDlg(m_state, m_state.Status(), &m_monitor->Sound(), this);
        m_tabView->AddStationFollower(m_dlgSetAlarm);
    }
    m_dlgSetAlarm->show();
    m_dlgSetAlarm->raise();
}

int CMainFrame::OnStartAllComm()
{
    m_state.OnStartAllComm();
    return 0;
}

int CMainFrame::OnReloadStations()
{
    // As at start-up: stations, their elements and ranges, tree, channels.
    m_state.InitEquInfo();
    m_state.Registry().Catalogue().InitEleInfo();
    m_state.Registry().Catalogue().FillStationElementRanges();
    m_tree->FillTree();
    m_tree->SelectFirstStation();
    OnStartAllComm();
    return 0;
}

void CMainFrame::StartChannel(int FacIndex)
{
    if (CCommDlg* dlg = m_state.Comms().GetCommDlg(FacIndex)) {
        dlg->OpenChannel();
        dlg->StartChannel();
    }
}

void CMainFrame::CloseChannel(int FacIndex)
{
    if (CCommDlg* dlg = m_state.Comms().GetCommDlg(FacIndex))
        dlg->CloseChannel();
}

void CMainFrame::OnCommand(int id)
{
    const int current = m_state.Status().CurStation().FacIndex;
    if (NeedsSuperuser(id) && !Session::Current().Superuser()) {
        ShowMessage(LoadResString(kStrNeedSuperuser), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return;
    }
    switch (id) {
    case kCmdDeviceConfig:
        OpenStationSheet(false);
        break;
    case kCmdCreateDevice:
        OpenStationSheet(true);
        break;
    case kCmdDeleteDevice:
        OnStationChanged(m_state.Status().CurStation(), STATION_DELETE);
        break;
    case kCmdStartComm:
        StartChannel(current);
        break;
    case kCmdCloseComm:
        CloseChannel(current);
        break;
    case kCmdConnectServer:
        m_shell.OnConnectServer();
        break;
    case kCmdStartServer:
        m_shell.OnStartServer();
        break;
    case kCmdLanguage:
        OnLanguageSwitch();
        break;
    case kCmdXmlOut:
        m_monitor->OnXmlOut(this);
        break;
    case kCmdAlarmSettings:
        OnAlarmSettings();
        break;
    case kCmdSmsSettings:
        m_monitor->OnSmsSettings(this);
        break;
    case kCmdDataQuery:
        OnDataQuery();
        break;
    case kCmdDataWaveform:
    case kCmdWeatherChart:
        OnCurveCommand(id);
        break;
    case CDlgSpecial::kCommandId:
        OnSpecialStatistics();
        break;
    case kCmdDataStatistics:
        OnDataStatistics();
        break;
    case kCmdWindRose:
        OnWindRose();
        break;
    case kCmdAbout: {
        CAboutDlg about(this);
        about.exec();
        break;
    }
    case kCmdShowMain:
        RaiseMainWindow();
        break;
    case kCmdBalloons:
        OnToggleBalloons();
        break;
    case kCmdExit:
        close();
        break;
    case kCmdImportHistory:
        OnImportHistory();
        break;
    case kCmdOpenMap:
        OnOpenMap();
        break;
    case kCmdAutoRun:
        m_autoRunChecked = AutoRun::OnAutoRunCommand(m_autoRunChecked, QCoreApplication::applicationFilePath());
        break;
    case kCmdDataBackup: {
        const DatabaseBackup::Sources sources{m_state.GetDataDbConnectionString(), StationRegistry::StationDbSettings()};
        CDataBkpDlg dialog(sources, [this] { OnReloadStations(); }, this);
        dialog.exec();
        break;
    }
    default:
        if (const auto target = LaunchTarget(id))
            ProgramLauncher::OnLaunchCommand(*target);
        else
            OnSettingsCommand(id);
        break;
    }
    ShowCommandMarks();
}

void CMainFrame::OnImportHistory()
{
    if (!m_dlgLoadHisdata)
        m_dlgLoadHisdata = new CLoadHisdataDlg(m_state.Registry(), m_state.GetDataDbConnectionString(), this);
    m_dlgLoadHisdata->show();
    m_dlgLoadHisdata->raise();
    m_dlgLoadHisdata->activateWindow();
}

void CMainFrame::OnOpenMap()
{
    if (!m_mapDlg) {
        m_mapDlg = std::make_unique<CGoogleMapDlg>(m_state);
        connect(&m_monitor->Intake(), &RealtimeIntake::realtimeValues, m_mapDlg.get(),
                &CGoogleMapDlg::OnRealtimeData);
    }
    m_mapDlg->show();
    m_mapDlg->raise();
    m_mapDlg->activateWindow();
}

void CMainFrame::OnDataQuery()
{
    CDataQueryDlg dlg(this);
    dlg.SetConnectionString(m_state.GetDataDbConnectionString());
    dlg.StationList() = BuildStationEquList(m_state.StationSnapshot(), m_state.Registry());
    dlg.SetSuperuser(Session::Current().Superuser());
    dlg.exec();
}

void CMainFrame::OnCurveCommand(int id)
{
    const QList<CStationEqu> stations = BuildStationEquList(m_state.StationSnapshot(), m_state.Registry());
    if (id == kCmdDataWaveform) {
        CWaveChartDlg dlg(this);
        dlg.SetConnectionString(m_state.GetDataDbConnectionString());
        dlg.StationList() = stations;
        dlg.exec();
        return;
    }
    CDlgDayWave dlg(this);
    dlg.SetConnectionString(m_state.GetDataDbConnectionString());
    dlg.StationList() = stations;
    dlg.exec();
}

void CMainFrame::OnSpecialStatistics()
{
    CDlgSpecial dlg(this);
    dlg.SetConnectionString(m_state.GetDataDbConnectionString());
    dlg.StationList() = BuildStationEquList(m_state.StationSnapshot(), m_state.Registry(), StationEquChannels::Special);
    dlg.exec();
}

void CMainFrame::OnDataStatistics()
{
    CDataCountDlg dlg(this);
    dlg.SetConnectionString(m_state.GetDataDbConnectionString());
    dlg.StationList() = BuildStationEquList(m_state.StationSnapshot(), m_state.Registry());
    dlg.exec();
}

void CMainFrame::OnWindRose()
{
    CRoseDlg dlg(this);
    dlg.SetConnectionString(m_state.GetDataDbConnectionString());
    dlg.StationList() = BuildStationEquList(m_state.StationSnapshot(), m_state.Registry());
    dlg.exec();
}

void CMainFrame::OnSettingsCommand(int id)
{
    switch (id) {
    case kCmdUserManage: {
        if (!SuperuserOnly())
            return;
        CUserMannageDlg dlg(this);
        dlg.exec();
        break;
    }
    case kCmdWorkMode: {
        if (!SuperuserOnly())
            return;
        CWorkModeDlg dlg(m_shell, this);
        dlg.exec();
        break;
    }
    case kCmdAccess:
    case kCmdSqlServer: {
        // A checkable item has toggled by the time its command arrives; the
        // marks show the kind of this run and stay until the next start.
        QAction* item = m_actions.value(id);
        const bool checked = item && item->isCheckable() && !item->isChecked();
        if (item)
            item->setChecked(checked);
        if (id == kCmdAccess) {
            DbSettings::ChooseEmbedded(checked);
        } else if (SuperuserOnly()) {
            DbSettings::ChooseServer(checked, [this] {
                CDBSettingDlg dlg(this);
                return dlg.exec() == QDialog::Accepted;
            });
        }
        break;
    }
    case kCmdShutDown:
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
    if (m_dlgTipsPannel) {
        m_dlgTipsPannel->ShowAgain();
        return;
    }
    m_dlgTipsPannel = new CTipsPannelDlg(m_state.Registry(), this);
    m_dlgTipsPannel->show();
    m_dlgTipsPannel->PlaceOnScreen();
    m_dlgTipsPannel->raise();
    m_dlgTipsPannel->activateWindow();
    m_dlgTipsPannel->OnStationChanged(m_state.Status().CurStation());
}

bool CMainFrame::UpdateTipsPanel(const double values[16])
{
    return m_dlgTipsPannel && m_dlgTipsPannel->UpdateValues(values);
}

void CMainFrame::OpenStationSheet(bool add)
{
    // Station settings are the superuser's; there must be a station to change.
    if (!Session::Current().Superuser() || (!add && m_state.Status().CurStation().FacIndex < 1))
        return;
    MainFrameSheetHost host(m_state);
    CSheetModifyDev sheet(LoadResString(106), host, this);
    sheet.SetEvaporationHandler([&sheet](int FacIndex, int channel) {
        CEvapDlg water(&sheet);
        water.SetStation(FacIndex, channel);
        water.exec();
    });
    if (add)
        sheet.Model().BeginAdd();
    else
        sheet.Model().BeginModify(m_state.Status().CurStation());
    sheet.exec();
}

void CMainFrame::OnLanguageSwitch()
{
    if (ShowMessage(LoadResString(kStrLanguage), QString(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Only the next start changes language: every text of this run, the close
    // question included, stays in the language it started with.
    m_savedLanguage = m_savedLanguage == 0 ? 1 : 0;
    ProgramConfig().SetLanguageType(m_savedLanguage);
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CMainFrame::OnToggleBalloons()
{
    m_state.Status().SetShowPrompt(!m_state.Status().ShowPrompt());
    ShowBalloon(LoadResString(kStrPrompt), LoadResString(kStrPromptChanged));
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (ShowMessage(LoadResString(kStrQuit), QString(), MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK) {
        event->ignore();
        return;
    }
    CloseInOrder();
    event->accept();
    emit closed();
}

void CMainFrame::CloseInOrder()
{
    m_state.Registry().Catalogue().Clear();
    m_state.CloseAllComm();
    if (m_tray)
        m_tray->hide();
    m_closed = true;
}

void CMainFrame::ShutDown()
{
    if (m_closed)
        return;
    CloseInOrder();
    close();
    emit closed();
}
