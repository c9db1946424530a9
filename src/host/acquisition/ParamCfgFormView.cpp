/*
 * Shows the parameter page for the selected station inside this view. A station's FacType picks
 * one of the page slots, and each slot's page is made on first use and kept in m_pages.
 * ShowStationPage hides every page, then shows and readdresses the chosen one. A station change
 * that arrives while the view is hidden is held in m_pendingStation and applied by showEvent, so
 * only the last one is built.
 */
#include "host/acquisition/ParamCfgFormView.h"

#include "host/acquisition/PrmPages.h"

#include "ui/UiTexts.h"
#include "core/acquisition/AcquisitionIds.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationStore.h"

#include <QGroupBox>

#include <optional>
#include <utility>

namespace {

constexpr int kFormId = AcquisitionIds::kDlgParamForm;
constexpr int kFrameGroup = 1025;

} // namespace

CParamCfgFormView::CParamCfgFormView(StationStore& stations, FrameStatus& status, StationComms& comms, QWidget* parent)
    : QWidget(parent), m_stations(stations), m_status(status), m_comms(comms)
{
    m_frame = new QGroupBox(UiTexts::DialogText(kFormId, kFrameGroup), this);
    m_frame->hide();
}

CParamCfgFormView::~CParamCfgFormView() = default;

// Several types share a slot and so a page; any other type gives -1, which leaves every page
// hidden.
int CParamCfgFormView::SlotOf(int facType)
{
    switch (facType) {
    case 1:
        return kFsfxkardo;
    case 2:
    case 9:
        return kAws16;
    case 3:
    case 4:
    case 5:
    case 7:
        return kHandlerws;
    case 6:
    case 8:
        return kAutoRain;
    default:
        return -1;
    }
}

ParamPage* CParamCfgFormView::MakePage(int slot)
{
    switch (slot) {
    case kAws16:
        return new CPrmAws16modbusDlg(m_stations, m_status, m_comms, this);
    case kFsfxkardo:
        return new CPrmFsfxkardoDlg(m_stations, m_status, m_comms, this);
    case kHandlerws:
        return new CPrmHandlerwsDlg(m_stations, m_status, m_comms, this);
    default:
        // Any slot not named above gets an automatic-rain page.
        return new CPrmAutoRainDlg(m_stations, m_status, m_comms, this);
    }
}

ParamPage* CParamCfgFormView::ShownPage() const
{
    // The first page not hidden is returned; ShowStationPage leaves at most one page shown.
    for (ParamPage* page : m_pages) {
        if (page && !page->isHidden())
            return page;
    }
    return nullptr;
}

void CParamCfgFormView::ShowStationPage(int FacIndex)
{
    for (ParamPage* page : m_pages) {
        if (page)
            page->hide();
    }
    update();
    CStationRecord station;
    if (!m_stations.GetDeviceByIndex(FacIndex, station))
        return;
    const int slot = SlotOf(station.FacType);
    if (slot < 0)
        return;
    // This is a reference into m_pages, so a page made below is stored in its slot.
    ParamPage*& page = m_pages[static_cast<size_t>(slot)];
    if (!page) {
        page = MakePage(slot);
        page->SetHardwareAddress(station.FacAddress);
        page->adjustSize();
        // Size and position are set only once, when the page is created.
        page->move(10, 10);
    } else {
        // A reused page still gets the current station's address, since stations of one slot share
        // the page.
        page->SetHardwareAddress(station.FacAddress);
    }
    page->show();
}

void CParamCfgFormView::OnStationChanged(const CStationRecord& record, int)
{
    // Behind another tab the page waits until the tab is shown: making a page
    // is the dearest step of a station change, and nobody sees it there.
    if (!isVisible()) {
        m_pendingStation = record.FacIndex;
        return;
    }
    m_pendingStation.reset();
    ShowStationPage(record.FacIndex);
}

void CParamCfgFormView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The exchange empties the pending station before it is shown, so a later show does not
    // rebuild it.
    if (const std::optional<int> FacIndex = std::exchange(m_pendingStation, std::nullopt))
        ShowStationPage(*FacIndex);
}
