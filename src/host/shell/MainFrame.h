#pragma once

#include "core/common/ProgramFolder.h"
#include "core/registry/StationRemoval.h"
#include "core/shell/ShutdownSchedule.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class CCurDataFormView;
class CDevTabView;
class CGoogleMapDlg;
class CHisDataFormView;
class CSetAlarmDlg;
class CLoadHisdataDlg;
class MonitorServices;
class CDevTreeView;
class CLogFile;
class CMyDrawMenu;
struct FrameMenuMarks;
class CMySplitterWnd;
class CShutDownDlg;
class CStationRecord;
class CTipsPannelDlg;
class FrameStatus;
class MainFrameState;
class ShellFrameState;
class ViewerSign;
class QAction;
class QLabel;
class QMenu;
class QProgressDialog;

// The main window over the frame state: the station tree and the tab view side
// by side, the menus, the status bar with the welcome or station text and the
// clock, and the tray icon. It reads config.ini, loads the stations and the
// element catalogue, relays every station change to the tab view and the tree,
// and closes every channel when it goes. GUI thread only.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int kClockInterval = 1000;

    // Creates the window with everything it holds (the frame's creation), on
    // the program folder's files and databases, logging to `log`.
    CMainFrame(const ProgramFolder& folder, CLogFile& log);
    ~CMainFrame() override;

    const ProgramFolder& Folder() const { return m_folder; }
    MainFrameState& State() { return *m_state; }
    ShellFrameState& Shell() { return *m_shell; }
    MonitorServices& Monitor() { return *m_monitor; }
    CDevTreeView* Tree() const { return m_tree; }
    CDevTabView* TabView() const { return m_tabView; }
    // The history page; null once client mode has dropped it.
    CHisDataFormView* HistoryView() const;
    // The alarm settings window; null until first opened.
    CSetAlarmDlg* SetAlarmDlg() const { return m_dlgSetAlarm; }
    // The Real-time page (the tab view's first page).
    CCurDataFormView* RealtimeView() const;
    CMySplitterWnd* Splitter() const { return m_wndSplitter; }
    // The station map window; null until it was first opened.
    CGoogleMapDlg* MapWindow() const { return m_mapDlg.get(); }
    QSystemTrayIcon* Tray() const { return m_tray; }
    // The action of a command of the frame menu; null when the menu lacks it.
    QAction* Command(int id) const { return m_actions.value(id); }
    // Text of status pane 0 (station or welcome text), 1 (clock), 2 (the
    // data store failing; hidden while it stores) or 3 (the local file standing
    // in for the server; hidden while readings go where the operator chose).
    QString StatusPaneText(int pane) const;
    bool StorePaneVisible() const;
    bool FallbackPaneVisible() const;

    // The three start-up messages, in this order.
    int OnResizeTabView();
    int OnStationChanged(const CStationRecord& record, int code);
    int OnStartAllComm();
    // After a restore of the databases: the stations, the tree and the channels
    // again (the element catalogue stays as loaded at start-up).
    int OnReloadStations();

    // A menu command (frame menu, tray menu, tree pop-up).
    void OnCommand(int id);
    // Shows the window maximised (always, or only when it is minimised) and
    // brings it to the front.
    void RaiseMainWindow(bool alwaysMaximise = true);
    // The tray pop-up (sub-menu 1 of menu 328); owned by the caller.
    QMenu* CreateTrayMenu();
    void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);
    // One tick of the status-bar clock.
    void OnTimer();
    // Closes in order without the question (a signal to end, the end of the
    // desktop session): catalogue, channels, tray, window. Safe to call again.
    void ShutDown();
    // The balloon on display; an empty text clears it and shows nothing.
    void ShowBalloon(const QString& title, const QString& text);
    const QString& BalloonText() const { return m_balloonText; }

    // The settings windows that live with the frame: the timed shutdown (made
    // hidden with the frame) and the monitoring panel (null until the tray
    // command first shows it).
    // The daily shutdown's window, made at the first call.
    CShutDownDlg* ShutDownDlg();
    CTipsPannelDlg* TipsPannel() const { return m_dlgTipsPannel; }
    // The monitoring panel's feed: the 16 scaled values of a real-time record
    // of the current station (32767 for none). False while there is no panel.
    bool UpdateTipsPanel(const double values[16]);
    // What stands on the screen while the intake deletes station `name`: no
    // button, and the polls go on beneath it.
    static std::unique_ptr<QProgressDialog> DeleteNote(const QString& name, QWidget* parent);

