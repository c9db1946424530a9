#include "host/shell/MainFrame.h"

#include "host/acquisition/ParamCfgFormView.h"
#include "host/monitor/GoogleMapDlg.h"
#include "host/monitor/HisDataFormView.h"
#include "host/monitor/MonitorServices.h"
#include "host/monitor/SetAlarmDlg.h"
#include "host/realtime/CurDataFormView.h"
#include "host/shell/DevTabView.h"
#include "host/shell/DevTreeView.h"
#include "host/shell/ShellPictures.h"
#include "host/shell/ShutDownDlg.h"
#include "host/shell/TipsPannelDlg.h"
#include "host/shell/ViewerSign.h"

#include "ui/MySplitterWnd.h"
#include "core/acquisition/CommDlg.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRecord.h"
#include "core/shell/ClockText.h"
#include "core/shell/HostIds.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellFrameState.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/TreeColors.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QStatusBar>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace HostIds;

CMainFrame::CMainFrame(const ProgramFolder& folder, CLogFile& log)
    : m_folder(folder)
    , m_log(log)
    , m_state(std::make_unique<MainFrameState>(folder, log))
    , m_shell(std::make_unique<ShellFrameState>(m_state->Status(), m_state->Registry(), m_state->Comms(),
                                                m_state->DataDb(), folder, log))
    , m_shutdown(folder, log)
{
    setWindowTitle(LoadResString(kStrTitle));
    setWindowIcon(ShellPictures::AppIcon());
    setMinimumSize(600, 400);
    resize(1024, 700);
    m_savedLanguage = Session::Current().language;

    OnCreateClient();
    CreateStatusBar();
    m_helpSign = std::make_unique<ViewerSign>(m_state->Status(), LoadResString(kStrOpeningHelp));
    CreateMenus();
    m_state->Status().SetStatusText(LoadResString(kStrWelcome));
    connect(&m_clock, &QTimer::timeout, this, &CMainFrame::OnTimer);
    m_clock.start(kClockInterval);

    const FrameMenuMarks marks = m_shell->ReadMainConfig();
    ApplyMenuMarks(marks);
    m_tabView->SetWorkMode(m_shell->WorkMode());
    m_tree->SetWorkMode(m_shell->WorkMode());
    AddTrayIcon();
    // The frame's clock carries out the daily shutdown for the whole run.
    m_shutdown.Load(QDateTime::currentDateTime());
    m_state->Registry().ConnectDB();
    m_state->InitEquInfo();
    m_state->Registry().Catalogue().InitEleInfo(m_folder);
    m_state->Registry().Catalogue().FillStationElementRanges();
    // Before the windows show the stations: a delete the last run left
    // unfinished may have moved the numbers already.
    const std::optional<StationRemovalRecord> unfinished = m_state->FollowUnfinishedDelete();
    m_state->DataDb().CreateTables();
    m_monitor = std::make_unique<MonitorServices>(m_state->Registry(), m_state->Status(), m_state->Comms(),
                                                  m_state->DataDb().Settings(), *m_shell, m_folder, m_log, this);
    if (unfinished)
        ResumeDelete(*unfinished);
    AddRealtimePage();

    // The views' first update: the tree fills itself from the station list.
    m_tree->OnInitialUpdate();
    if (m_history)
        m_history->OnInitialUpdate();
}

CMainFrame::~CMainFrame()
{
    m_state->CloseAllComm();
}

