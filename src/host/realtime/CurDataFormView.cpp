/*
 * The real-time page: a scroll area over a page that holds the download controls, the update-time
 * box, a channel combo with bound edits, a curve chart, and either the channel panels or an
 * evaporation panel. OnStationChanged rebuilds the combo and panels for a station and then shows
 * its buffered snapshot. Records arrive through OnRealtimeData, and only the current station's
 * records reach the chart, time box and panels. Each station number doubles as its timer id, and a
 * timer firing asks the station's comm dialog for current data through m_send. The timed,
 * whole-point, cycle and bound controls write to both StationStore and FrameStatus.
 */
#include "host/realtime/CurDataFormView.h"

#include "host/realtime/ShowEdit.h"
#include "host/realtime/ZDZFZDlg.h"
#include "host/shell/DevTreeView.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/acquisition/CommDlg.h"
#include "core/acquisition/OneData.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/monitor/CurveBuffer.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/realtime/ChartCalls.h"
#include "core/realtime/DownloadSchedule.h"
#include "core/realtime/RealtimeIds.h"
#include "core/realtime/RealtimeTexts.h"
#include "core/acquisition/StationComms.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationLookup.h"
#include "core/registry/StationStore.h"
#include "core/shell/ShellGlobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace RealtimeIds;

namespace {

// Controls of the page's template.
constexpr int kIdDownload = 1010;
constexpr int kIdTimed = 1029;
constexpr int kIdWholePoint = 1028;
constexpr int kIdCycleLabel = 1032;
constexpr int kIdMinuteLabel = 1033;
constexpr int kIdSecondLabel = 1034;
constexpr int kIdBoundsLabel = 1042;
constexpr int kIdTilde = 1000;
constexpr int kIdReset = 1045;

// The same background colour is given to the viewport, so the space beyond a small page matches
// the page.
const QColor kBackground(250, 250, 240);
constexpr int kBoundWidth = 80;
constexpr int kRowHeight = CCurDataFormView::kRowHeight;

QString Text(int control)
{
    return UiTexts::DialogText(kDlgRealtime, control);
}

// Labels take their caption from the real-time template by control id.
QLabel* MakeLabel(int control, QWidget* parent, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(Text(control), parent);
    label->setAlignment(align);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, int width, bool digitsOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedSize(width, kRowHeight);
    // Up to nine digits, or none, are accepted, so the cycle fields stay within int range; the
    // bound edits take any text.
    if (digitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,9}"_s), edit));
    return edit;
}

// A channel's element: catalogue codes 101 … 499, the station's own elements
// from 501 on (named by their own name, with their base element's settings).
bool FindElement(const StationLookup& lookup, int code, int FacIndex, CEleProInfo& element, QString& name)
{
    // For example, code 205 is looked up in the catalogue and named by the catalogue's name.
    if (code >= 101 && code <= 499) {
        if (!lookup.FindBaseElement(code, element))
            return false;
        name = element.name;
        return true;
    }
    CUserDefEle user;
    // Codes below 101 and exactly 500 fail here, as do user codes the station does not define.
    if (code < 501 || !lookup.FindUserElement(code, FacIndex, user))
        return false;
    element = user;
    name = user.UserDefName;
    return true;
}

} // namespace

