/*
 * Builds and runs the history page of the current station: a list whose columns come from the
 * station's channel elements, a count of the rows shown, a one-off download button and the
 * station's timed download with its cycle in minutes and seconds. A station change rebuilds the
 * columns and reloads the controls. Batches from the communications arrive through OnHistoryData
 * and become rows only for the current station. Each station with timed download on has its own
 * QTimer, kept in m_timers under its station number, whose timeout asks that station's comm dialog
 * for history. Settings changed here go both to the frame's current station and to the station
 * store.
 */
#include "host/monitor/HisDataFormView.h"

#include "host/shell/ReportList.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/acquisition/CommDlg.h"
#include "core/acquisition/CommRequest.h"
#include "core/acquisition/OneData.h"
#include "core/common/CountText.h"
#include "core/common/MessageBox.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorIds.h"
#include "core/acquisition/StationComms.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationStore.h"
#include "core/shell/ShellGlobals.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDialog = MonitorIds::kDlgHistoryPage;
constexpr int kTimeColumnWidth = 150;
constexpr int kChannelColumnWidth = 90;
constexpr int kTop = 12;        // the row of controls above the list
constexpr int kListTop = 46;
constexpr int kEditWidth = 44;

QString Text(int control)
{
    return UiTexts::DialogText(kDialog, control);
}

QLineEdit* CycleEdit(QWidget* parent)
{
    // A line edit for a cycle field that accepts digits only; an empty text still passes the
    // validator and is caught in OnCycleEdited.
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignCenter);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edit));
    edit->resize(kEditWidth, 24);
    return edit;
}

QLabel* Label(int control, QWidget* parent)
{
    auto* label = new QLabel(Text(control), parent);
    label->adjustSize();
    return label;
}

} // namespace

CHisDataFormView::CHisDataFormView(StationStore& stations, FrameStatus& status, StationComms& comms, QWidget* parent)
    : QWidget(parent), m_stations(stations), m_status(status), m_comms(comms)
{
    m_list = new QTreeWidget(this);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(false);
    m_download = new COffice2003Button(Text(IDC_DOWNLOAD), this);
    m_download->resize(std::max(130, m_download->sizeHint().width() + 16), 28);
    m_timed = new QCheckBox(Text(IDC_TIMED), this);
    m_timed->adjustSize();
    m_wholePoint = new QCheckBox(Text(IDC_WHOLE_POINT), this);
    m_wholePoint->adjustSize();
    m_wholePoint->hide();   // stored only
    m_cycleLabel = Label(IDC_CYCLE_LABEL, this);
    m_minutes = CycleEdit(this);
    m_minuteLabel = Label(IDC_MINUTE_LABEL, this);
    m_seconds = CycleEdit(this);
    m_secondLabel = Label(IDC_SECOND_LABEL, this);
    m_count = new QLabel(this);

    connect(m_download, &QPushButton::clicked, this, &CHisDataFormView::OnDownload);
    connect(m_timed, &QCheckBox::clicked, this, &CHisDataFormView::OnTimedClicked);
    connect(m_wholePoint, &QCheckBox::clicked, this, &CHisDataFormView::OnWholePointClicked);
    connect(m_minutes, &QLineEdit::editingFinished, this, &CHisDataFormView::OnCycleEdited);
    connect(m_seconds, &QLineEdit::editingFinished, this, &CHisDataFormView::OnCycleEdited);
    // Gives the list its time-only header, shows the zero count and places the controls at the
    // starting size.
    ResetColumns();
    SetCountText(0);
    LayoutControls(width(), height());
}

CHisDataFormView::~CHisDataFormView() = default;

QWidget* CHisDataFormView::Control(int id) const
{
    switch (id) {
    case IDC_LIST: return m_list;
    case IDC_DOWNLOAD: return m_download;
    case IDC_TIMED: return m_timed;
    case IDC_WHOLE_POINT: return m_wholePoint;
    case IDC_CYCLE_LABEL: return m_cycleLabel;
    case IDC_MINUTES: return m_minutes;
    case IDC_MINUTE_LABEL: return m_minuteLabel;
    case IDC_SECONDS: return m_seconds;
    case IDC_SECOND_LABEL: return m_secondLabel;
    case IDC_COUNT: return m_count;
    default: return nullptr;
    }
}