// --- The Real-time page
void CMainFrame::AddRealtimePage()
{
    auto* realtime = new CCurDataFormView(*m_state, m_state->Status(), m_state->Comms(), &m_monitor->Intake(),
                                         m_shell->WorkMode(), ControlFactory(ControlRegistryPath(m_folder)));
    realtime->SetStationTree(m_tree);
    m_tabView->SetPage(0, realtime);
    connect(m_state.get(), &MainFrameState::realtimeData, realtime,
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
    m_tree = new CDevTreeView(m_state->Registry(), m_state->Status(), TreeColors::DefaultPath(m_folder));
    m_tabView = new CDevTabView;
    m_tabView->SetPage(2, new CParamCfgFormView(*m_state, m_state->Status(), m_state->Comms()));
    // The history page, its batches and its marks in the station tree.
    m_history = new CHisDataFormView(*m_state, m_state->Status(), m_state->Comms());
    m_tabView->SetPage(1, m_history);
    connect(m_state.get(), &MainFrameState::historyData, m_history,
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
    connect(m_state.get(), &MainFrameState::commStateChanged, m_tree, &CDevTreeView::SetCommState);
    // The pages' station-change message.
    connect(m_state.get(), &MainFrameState::stationChanged, this, &CMainFrame::OnStationChanged);
    // The monitoring panel follows the current station's records.
    connect(m_state.get(), &MainFrameState::realtimeData, this,
            [this](int, const COneData& record) { UpdateTipsPanel(record.value.data()); });
    setCentralWidget(m_wndSplitter);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_statusGrid && event->type() == QEvent::Resize)
        ArrangeStatusPanes(true);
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
    // The panes stand in rows of their own, which the bar grows with when the
    // notes of a failing store take a row beneath the station text.
    m_statusGrid = new QWidget;
    auto* rows = new QVBoxLayout(m_statusGrid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    bar->addWidget(m_statusGrid, 1);
    for (int pane = 0; pane < 2; ++pane) {
        m_statusPanes[pane] = new QLabel(m_statusGrid);
        m_statusPanes[pane]->setFrameShape(QFrame::Panel);
        m_statusPanes[pane]->setFrameShadow(QFrame::Sunken);
        m_statusPanes[pane]->setMinimumWidth(1);
    }
    m_statusPanes[1]->setText(LoadResString(kStrClock));
    connect(m_state.get(), &MainFrameState::statusTextChanged, this, [this](const QString& text) {
        m_statusPanes[0]->setText(text);
        ArrangeStatusPanes(false);
    });

    // Station texts change with every poll; a failing store, and readings that
    // go to the local file instead of the server, must stay in sight.
    m_statusPanes[2] = AddNotePane(u"QLabel { color: #b00000; }"_s, &FrameStatus::StoreStatus,
                                   &FrameStatus::StoreStatus, &FrameStatus::storeStatusChanged);
    m_statusPanes[2]->setObjectName(u"storePane"_s);
    // Short, at its own width; the tool tip says why and what to do. Readings
    // that miss the server for as long as the program runs must not pass for
    // one more grey note beside the clock.
    m_statusPanes[3] = AddNotePane(u"QLabel { color: white; background-color: #c00000; font-weight: bold;"
                                   u" padding: 0px 6px; }"_s,
                                   &FrameStatus::FallbackStatus, &FrameStatus::FallbackDetail,
                                   &FrameStatus::fallbackStatusChanged);
    // After the panes' own updates, which these connections follow.
    connect(&m_state->Status(), &FrameStatus::storeStatusChanged, this, [this] { ArrangeStatusPanes(true); });
    connect(&m_state->Status(), &FrameStatus::fallbackStatusChanged, this, [this] { ArrangeStatusPanes(true); });
    m_statusGrid->installEventFilter(this);
    ArrangeStatusPanes(true);
}

QLabel* CMainFrame::AddNotePane(const QString& style, QString (FrameStatus::*text)() const,
                                QString (FrameStatus::*tip)() const, void (FrameStatus::*changed)(const QString&))
{
    QLabel* pane = new QLabel(m_statusGrid);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    pane->setMinimumWidth(1);
    pane->setStyleSheet(style);
    const FrameStatus& status = m_state->Status();
    const auto show = [pane, &status, text, tip] {
        const QString note = (status.*text)();
        pane->setText(note);
        pane->setToolTip((status.*tip)());
        pane->setVisible(!note.isEmpty());
    };
    show();
    connect(&m_state->Status(), changed, pane, show);
    return pane;
}

// A failing store says why at the end of its text, and the station text says
// what the station does: at 1024 they do not fit beside the clock and the
// local file's note in one row. The notes then go to rows beneath, each note
// whole where a row can hold it.
void CMainFrame::ArrangeStatusPanes(bool mayJoin)
{
    auto* column = static_cast<QVBoxLayout*>(m_statusGrid->layout());
    QLabel* station = m_statusPanes[0];
    QLabel* clock = m_statusPanes[1];
    const int spacing = 6;
    const int width = m_statusGrid->width();
    const auto hint = [](const QLabel* pane) { return pane->sizeHint().width(); };
    QList<QList<QLabel*>> rows{{station}};
    int rowWidth = hint(station) + spacing + std::max(clock->minimumWidth(), hint(clock));
    for (QLabel* note : {m_statusPanes[3], m_statusPanes[2]}) {
        if (note->isHidden())
            continue;
        if (rowWidth + spacing + hint(note) > width && rows.last().size() > (rows.size() == 1 ? 1 : 0)) {
            rows.append(QList<QLabel*>());
            rowWidth = -spacing;
        }
        rows.last().append(note);
        rowWidth += spacing + hint(note);
    }
    if (rows == m_statusRows || (!mayJoin && rows.size() < m_statusRows.size()))
        return;
    m_statusRows = rows;
    while (QLayoutItem* item = column->takeAt(0))
        delete item;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        auto* line = new QHBoxLayout;
        line->setSpacing(spacing);
        // The station text, and the last note of a row of notes, take what is left.
        for (QLabel* pane : rows[r])
            line->addWidget(pane, pane == station || (r > 0 && pane == rows[r].last()) ? 1 : 0);
        if (r == 0)
            line->addWidget(clock);
        column->addLayout(line);
    }
}

QString CMainFrame::StatusPaneText(int pane) const
{
    return pane >= 0 && pane <= 3 ? m_statusPanes[pane]->text() : QString();
}

bool CMainFrame::StorePaneVisible() const
{
    return !m_statusPanes[2]->isHidden();
}

bool CMainFrame::FallbackPaneVisible() const
{
    return !m_statusPanes[3]->isHidden();
}

void CMainFrame::OnTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    QLabel* clock = m_statusPanes[1];
    clock->setText(ClockText(now));
    // The notes beside it must not squeeze the time; it only ever grows (day names differ).
    clock->setMinimumWidth(std::max(clock->minimumWidth(), clock->sizeHint().width()));
    m_shutdown.Tick(now);
}

