#pragma once

#include "host/realtime/ChannelPanels.h"
#include "host/realtime/ControlWrappers.h"
#include "host/realtime/StationTimers.h"
#include "host/shell/StationPage.h"
#include "core/realtime/PanelPlan.h"
#include "core/registry/StationRecord.h"

#include <QScrollArea>

#include <functional>
#include <memory>

class CDevTreeView;
class CModelPanel;
class COffice2003Button;
class CShowEdit;
class CZDZFZDlg;
class CurveBuffer;
class FrameStatus;
class StationComms;
class StationStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class RealtimeIntake;
struct COneData;

// The Real-time page: the current station's newest values in its element
// panels (or the evaporation-station panel), one channel as a curve, the time
// of the last record; download now, the timed download with its cycle, the
// curve's channel and bounds. It also runs the timed download of every
// station whose timed download is on (timer id = station number).
class CCurDataFormView : public QScrollArea, public StationPage
{
    Q_OBJECT

public:
    static constexpr int kMaxFacIndex = 500;   // stations with a curve buffer
    // The page's margins and the height of its rows of controls.
    static constexpr int kLeft = 20;
    static constexpr int kTop = 10;
    static constexpr int kRowHeight = 26;
    static constexpr int kTimeBoxWidth = 300;

    // intake: the curve buffers; workMode 3 (client) sends no requests; the
    // panels' controls come from factory.
    CCurDataFormView(StationStore& stations, FrameStatus& status, StationComms& comms, RealtimeIntake* intake,
                     int workMode, const ControlFactory& factory, QWidget* parent = nullptr);
    ~CCurDataFormView() override;

    // The station tree that shows the timed download; without one the timers stay unarmed.
    void SetStationTree(CDevTreeView* tree) { m_tree = tree; }
    // Who sends a real-time request for a station (default: its communication object).
    void SetRequestSender(std::function<bool(int FacIndex)> send) { m_send = std::move(send); }

    // Chart set-up, client-mode look, the stations' timers.
    void OnInitialUpdate();

    // --- StationPage
    void OnStationChanged(const CStationRecord& record, int code) override;
    void LayoutControls(int cx, int cy) override;

    // A record of the current station; -1 for none.
    int OnRealtimeData(const COneData* record, int FacIndex);
    void OnTimer(int id);

    void OnDownloadNow();
    void OnTimedDownloadClicked();
    void OnWholePointClicked();
    void OnCycleEditKillFocus();
    void OnChannelSelChange();
    void OnResetLimits();
    void OnHScroll(int action);

    void ArmRealtimeTimers();
    void LayoutChartArea(int x, int y);
    void ShowRealtimeRecord(const double values[16], int FacIndex, const QString& timeText);
    void ShowStationSnapshot(int FacIndex, int channel);
    void InvalidateCurveBuffer(int FacIndex);
    void LoadCurve(int channel, int FacIndex);

    QString CreateChannelPanel(int code, int channel, int FacIndex);
    void PairWindPanels();
    void LayoutPanels();
    void UpdatePanels(const double values[16], int FacIndex);
    void UpdatePanelsPortable(const double values[16], int FacIndex);

    // --- what the page shows (tests)
    // Period of the station's timer in ms; -1 when none runs.
    int TimerInterval(int id) const;
    QList<int> RunningTimers() const;
    CModelPanel* Panel(int slot) const { return m_channels->Panel(slot); }
    CGrelmot* Chart() const { return m_chart; }
    QComboBox* ChannelCombo() const { return m_combo; }
    CShowEdit* UpdateTimeBox() const { return m_editTime; }
    QLineEdit* MinutesEdit() const { return m_editMinutes; }
    QLabel* CycleLabel() const { return m_lblCycle; }
    QLabel* EmptyHint() const { return m_emptyHint; }
    QLineEdit* SecondsEdit() const { return m_editSeconds; }
    QLineEdit* LowerEdit() const { return m_editLower; }
    QLineEdit* UpperEdit() const { return m_editUpper; }
    QCheckBox* TimedBox() const { return m_chkTimed; }
    QPushButton* DownloadButton() const;
    QScrollBar* PanelScroll() const { return m_scroll; }
    CZDZFZDlg* EvaporationPanel() const { return m_evaporation; }
    const CStationRecord& Station() const { return m_station; }

private:
    // With no station at all the page says how to add one.
    void ShowEmptyHint();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void DestroyPanels();
    // What a station change redoes, in this order.
    void RearmTimersAfterDelete(int deleted);
    void ShowDownloadSettings(const CStationRecord& record);
    void FillChannels(const CStationRecord& record);   // the channel box and the element panels
    void ShowEvaporationStation(int FacIndex);
    // Beside the chart's row or, on a narrow page, in its narrow form.
    void PlaceEvaporationPanel();
    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    bool IsCurrent(int FacIndex) const;
    const CurveBuffer* Curve(int FacIndex) const;
    int SelectedChannel() const;
    void SetDownloadControlsEnabled(bool timedOff);
    void Feed(const double values[16], int FacIndex, bool portable);

    StationStore& m_stations;
    FrameStatus& m_status;
    StationComms& m_comms;
    RealtimeIntake* m_intake;
    int m_workMode;
    ControlFactory m_factory;
    CDevTreeView* m_tree = nullptr;
    std::function<bool(int)> m_send;
    CStationRecord m_station;   // the station of the last change

    QWidget* m_page;
    COffice2003Button* m_btnDownload;
    QCheckBox* m_chkTimed;
    QCheckBox* m_chkWholePoint;
    QLabel* m_lblCycle;
    QLabel* m_emptyHint;
    QLineEdit* m_editMinutes;
    QLabel* m_lblMinutes;
    QLineEdit* m_editSeconds;
    QLabel* m_lblSeconds;
    CShowEdit* m_editTime;
    CGrelmot* m_chart;
    QComboBox* m_combo;
    QLabel* m_lblBounds;
    QLineEdit* m_editLower;
    QLabel* m_lblTilde;
    QLineEdit* m_editUpper;
    COffice2003Button* m_btnReset;
    QScrollBar* m_scroll;
    CZDZFZDlg* m_evaporation = nullptr;

    std::unique_ptr<ChannelPanels> m_channels;   // on the page, once it is made
    StationTimers m_timers{[this](int id) { OnTimer(id); }};
    QSize m_client{800, 600};   // the page's area as the tab view gave it
};