void CHisDataFormView::OnInitialUpdate()
{
    m_timed->setFocus();
    ResetColumns();
    InitHistoryTimers();
}

void CHisDataFormView::InitHistoryTimers()
{
    const int count = m_stations.GetStationCount();
    // Station numbers run from 1 to the count; a number the store cannot read is skipped, and any
    // timer it has is left untouched.
    for (int i = 1; i <= count; ++i) {
        CStationRecord station;
        if (!m_stations.GetDeviceByIndex(i, station))
            continue;
        const bool on = station.GetHisTimedDownload() != 0;
        // The signal goes out for every station read, on or off, so the station tree learns each
        // station's state.
        emit historyAutoDownloadChanged(i, on);
        if (on)
            SetTimer(i, station.GetHisDownloadCycle());
    }
}

void CHisDataFormView::SetTimer(int FacIndex, int cycleSeconds)
{
    // operator[] inserts an empty entry on first use, so the reference is filled in place; a later
    // call reuses the same timer and only restarts it with the new period.
    QTimer*& timer = m_timers[FacIndex];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, FacIndex] { OnTimer(FacIndex); });
    }
    // A cycle below one second (only a hand-edited station) would request without pause.
    timer->start(std::max(cycleSeconds, 1) * 1000);
}

void CHisDataFormView::KillTimer(int FacIndex)
{
    // take removes the entry as well, so RunningTimers and TimerPeriod no longer see the station;
    // deleting the timer also stops it.
    if (QTimer* timer = m_timers.take(FacIndex))
        delete timer;
}

int CHisDataFormView::TimerPeriod(int FacIndex) const
{
    const QTimer* timer = m_timers.value(FacIndex);
    // A stopped timer reports 0, the same as a station without a timer.
    return timer && timer->isActive() ? timer->interval() : 0;
}

QList<int> CHisDataFormView::RunningTimers() const
{
    QList<int> ids;
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) {
        if (it.value()->isActive())
            ids.append(it.key());
    }
    // QHash iterates in no fixed order; sorting returns the station numbers in ascending order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void CHisDataFormView::ResetColumns()
{
    // Clearing drops every row, since the columns they were made for are replaced.
    m_list->clear();
    m_list->setColumnCount(1);
    MakeReportList(m_list, {LoadResString(MonitorIds::kStrUpdateTime)}, {kTimeColumnWidth});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
}

void CHisDataFormView::SetCountText(int rows)
{
    // No rows get their own zero text; any other number is put into the count resource by
    // CountText.
    if (rows == 0)
        m_count->setText(LoadResString(MonitorIds::kStrHistoryCountZero));
    else
        m_count->setText(CountText(LoadResString(MonitorIds::kStrHistoryCount), rows));
    // A longer text may no longer fit beside the row of controls.
    LayoutControls(width(), height());
}

void CHisDataFormView::EnableCycle(bool timedOn)
{
    // While timed download is on, the cycle fields and the one-off button are disabled, so the
    // cycle can only be edited with the timer off.
    m_minutes->setEnabled(!timedOn);
    m_seconds->setEnabled(!timedOn);
    m_download->setEnabled(!timedOn);
}

