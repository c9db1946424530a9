#pragma once

#include "host/shell/StationPage.h"

#include "core/monitor/HistoryFormat.h"
#include "core/registry/StationRecord.h"

#include <QHash>
#include <QList>
#include <QWidget>

class COffice2003Button;
struct COneData;
class FrameStatus;
class StationComms;
class StationStore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;

// The history tab: the records the current station delivers, a button for one
// history download, and the current station's timed download (on/off, cycle).
// It keeps one download timer per station whose timed download is on. It only
// shows: the history store keeps the records. GUI thread.
class CHisDataFormView : public QWidget, public StationPage
{
    Q_OBJECT

public:
    enum ControlId {
        IDC_LIST = 1007,
        IDC_DOWNLOAD = 1010,
        IDC_TIMED = 1029,
        IDC_WHOLE_POINT = 1028,
        IDC_CYCLE_LABEL = 1032,
        IDC_MINUTES = 1026,
        IDC_MINUTE_LABEL = 1033,
        IDC_SECONDS = 1027,
        IDC_SECOND_LABEL = 1034,
        IDC_COUNT = 1031,
    };
    // The list is emptied once it holds more rows than this.
    static constexpr int kMaxRows = 100000;

    CHisDataFormView(StationStore& stations, FrameStatus& status, StationComms& comms, QWidget* parent = nullptr);
    ~CHisDataFormView() override;

    // Once the stations are loaded: the time column, then the timers.
    void OnInitialUpdate();
    // One timer (id FacIndex) per station whose timed download is on.
    void InitHistoryTimers();

    // A batch of the current station: one row per record with a valid time.
    // -1 without a batch.
    int OnHistoryData(int FacIndex, const QList<COneData>* batch);
    // One row at the end of the list, for the current station only.
    void AddHistoryRow(int FacIndex, const COneData& record);

    // --- StationPage
    void OnStationChanged(const CStationRecord& record, int code) override;
    void LayoutControls(int cx, int cy) override;

    // The control of a template id (for the tests and the screenshots).
    QWidget* Control(int id) const;
    QTreeWidget* List() const { return m_list; }
    // Station FacIndex's timer period in ms, 0 when its timer is not running.
    int TimerPeriod(int FacIndex) const;
    QList<int> RunningTimers() const;

signals:
    // For the station tree's history lines.
    void historyAutoDownloadChanged(int FacIndex, bool on);
    void historyCycleChanged(int FacIndex, int minutes, int seconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnDownload();
    void OnTimedClicked(bool on);
    void OnWholePointClicked(bool on);
    void OnCycleEdited();
    void OnTimer(int FacIndex);
    bool RequestHistory(int FacIndex);
    void SetTimer(int FacIndex, int cycleSeconds);
    void KillTimer(int FacIndex);
    void ResetColumns();
    void SetCountText(int rows);
    void EnableCycle(bool timedOn);
    // The frame's current station record, changed and saved.
    bool SaveCurrent(const CStationRecord& changed);

    StationStore& m_stations;
    FrameStatus& m_status;
    StationComms& m_comms;
    QTreeWidget* m_list;
    COffice2003Button* m_download;
    QCheckBox* m_timed;
    QCheckBox* m_wholePoint;
    QLabel* m_cycleLabel;
    QLineEdit* m_minutes;
    QLabel* m_minuteLabel;
    QLineEdit* m_seconds;
    QLabel* m_secondLabel;
    QLabel* m_count;
    HistoryFormat::Columns m_columns;
    QHash<int, QTimer*> m_timers;
};