CShutDownDlg* CMainFrame::ShutDownDlg()
{
    if (!m_dlgShutDown)
        m_dlgShutDown = new CShutDownDlg(m_shutdown, this);
    return m_dlgShutDown;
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
    CStationRecord copy = record;
    switch (code) {
    case STATION_MODIFY:
        if (m_state->UpdateStation(copy.FacIndex, copy, true))
            m_state->Status().SetCurStation(copy);
        m_tabView->OnStationChanged(m_state->Status().CurStation(), STATION_MODIFY);
        m_tree->OnStationChanged(m_state->Status().CurStation(), STATION_MODIFY);
        break;
    case STATION_ADD:
        if (m_state->AddStation(copy, true))
            m_state->Status().SetCurStation(copy);
        m_tabView->OnStationChanged(m_state->Status().CurStation(), STATION_ADD);
        m_tree->OnStationChanged(m_state->Status().CurStation(), STATION_ADD);
        break;
    case STATION_DELETE:
        OnDeleteStation(copy);
        break;
    default:
        m_tabView->OnStationChanged(copy, code);
        m_tree->OnStationChanged(copy, code);
        break;
    }
    return 0;
}

void CMainFrame::OnDeleteStation(const CStationRecord& station)
{
    const int count = m_state->GetStationCount();
    if (station.FacIndex < 1 || station.FacIndex > count)
        return;
    if (m_state->DeleteUnderWay()) {
        ShowMessage(m_state->DeleteRefusalText(), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The operator decides whether the station's own data rows go with it;
    // otherwise they stay, under number 0.
    const MainFrameState::DeleteAnswer answer = MainFrameState::AskDeleteStation(station);
    if (answer == MainFrameState::DeleteAnswer::Cancel)
        return;
    // Another change came while the questions were open: the number may name
    // another station now.
    const CStationRecord* now = m_state->Registry().Stations().Station(station.FacIndex);
    if (m_state->GetStationCount() != count || !now || now->FacName != station.FacName || m_state->DeleteUnderWay())
        return;
    // The intake's writer stores what waits under the numbers it was taken
    // with, then changes the databases; the list and the windows follow when
    // it reports. The intake goes with this window.
    const StationRemoval::Request request =
        m_state->DeleteRequest(station.FacIndex, answer == MainFrameState::DeleteAnswer::DeleteRows);
    if (!m_monitor->Intake().DeleteStation(request, [this, station](const StationRemoval::Outcome& out, bool moved) {
            FinishDelete(station, out, moved);
        }))
        return;
    m_state->SetDeleteUnderWay(true);
    // Polls go on meanwhile; the operator sees why the station is still there.
    m_deleteNote = DeleteNote(station.FacName, this);
    m_deleteNote->show();
}

std::unique_ptr<QProgressDialog> CMainFrame::DeleteNote(const QString& name, QWidget* parent)
{
    auto note = std::make_unique<QProgressDialog>(LoadResString(kStrDeleteUnderWay).arg(name), QString(), 0, 0, parent);
    note->setWindowTitle(LoadResString(kStrTitle));
    note->setCancelButton(nullptr);
    note->setWindowModality(Qt::NonModal);
    return note;
}

void CMainFrame::FinishDelete(const CStationRecord& station, const StationRemoval::Outcome& out, bool moved)
{
    RealtimeIntake& intake = m_monitor->Intake();
    m_state->SetDeleteUnderWay(intake.DeleteUnderWay(), intake.DeleteState());
    m_deleteNote.reset();
    CStationRecord gone = station;
    if (moved && gone.FacIndex != out.request.FacIndex)
        m_state->GetDeviceByIndex(out.request.FacIndex, gone);
    if (moved && m_state->StationRemoved(out.request.FacIndex)) {
        m_tabView->OnStationChanged(gone, STATION_DELETE);
        m_tree->OnStationChanged(gone, STATION_DELETE);
        // The text of the station that went must not stand for the new current one.
        m_state->Status().SetStatusText(QString());
    }
    const QString text = MainFrameState::DeleteOutcomeText(out);
    if (!text.isEmpty())
        ShowMessage(text, LoadResString(kStrPrompt), MB_OK | MB_ICONWARNING);
}

void CMainFrame::ResumeDelete(const StationRemovalRecord& record)
{
    // The station it deletes, as the list has it until the numbers after it hold.
    CStationRecord station;
    if (!record.dataCommitted)
        m_state->GetDeviceByIndex(record.FacIndex, station);
    RealtimeIntake& intake = m_monitor->Intake();
    intake.ResumeDelete(record, [this, station](const StationRemoval::Outcome& out, bool moved) {
        FinishDelete(station, out, moved);
    });
    m_state->SetDeleteUnderWay(true, intake.DeleteState());
}

CHisDataFormView* CMainFrame::HistoryView() const
{
    return m_history;
}

int CMainFrame::OnStartAllComm()
{
    m_state->OnStartAllComm();
    return 0;
}

int CMainFrame::OnReloadStations()
{
    // As at start-up: stations, their elements and ranges, tree, channels.
    m_state->InitEquInfo();
    m_state->Registry().Catalogue().InitEleInfo(m_folder);
    m_state->Registry().Catalogue().FillStationElementRanges();
    m_tree->FillTree();
    m_tree->SelectFirstStation();
    OnStartAllComm();
    return 0;
}

void CMainFrame::StartChannel(int FacIndex)
{
    if (CCommDlg* dlg = m_state->Comms().GetCommDlg(FacIndex)) {
        dlg->OpenChannel();
        dlg->StartChannel();
    }
}

void CMainFrame::CloseChannel(int FacIndex)
{
    if (CCommDlg* dlg = m_state->Comms().GetCommDlg(FacIndex))
        dlg->CloseChannel();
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
    m_state->Registry().Catalogue().Clear();
    m_state->CloseAllComm();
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