void CHisDataFormView::OnStationChanged(const CStationRecord& record, int code)
{
    if (code == STATION_DELETE) {
        // The list already lacks the station: the last number is free now, and
        // every later station moved down onto the number before it.
        const int count = m_stations.GetStationCount();
        // For example, deleting station 3 of 5 leaves a count of 4: timer 5 is removed, then
        // numbers 3 and 4 are restarted from the records now under them, or removed where timed
        // download is off.
        KillTimer(count + 1);
        for (int i = record.FacIndex; i <= count; ++i) {
            CStationRecord station;
            if (m_stations.GetDeviceByIndex(i, station) && station.GetHisTimedDownload() != 0)
                SetTimer(i, station.GetHisDownloadCycle());
            else
                KillTimer(i);
        }
    }
    // The rows on screen belonged to the previous station, so the count starts from zero.
    SetCountText(0);
    const int cycle = record.GetHisDownloadCycle();
    // A cycle of 125 seconds shows as 2 minutes and 5 seconds.
    m_minutes->setText(QString::number(cycle / 60));
    m_seconds->setText(QString::number(cycle % 60));
    m_wholePoint->setChecked(record.GetHisWholePoint() != 0);
    const bool timed = record.GetHisTimedDownload() != 0;
    m_timed->setChecked(timed);
    EnableCycle(timed);

    int codes[16];
    // The record fills 16 channel codes, from which MakeColumns builds this station's columns.
    record.GetChannelElements(codes);
    m_columns = HistoryFormat::MakeColumns(codes, record.FacIndex, m_stations.Lookup());
    QStringList headings{LoadResString(MonitorIds::kStrUpdateTime)};
    QList<int> widths{kTimeColumnWidth};
    // Only columns marked shown get a heading; each width is the larger of 90 and the title's
    // width plus 16, so a title 100 pixels wide gives 116.
    for (const HistoryFormat::Column& c : m_columns) {
        if (!c.shown)
            continue;
        headings.append(c.title);
        // A title wider than the column would be cut: the column grows to it.
        widths.append(std::max(kChannelColumnWidth, m_list->header()->fontMetrics().horizontalAdvance(c.title) + 16));
    }
    m_list->clear();
    m_list->setColumnCount(int(headings.size()));
    MakeReportList(m_list, headings, widths);
    // Every heading is centred, the time column's included.
    for (int i = 0; i < headings.size(); ++i)
        m_list->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    update();
}

int CHisDataFormView::OnHistoryData(int FacIndex, const QList<COneData>* batch)
{
    // A null batch adds nothing and returns -1; otherwise the result is 0, even when no record had
    // a valid time.
    if (!batch)
        return -1;
    for (const COneData& r : *batch) {
        if (r.IsValidTime())
            AddHistoryRow(FacIndex, r);
    }
    // Scrolling to the last row keeps the newest records in view; an empty list is left alone.
    if (m_list->topLevelItemCount() > 0)
        m_list->scrollToItem(m_list->topLevelItem(m_list->topLevelItemCount() - 1));
    return 0;
}

void CHisDataFormView::AddHistoryRow(int FacIndex, const COneData& record)
{
    CStationRecord station;
    // Records of a station that is no longer current, or that the store cannot read, are dropped;
    // the station's type is passed on to RowTexts.
    if (!m_status.IsCurrent(FacIndex) || !m_stations.GetDeviceByIndex(FacIndex, station))
        return;
    auto* item = new QTreeWidgetItem(HistoryFormat::RowTexts(record, m_columns, station.FacType));
    for (int c = 0; c < item->columnCount(); ++c)
        item->setTextAlignment(c, Qt::AlignCenter);
    m_list->addTopLevelItem(item);
    // Counted after the add: with kMaxRows at 100000, the 100001st row empties the list while the
    // count still reads 100001.
    const int rows = m_list->topLevelItemCount();
    SetCountText(rows);
    // The count keeps the number just shown.
    if (rows > kMaxRows)
        m_list->clear();
}

bool CHisDataFormView::RequestHistory(int FacIndex)
{
    CCommDlg* dlg = m_comms.GetCommDlg(FacIndex);
    // A number outside 1 to the number of comm dialogs, or one without a dialog, requests nothing
    // and returns false.
    if (FacIndex < 1 || FacIndex > int(m_comms.CommDlgs().size()) || !dlg)
        return false;
    // The list shows the current station's batches only: another station's
    // download must not empty it.
    if (m_status.IsCurrent(FacIndex))
        m_list->clear();
    // The request names this view and the download text; its result is what RequestHistory
    // returns.
    return dlg->RequestHistory({CmdType::History, this, LoadResString(MonitorIds::kStrDownloadHistory)});
}

void CHisDataFormView::OnDownload()
{
    // The one-off download is for the frame's current station; without a comm dialog the count is
    // left as it is.
    const int FacIndex = m_status.CurStation().FacIndex;
    if (!m_comms.GetCommDlg(FacIndex))
        return;
    SetCountText(0);
    RequestHistory(FacIndex);
}

void CHisDataFormView::OnTimer(int FacIndex)
{
    // A timer download runs for its own station, current or not; RequestHistory empties the list
    // only when that station is the current one.
    RequestHistory(FacIndex);
}