CCurDataFormView::CCurDataFormView(StationStore& stations, FrameStatus& status, StationComms& comms,
                                   RealtimeIntake* intake, int workMode, const ControlFactory& factory,
                                   QWidget* parent)
    : QScrollArea(parent), m_stations(stations), m_status(status), m_comms(comms), m_intake(intake), m_workMode(workMode), m_factory(factory)
{
    setFrameShape(QFrame::NoFrame);
    // The page keeps the size that LayoutControls gives it, so larger content scrolls instead of
    // being squeezed.
    setWidgetResizable(false);
    m_page = new QWidget;
    m_page->setAutoFillBackground(true);
    QPalette pal = m_page->palette();
    pal.setColor(QPalette::Window, kBackground);
    m_page->setPalette(pal);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);

    m_btnDownload = new COffice2003Button(Text(kIdDownload), m_page);
    m_chkTimed = new QCheckBox(Text(kIdTimed).trimmed(), m_page);
    m_chkWholePoint = new QCheckBox(Text(kIdWholePoint).trimmed(), m_page);
    // The whole-point box stays hidden; the layout only gives it the timed box's place.
    m_chkWholePoint->hide();
    m_lblCycle = MakeLabel(kIdCycleLabel, m_page, Qt::AlignRight | Qt::AlignVCenter);
    m_editMinutes = MakeEdit(m_page, 56, true);
    m_lblMinutes = MakeLabel(kIdMinuteLabel, m_page);
    m_editSeconds = MakeEdit(m_page, 44, true);
    m_lblSeconds = MakeLabel(kIdSecondLabel, m_page);
    m_emptyHint = new QLabel(LoadResString(kStrNoStationYet), m_page);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->hide();
    m_editTime = new CShowEdit(m_page);
    m_editTime->setGeometry(kLeft, kTop, kTimeBoxWidth, kRowHeight);
    m_chart = new CGrelmot(m_page);
    // If creation fails, the page is still built, and later chart calls fail and are logged by the
    // wrapper.
    m_chart->Create(m_factory);
    m_combo = new QComboBox(m_page);
    m_combo->setMaxVisibleItems(16);
    m_lblBounds = MakeLabel(kIdBoundsLabel, m_page);
    m_editLower = MakeEdit(m_page, kBoundWidth, false);
    m_lblTilde = MakeLabel(kIdTilde, m_page, Qt::AlignCenter);
    m_editUpper = MakeEdit(m_page, kBoundWidth, false);
    m_btnReset = new COffice2003Button(Text(kIdReset), m_page);
    m_scroll = new QScrollBar(Qt::Horizontal, m_page);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(10);
    m_scroll->hide();
    // The panels need the scroll bar, so they are made after it.
    m_channels = std::make_unique<ChannelPanels>(m_page, m_scroll, m_factory);
    setWidget(m_page);

    connect(m_btnDownload, &QPushButton::clicked, this, &CCurDataFormView::OnDownloadNow);
    connect(m_chkTimed, &QCheckBox::clicked, this, &CCurDataFormView::OnTimedDownloadClicked);
    connect(m_chkWholePoint, &QCheckBox::clicked, this, &CCurDataFormView::OnWholePointClicked);
    connect(m_editMinutes, &QLineEdit::editingFinished, this, &CCurDataFormView::OnCycleEditKillFocus);
    connect(m_editSeconds, &QLineEdit::editingFinished, this, &CCurDataFormView::OnCycleEditKillFocus);
    // FillChannels blocks this signal while it rebuilds the combo.
    connect(m_combo, &QComboBox::currentIndexChanged, this, &CCurDataFormView::OnChannelSelChange);
    connect(m_btnReset, &QPushButton::clicked, this, &CCurDataFormView::OnResetLimits);
    connect(m_scroll, &QScrollBar::valueChanged, this, &CCurDataFormView::OnHScroll);

    // Returns false when the station has no comm dialog; otherwise it passes on the result of the
    // request.
    m_send = [this](int FacIndex) {
        CCommDlg* dlg = m_comms.GetCommDlg(FacIndex);
        return dlg && dlg->RequestCurrentData({CmdType::RealtimeData, this, LoadResString(kStrDownloadRealtime)});
    };
    // An initial layout gives every control a geometry before the first resize arrives.
    LayoutControls(800, 600);
}

CCurDataFormView::~CCurDataFormView()
{
    DestroyPanels();
}

QPushButton* CCurDataFormView::DownloadButton() const
{
    return m_btnDownload;
}

void CCurDataFormView::OnInitialUpdate()
{
    if (m_workMode == 3) {
        // A client downloads nothing itself.
        for (QWidget* w : std::initializer_list<QWidget*>{m_lblCycle, m_editMinutes, m_lblMinutes, m_editSeconds,
                                                          m_lblSeconds, m_chkWholePoint, m_chkTimed, m_btnDownload})
            w->hide();
    }
    ChartCalls::InitialUpdate(*m_chart);
    m_scroll->hide();
    m_editTime->setText(LoadResString(kStrUpdateTime));
    // Timers are armed only here and after station changes.
    ArmRealtimeTimers();
    ShowEmptyHint();
}

// --- timers