signals:
    // The window closed for good (after the close question was answered OK).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnCreateClient();
    void AddRealtimePage();
    void CreateStatusBar();
    // The station text, the notes shown and the clock in one row while they
    // fit the bar whole, else the notes that do not fit in rows beneath the
    // station text. `mayJoin`: the bar may lose a row (not at a mere change of
    // the station text, which would make it jump with every poll).
    void ArrangeStatusPanes(bool mayJoin);
    // A pane in the status bar, in the style sheet's colours, that shows a text
    // of the frame status (with its tool tip) while there is one, hidden otherwise.
    QLabel* AddNotePane(const QString& style, QString (FrameStatus::*text)() const,
                        QString (FrameStatus::*tip)() const, void (FrameStatus::*changed)(const QString&));
    void CreateMenus();
    void AddTrayCommandsToWindowMenu();
    void ApplyMenuMarks(const FrameMenuMarks& marks);
    void AddTrayIcon();
    // Opens the user guide, with a sign while its viewer starts.
    void OpenHelp();
    void OnLanguageSwitch();
    void OnImportHistory();
    void OnDataQuery();
    // The element curve (32801) and the month curve sheet (32856).
    void OnCurveCommand(int id);
    void OnSpecialStatistics();
    void OnDataStatistics();
    void OnWindRose();
    void ShowCommandMarks();
    void OnToggleBalloons();
    // The station sheet: a new station (add) or the current one.
    void OpenStationSheet(bool add);
    void StartChannel(int FacIndex);
    // The station delete: asked, handed to the intake's writer, and carried
    // out in the list and the windows when the writer reports.
    void OnDeleteStation(const CStationRecord& station);
    // The intake's word on a delete: the list and the windows move once the
    // numbers after it hold; the operator reads what did not go as asked.
    void FinishDelete(const CStationRecord& station, const StationRemoval::Outcome& out, bool moved);
    // A delete the last run did not finish goes on.
    void ResumeDelete(const StationRemovalRecord& record);
    void CloseInOrder();
    void CloseChannel(int FacIndex);
    // The command groups of OnCommand; each says whether the command was its own.
    bool OnStationCommand(int id);
    bool OnWindowCommand(int id);
    bool OnAnalysisCommand(int id);
    bool OnProgramCommand(int id);
    void OnSettingsCommand(int id);
    void ShowTipsPannel();
    // The station map: made without a parent on first use, then only shown.
    void OnOpenMap();
    void OnAlarmSettings();

    const ProgramFolder m_folder;
    CLogFile& m_log;
    // Behind pointers so that the many files that include this one do not
    // depend on the frame state's services.
    std::unique_ptr<MainFrameState> m_state;
    std::unique_ptr<ShellFrameState> m_shell;
    std::unique_ptr<MonitorServices> m_monitor;
    // The user guide's viewer on its way; gone before the status it writes to.
    std::unique_ptr<ViewerSign> m_helpSign;
    CMySplitterWnd* m_wndSplitter = nullptr;
    CDevTreeView* m_tree = nullptr;
    CDevTabView* m_tabView = nullptr;
    QPointer<CHisDataFormView> m_history;       // gone with its page in client mode
    CSetAlarmDlg* m_dlgSetAlarm = nullptr;     // made on first use, then only hidden and shown
    CLoadHisdataDlg* m_dlgLoadHisdata = nullptr; // made on first use, then only hidden and shown
    std::unique_ptr<CGoogleMapDlg> m_mapDlg;
    CMyDrawMenu* m_menu = nullptr;
    QHash<int, QAction*> m_actions;
    // Station text, clock, failing store, local file for the server.
    QLabel* m_statusPanes[4] = {nullptr, nullptr, nullptr, nullptr};
    QWidget* m_statusGrid = nullptr;
    QList<QList<QLabel*>> m_statusRows;   // the panes of each row, as arranged last
    QTimer m_clock;
    QSystemTrayIcon* m_tray = nullptr;
    // The language config.ini will start with; the running program keeps its own.
    int m_savedLanguage = 0;
    bool m_closed = false;
    QString m_balloonText;
    // The marks of the database kind (its command id, 0 none) and of autorun.
    int m_checkedDbCommand = 0;
    bool m_autoRunChecked = false;
    CShutDownDlg* m_dlgShutDown = nullptr;
    ShutdownSchedule m_shutdown;   // carried out by the frame's clock
    CTipsPannelDlg* m_dlgTipsPannel = nullptr;
    // Shown while a station delete is under way.
    std::unique_ptr<QProgressDialog> m_deleteNote;
};