bool CHisDataFormView::SaveCurrent(const CStationRecord& changed)
{
    // The frame's copy is set before the store update and stays changed whatever UpdateStation
    // returns.
    m_status.SetCurStation(changed);
    return m_stations.UpdateStation(changed.FacIndex, changed, true);
}

void CHisDataFormView::OnTimedClicked(bool on)
{
    CStationRecord cur = m_status.CurStation();
    cur.SetHisTimedDownload(on ? 1 : 0);
    SaveCurrent(cur);
    // Turning on starts the timer with the stored cycle; turning off removes the station's timer.
    if (on)
        SetTimer(cur.FacIndex, cur.GetHisDownloadCycle());
    else
        KillTimer(cur.FacIndex);
    // The station tree hears of the change, and the cycle fields and the button are disabled while
    // the timer runs.
    emit historyAutoDownloadChanged(cur.FacIndex, on);
    EnableCycle(on);
}

void CHisDataFormView::OnWholePointClicked(bool on)
{
    CStationRecord cur = m_status.CurStation();
    cur.SetHisWholePoint(on ? 1 : 0);
    SaveCurrent(cur);
}

void CHisDataFormView::OnCycleEdited()
{
    // The digit-only validator lets an empty text through, so a cleared field is caught here and
    // nothing is saved.
    if (m_minutes->text().isEmpty() || m_seconds->text().isEmpty()) {
        ShowMessage(LoadResString(MonitorIds::kStrSetDownloadTiming), QString(), MB_OK);
        return;
    }
    const int minutes = LeadingInt(m_minutes->text());
    const int seconds = LeadingInt(m_seconds->text());
    // Worked in long long so that a large minute count cannot overflow: 2 minutes and 5 seconds
    // give 125, while 0 and 0 give 0 and are refused.
    const long long total = 60LL * minutes + seconds;
    if (total < 1 || total > std::numeric_limits<int>::max()) {
        ShowMessage(LoadResString(MonitorIds::kStrSetCorrectTime), QString(), MB_OK);
        return;
    }
    CStationRecord cur = m_status.CurStation();
    // An unchanged cycle is neither saved nor signalled.
    if (total == cur.GetHisDownloadCycle())
        return;
    // The timer takes the new cycle when timed download is next turned on, since OnTimedClicked
    // starts it with the stored cycle.
    cur.SetHisDownloadCycle(int(total));
    SaveCurrent(cur);
    emit historyCycleChanged(cur.FacIndex, minutes, seconds);
}

void CHisDataFormView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Lays out for the new size; SetCountText also calls LayoutControls whenever the count text
    // changes.
    LayoutControls(event->size().width(), event->size().height());
}

void CHisDataFormView::LayoutControls(int cx, int cy)
{
    // Right to left from the button, each with its gap to the one placed before.
    int right = cx - 20;
    // Each widget's right edge goes at right, then right moves to its left edge less the gap: at
    // width 800 the button, 130 wide, sits at 650 and the next control ends at 640.
    const auto place = [&right](QWidget* w, int gap, int top) {
        w->move(right - w->width(), top);
        right = w->x() - gap;
    };
    place(m_download, 10, kTop);
    place(m_timed, 20, kTop + 4);
    place(m_secondLabel, 10, kTop + 6);
    place(m_seconds, 10, kTop + 2);
    place(m_minuteLabel, 10, kTop + 6);
    place(m_minutes, 10, kTop + 2);
    place(m_cycleLabel, 10, kTop + 6);
    // The count keeps its whole text: beside the controls where it fits, else
    // on a line of its own below them, the list moving down to make room.
    const int countWidth = m_count->fontMetrics().horizontalAdvance(m_count->text()) + 4;
    // The count stays beside the controls while its width plus the margins ends left of the cycle
    // label: with the label at x 300, a count up to 280 pixels wide fits.
    const bool beside = 10 + countWidth <= m_cycleLabel->x() - 10;
    m_count->setGeometry(10, beside ? kTop + 4 : kListTop - 6, countWidth, 20);
    m_list->move(10, beside ? kListTop : kListTop + 20);
    // Clamped at 0, so a window smaller than the margins gives the list an empty size rather than
    // a negative one.
    m_list->resize(std::max(0, cx - 10 - m_list->x()), std::max(0, cy - 10 - m_list->y()));
}