void CCurDataFormView::SetTimer(int id, int periodMs)
{
    m_timers.Set(id, periodMs);
}

void CCurDataFormView::KillTimer(int id)
{
    m_timers.Kill(id);
}

int CCurDataFormView::TimerInterval(int id) const
{
    return m_timers.Interval(id);
}

QList<int> CCurDataFormView::RunningTimers() const
{
    return m_timers.Running();
}

void CCurDataFormView::ArmRealtimeTimers()
{
    // Without the device tree nothing is armed, so timers and the tree's auto-download marks stay
    // consistent.
    if (!m_tree)
        return;
    CStationRecord station;
    // Station numbers run from 1, and each station's timer id equals its number, which OnTimer
    // hands to m_send.
    for (int f = 1; f <= m_stations.GetStationCount(); ++f) {
        if (!m_stations.GetDeviceByIndex(f, station))
            continue;
        const bool on = station.GetCurTimedDownload() != 0;
        m_tree->SetRealtimeAutoDownload(f, on);
        if (on)
            SetTimer(f, DownloadSchedule::TimerPeriodMs(station.GetCurDownloadCycle()));
    }
}

void CCurDataFormView::OnTimer(int id)
{
    // In client mode (3) timers never trigger a download.
    if (m_workMode == 3)
        return;
    if (m_send)
        m_send(id);
}

// --- station change

void CCurDataFormView::OnStationChanged(const CStationRecord& record, int code)
{
    m_station = record;
    const int f = record.FacIndex;
    // A delete renumbers later stations, so their timers must move.
    if (code == STATION_DELETE)
        RearmTimersAfterDelete(f);
    // When the current station is modified, its buffer is marked invalid, so a curve built for the
    // old channels is not drawn.
    if (code == STATION_MODIFY && IsCurrent(f))
        InvalidateCurveBuffer(f);
    ShowEmptyHint();
    ShowDownloadSettings(record);
    FillChannels(record);

    // The evaporation panel is dropped on every change and is made again only for a station of
    // type 9.
    delete m_evaporation;
    m_evaporation = nullptr;
    m_channels->ResetScroll();

    // For a type 9 station the channel panels built by FillChannels stay hidden: LayoutPanels is
    // not called, and LayoutControls places the evaporation panel first.
    if (record.FacType == 9) {
        ShowEvaporationStation(f);
    } else {
        // Pairing has to come before layout because it deletes the read-outs that are folded into
        // meters.
        PairWindPanels();
        LayoutPanels();
        ShowStationSnapshot(f, SelectedChannel());
    }
}

void CCurDataFormView::RearmTimersAfterDelete(int deleted)
{
    // The later stations moved down one number: their timers follow their own settings.
    QList<DownloadSchedule::StationTimer> remaining;
    CStationRecord station;
    for (int i = 1; i <= m_stations.GetStationCount(); ++i) {
        m_stations.GetDeviceByIndex(i, station);
        // The list describes the stations as now numbered 1 … count, which is what
        // RearmAfterDelete gets.
        remaining.append({station.GetCurTimedDownload() != 0, station.GetCurDownloadCycle()});
    }
    for (const DownloadSchedule::TimerAction& action : DownloadSchedule::RearmAfterDelete(deleted, remaining)) {
        if (action.arm)
            SetTimer(action.id, action.periodMs);
        else
            KillTimer(action.id);
    }
}

void CCurDataFormView::ShowDownloadSettings(const CStationRecord& record)
{
    const int cycle = record.GetCurDownloadCycle();
    // For example, a cycle of 125 seconds shows as 2 minutes and 5 seconds.
    m_editMinutes->setText(QString::number(cycle / 60));
    m_editSeconds->setText(QString::number(cycle % 60));
    m_chkWholePoint->setChecked(record.GetCurWholePoint() != 0);
    m_chkTimed->setChecked(record.GetCurTimedDownload() != 0);
    // The cycle and the download button can be edited only while timed download is off.
    SetDownloadControlsEnabled(record.GetCurTimedDownload() == 0);
}

