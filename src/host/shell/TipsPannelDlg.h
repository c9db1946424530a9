#pragma once

#include "core/shell/HostIds.h"
#include "core/shell/TipsPanelModel.h"
#include "host/shell/StationPage.h"
#include "ui/NoticeLayer.h"

#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include <functional>

class CStationRecord;
class QLabel;
class QPropertyAnimation;
class QTreeWidget;
class StationLookup;

// The small always-on-top panel in the bottom-right corner with the current
// station's elements, their newest values and units, and a running light. It
// lives from the first tray command to the end of the frame; hidden or not, it
// takes station changes (from the tab view, after its pages) and values. It
// never covers the main window's status bar, and it keeps clear of the
// windows the operator works in (NoticeLayer).
class CTipsPannelDlg : public QDialog, public StationPage
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgTipsPanel;
    static constexpr int kLightInterval = 500;
    static constexpr int kFadeMs = 1000;
    static constexpr int kSegments = 4;

    // The newest record a station has sent, if any: its 16 values and its time text.
    using NewestRecord = std::function<bool(int FacIndex, double values[TipsPanelModel::kChannels], QString& timeText)>;

    explicit CTipsPannelDlg(const StationLookup& lookup, QWidget* parent = nullptr);

    // Where a station shown anew takes its first values from.
    void SetNewestRecord(NewestRecord newest) { m_newest = std::move(newest); }

    // Shows the 16 scaled values of a real-time record of the current station
    // (32767: no value) and its time: the time now when none is given.
    bool UpdateValues(const double values[TipsPanelModel::kChannels], const QString& timeText = QString());
    // Rebuilds the rows for the station and shows the newest values it sent.
    int OnStationChanged(const CStationRecord& station);

    // --- StationPage: every change of the tab view's pages reaches the panel too.
    void OnStationChanged(const CStationRecord& record, int) override { OnStationChanged(record); }
    void LayoutControls(int, int) override {}
    // Bottom right of the available area of the panel's screen, above the
    // status bar of the main window it belongs to; placed again once the
    // window manager has framed it, when it was not shown yet.
    void PlaceOnScreen();
    // One step of the running light.
    void OnTimer();
    // Escape and the close box: fades out, then hides.
    void FadeOut();
    // The tray command: shows the panel as it was, above other windows or
    // beneath the one the operator works in (brought to the front and
    // activated when `activate` and above), or once a modal window closed.
    void ShowAgain(bool activate = false);
    NoticeLayer::Place NoticePlace() const { return m_layer.CurrentPlace(); }

    int LitSegment() const;
    QString UpdateTimeText() const;
    const TipsPanelModel& Model() const { return m_model; }

    QTreeWidget* m_list;
    QLabel* m_segments[kSegments];
    QLabel* m_labelTime;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const StationLookup& m_lookup;
    NoticeLayer m_layer;
    NewestRecord m_newest;
    TipsPanelModel m_model;
    QPixmap m_unlit;
    QPixmap m_lit;
    QTimer m_timer;
    QPropertyAnimation* m_fade = nullptr;
    bool m_closing = false;
    bool m_placeWhenFramed = false;
};
