#pragma once

#include "host/shell/StationPage.h"

#include <QWidget>

#include <array>
#include <optional>

class FrameStatus;
class StationComms;
class StationStore;
class ParamPage;
class QGroupBox;

// The parameter tab: shows the parameter page that suits the selected
// station's device type. Each page is made the first time a station of its
// kind is shown and afterwards only hidden and shown, so stations of one kind
// share one page. GUI thread only.
class CParamCfgFormView : public QWidget, public StationPage
{
    Q_OBJECT

public:
    // The pages read and store stations through `stations`, follow the current
    // station of `status` and talk to the stations through `comms`.
    CParamCfgFormView(StationStore& stations, FrameStatus& status, StationComms& comms, QWidget* parent = nullptr);
    ~CParamCfgFormView() override;

    // Shows the page of the station at that position, or none.
    void ShowStationPage(int FacIndex);

    // Page slots in the order they are made: 16-channel, wind sensor,
    // handheld, rain gauge.
    enum Slot { kAws16 = 0, kFsfxkardo = 1, kHandlerws = 2, kAutoRain = 3 };
    // The page of a slot; null until first shown.
    ParamPage* Page(int slot) const { return m_pages[static_cast<size_t>(slot)]; }
    // The slot for a device type, or -1 when it has no page.
    static int SlotOf(int facType);
    // The page shown now, or null.
    ParamPage* ShownPage() const;

    // --- StationPage
    void OnStationChanged(const CStationRecord& record, int code) override;
    void LayoutControls(int, int) override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    ParamPage* MakePage(int slot);

    StationStore& m_stations;
    FrameStatus& m_status;
    StationComms& m_comms;
    QGroupBox* m_frame = nullptr; // the template's hidden group box
    std::array<ParamPage*, 4> m_pages{};
    std::optional<int> m_pendingStation;   // changed while the tab was hidden; shown with the tab
};