void CCurDataFormView::FillChannels(const CStationRecord& record)
{
    {
        // Blocked so that clearing does not run OnChannelSelChange on a half-empty combo.
        const QSignalBlocker block(m_combo);
        m_combo->clear();
    }
    DestroyPanels();
    int codes[16];
    record.GetChannelElements(codes);
    {
        const QSignalBlocker block(m_combo);
        for (int channel = 1; channel <= 16; ++channel) {
            const QString name = CreateChannelPanel(codes[channel - 1], channel, record.FacIndex);
            if (!name.isEmpty())
                m_combo->addItem(name + LoadResString(kStrWave), (channel << 16) | codes[channel - 1]);
        }
    }
    if (m_combo->count() > 0) {
        const QSignalBlocker block(m_combo);
        // The index is set quietly, and the handler is called directly just below, so the chart is
        // set up exactly once for the first channel.
        m_combo->setCurrentIndex(0);
    }
    if (m_combo->count() > 0)
        OnChannelSelChange();
}

void CCurDataFormView::ShowEvaporationStation(int FacIndex)
{
    m_scroll->hide();
    m_evaporation = new CZDZFZDlg(m_page, m_factory);
    m_evaporation->show();
    PlaceEvaporationPanel();
    // Only the current station's buffer is shown; other stations get the plain time caption and an
    // empty chart.
    const CurveBuffer* curve = IsCurrent(FacIndex) ? Curve(FacIndex) : nullptr;
    if (curve && curve->valid) {
        double values[CurveBuffer::kChannels];
        curve->Newest(values);
        // Buffered values come without extra values or flags, so null is passed for both.
        CZDZFZDlg::UpdatePanel(values, m_evaporation, FacIndex, m_status.CurStation().FacIndex, nullptr, nullptr);
        m_editTime->setText(LoadResString(kStrUpdatedAt).arg(curve->NewestTime()));
        LoadCurve(SelectedChannel(), FacIndex);
    } else {
        // An invalid buffer still shows its newest time text, without the "updated at" wording.
        m_editTime->setText(curve ? curve->NewestTime() : LoadResString(kStrUpdateTime));
        ChartCalls::Clear(*m_chart);
    }
}

void CCurDataFormView::SetDownloadControlsEnabled(bool timedOff)
{
    m_editMinutes->setEnabled(timedOff);
    m_editSeconds->setEnabled(timedOff);
    m_btnDownload->setEnabled(timedOff);
}

bool CCurDataFormView::IsCurrent(int FacIndex) const
{
    // Index 0 or below is never current, even when no station is selected.
    return FacIndex >= 1 && m_status.CurStation().FacIndex == FacIndex;
}

const CurveBuffer* CCurDataFormView::Curve(int FacIndex) const
{
    // There is no buffer without an intake or for an index outside 1 … kMaxFacIndex.
    return m_intake && FacIndex >= 1 && FacIndex <= kMaxFacIndex ? m_intake->Curve(FacIndex) : nullptr;
}

int CCurDataFormView::SelectedChannel() const
{
    // Returns 0 when nothing is selected; every caller treats 0 as out of range.
    return m_combo->currentIndex() < 0 ? 0 : m_combo->currentData().toInt() >> 16;
}

void CCurDataFormView::InvalidateCurveBuffer(int FacIndex)
{
    // The same bounds as Curve, on a buffer that can be changed.
    if (CurveBuffer* curve = m_intake && FacIndex >= 1 && FacIndex <= kMaxFacIndex ? m_intake->Curve(FacIndex)
                                                                                    : nullptr)
        curve->valid = false;
}

void CCurDataFormView::ShowStationSnapshot(int FacIndex, int channel)
{
    // A snapshot is shown only for the current station and a channel in 1 … 16.
    if (!IsCurrent(FacIndex) || channel < 1 || channel > 16)
        return;
    const CurveBuffer* curve = Curve(FacIndex);
    if (!curve)
        return;
    if (curve->valid) {
        double values[CurveBuffer::kChannels];
        curve->Newest(values);
        ShowRealtimeRecord(values, FacIndex, curve->NewestTime());
        LoadCurve(channel, FacIndex);
    } else {
        m_editTime->setText(curve->NewestTime());
        ChartCalls::Clear(*m_chart);
    }
}

// --- records

int CCurDataFormView::OnRealtimeData(const COneData* record, int FacIndex)
{
    // A null record is answered with -1 and leaves the page unchanged.
    if (!record)
        return -1;
    const QString timeText = IntakeText::RecordTimeText(*record);
    ShowRealtimeRecord(record->value.data(), FacIndex, timeText);
    // The evaporation panel is handed every record along with the current station's index, and the
    // record's extra values and flags as well.
    CZDZFZDlg::UpdatePanel(record->value.data(), m_evaporation, FacIndex, m_status.CurStation().FacIndex,
                           record->extra.data(), record->flags.data());
    return 0;
}

void CCurDataFormView::ShowRealtimeRecord(const double values[16], int FacIndex, const QString& timeText)
{
    // Records of other stations leave the time box, chart and panels alone.
    if (!IsCurrent(FacIndex))
        return;
    const int channel = SelectedChannel();
    if (channel >= 1 && channel <= 16)
        ChartCalls::AddPoint(*m_chart, values[channel - 1], timeText);
    m_editTime->setText(LoadResString(kStrUpdatedAt).arg(timeText));
    // A type 4 station is shown in the portable way, with channels 8 and 9 in degrees, minutes and
    // seconds.
    if (m_status.CurStation().FacType == 4)
        UpdatePanelsPortable(values, FacIndex);
    else
        UpdatePanels(values, FacIndex);
}

void CCurDataFormView::LoadCurve(int channel, int FacIndex)
{
    if (!IsCurrent(FacIndex) || channel < 1 || channel > 16)
        return;
    const CurveBuffer* curve = Curve(FacIndex);
    if (!curve || !curve->valid)
        return;
    // The curve of channel n is buffer column n-1, with kPoints values and as many time labels.
    const double* points = curve->Values(channel - 1);
    const std::vector<double> values(points, points + CurveBuffer::kPoints);
    const QStringList labels(curve->Times(), curve->Times() + CurveBuffer::kPoints);
    ChartCalls::LoadCurve(*m_chart, values, labels);
}

// --- controls

void CCurDataFormView::OnDownloadNow()
{
    const int f = m_status.CurStation().FacIndex;
    // A manual download needs a selected station.
    if (f >= 1 && m_send)
        m_send(f);
}

void CCurDataFormView::OnTimedDownloadClicked()
{
    CStationRecord station = m_status.CurStation();
    const int f = station.FacIndex;
    if (f < 1)
        return;
    const bool on = m_chkTimed->isChecked();
    station.SetCurTimedDownload(on ? 1 : 0);
    // FrameStatus takes the change only if the store accepted it; the timer, tree mark and enabled
    // state follow the box in either case.
    if (m_stations.UpdateStation(f, station, true))
        m_status.SetCurStation(station);
    if (on)
        SetTimer(f, DownloadSchedule::TimerPeriodMs(station.GetCurDownloadCycle()));
    else
        KillTimer(f);
    if (m_tree)
        m_tree->SetRealtimeAutoDownload(f, on);
    SetDownloadControlsEnabled(!on);
}

void CCurDataFormView::OnWholePointClicked()
{
    CStationRecord station = m_status.CurStation();
    if (station.FacIndex < 1)
        return;
    station.SetCurWholePoint(m_chkWholePoint->isChecked() ? 1 : 0);
    if (m_stations.UpdateStation(station.FacIndex, station, true))
        m_status.SetCurStation(station);
}

void CCurDataFormView::OnCycleEditKillFocus()
{
    CStationRecord station = m_status.CurStation();
    const int f = station.FacIndex;
    if (f < 1)
        return;
    const DownloadSchedule::CycleCheck check =
        DownloadSchedule::CheckCycle(m_editMinutes->text(), m_editSeconds->text(), station.GetCurDownloadCycle());
    // A rejected entry shows its message and keeps the stored cycle; the edits keep whatever was
    // typed.
    if (check.result == DownloadSchedule::CycleCheck::Empty || check.result == DownloadSchedule::CycleCheck::Invalid) {
        ShowMessage(LoadResString(check.message), QString(), MB_OK);
        return;
    }
    // When the cycle is unchanged, nothing is written and the timer is left as it is.
    if (check.result == DownloadSchedule::CycleCheck::Unchanged)
        return;
    station.SetCurDownloadCycle(check.seconds);
    if (m_stations.UpdateStation(f, station, true))
        m_status.SetCurStation(station);
    if (m_tree)
        m_tree->SetRealtimeCycle(f, check.seconds / 60, check.seconds % 60);
    // A running timer takes the new cycle at once.
    if (TimerInterval(f) >= 0)
        SetTimer(f, DownloadSchedule::TimerPeriodMs(check.seconds));
}

void CCurDataFormView::OnChannelSelChange()
{
    if (m_combo->currentIndex() < 0)
        return;
    const int data = m_combo->currentData().toInt();
    const int channel = data >> 16;
    // Unpacks what FillChannels stored in the item: the channel from the high bits, the code from
    // the low 16.
    const int code = data & 0xFFFF;
    const CStationRecord& current = m_status.CurStation();
    CEleProInfo element;
    QString name;
    if (FindElement(m_stations.Lookup(), code, current.FacIndex, element, name)) {
        double lower = element.min;
        double upper = element.max;
        // The station's own bounds for the channel override the element's default range.
        if (channel >= 1 && channel <= 16) {
            lower = current.rangeMin[static_cast<size_t>(channel - 1)];
            upper = current.rangeMax[static_cast<size_t>(channel - 1)];
        }
        ChartCalls::SetupChannel(*m_chart, name, element.unit, element.dots, lower, upper);
        // Up to six significant digits; for example, 1013.25 shows as is, while 0.0000123 shows as
        // 1.23e-05.
        m_editLower->setText(QString::number(lower, 'g', 6));
        m_editUpper->setText(QString::number(upper, 'g', 6));
    }
    // The curve is loaded even when the element lookup fails, so the chart keeps its previous
    // title and bounds.
    LoadCurve(channel, current.FacIndex);
}

void CCurDataFormView::OnResetLimits()
{
    const double lower = m_editLower->text().trimmed().toDouble();
    const double upper = m_editUpper->text().trimmed().toDouble();
    // Equal bounds are refused as well as reversed ones.
    if (upper <= lower) {
        ShowMessage(LoadResString(kStrBoundsOrder), QString(), MB_OK);
        return;
    }
    if (m_combo->currentIndex() < 0)
        return;
    const int channel = SelectedChannel();
    if (channel >= 1 && channel <= 16) {
        CStationRecord station = m_status.CurStation();
        station.rangeMin[static_cast<size_t>(channel - 1)] = lower;
        station.rangeMax[static_cast<size_t>(channel - 1)] = upper;
        // The bounds go into FrameStatus first and then into the store; the result of the store
        // write is not checked.
        m_status.SetCurStation(station);
        m_stations.UpdateStation(station.FacIndex, station, false);
    }
    // The chart takes the bounds even when the selected channel lies outside 1 … 16.
    ChartCalls::SetBounds(*m_chart, lower, upper);
}

// --- panels

void CCurDataFormView::DestroyPanels()
{
    m_channels->Destroy();
}

QString CCurDataFormView::CreateChannelPanel(int code, int channel, int FacIndex)
{
    // The range check protects Remove and Create, which index slots without checking.
    if (channel < 1 || channel > 16)
        return {};
    // The old panel goes first, so a code that is not found leaves the channel empty.
    m_channels->Remove(channel);
    CEleProInfo element;
    QString name;
    if (!FindElement(m_stations.Lookup(), code, FacIndex, element, name))
        return {};
    // The name is returned only when a panel was made, so elements without a display kind never
    // appear in the combo.
    return m_channels->Create(code, channel, element, name) ? name : QString();
}

void CCurDataFormView::PairWindPanels()
{
    m_channels->PairWind();
}

void CCurDataFormView::OnHScroll(int position)
{
    m_channels->OnHScroll(position);
}

void CCurDataFormView::Feed(const double values[16], int FacIndex, bool portable)
{
    // Values of other stations never reach the panels.
    if (IsCurrent(FacIndex))
        m_channels->Feed(values, portable);
}

void CCurDataFormView::UpdatePanels(const double values[16], int FacIndex)
{
    Feed(values, FacIndex, false);
}

void CCurDataFormView::UpdatePanelsPortable(const double values[16], int FacIndex)
{
    Feed(values, FacIndex, true);
}
