/*
 * Wind rose dialog. It counts how often, and how fast, the wind blew from each direction for one
 * station over a time span. CRoseFsDlg hosts the rose drawing control, sets it up once, and plots
 * one array of values. CRoseDlg reads the span and table from its span row and the station from
 * its combo, then reads the tally on a WindowWorker. ShowTally fills the direction list and keeps
 * the frequencies and mean speeds, so switching tabs can replot either set without reading again.
 */
#include "host/analysis/RoseDlg.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/AnalysisIds.h"
#include "core/common/CountText.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/storage/YearReader.h"
#include "host/analysis/AnalysisWidgets.h"
#include "host/controls/ControlSite.h"
#include "ui/MyTabCtrl.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace StatisticsIds;
using namespace AnalysisWidgets;

namespace {

// Control ids, used for object names and the dialog's strings.
constexpr int kStartLabel = 1000;
constexpr int kBtnView = 1104;
constexpr int kList = 1007;
constexpr int kTab = 1106;
constexpr int kStatic = 1107;
constexpr int kRoseControl = 1098;

// Class id passed to ControlSite::CreateControl to create the rose control.
const QString kRoseClassId = u"{C8820A96-916A-4672-BFF2-A42F8D00FB8C}"_s;

// Dispatch ids of the wind rose control.
constexpr int kDispFillColor = 1;
constexpr int kDispBigTitle = 2;
constexpr int kDispSmallTitle = 3;
constexpr int kDispPrecision = 5;
constexpr int kDispInitializeWave = 9;
constexpr int kDispPlotChart = 10;
constexpr int kDispSetBottomValue = 11;

// Row of the list whose cells ShowTally fills with the totals.
constexpr int kTotalRow = 17;

// Background shared by the dialog and its tabs.
const QColor kBackground(0xEC, 0xE9, 0xD8);

QString Text(int control)
{
    return UiTexts::DialogText(CRoseDlg::kDialogId, control);
}

// Two fixed decimals, e.g. 3.456 gives "3.46".
QString Fixed2(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

CRoseFsDlg::CRoseFsDlg(QWidget* parent) : QWidget(parent)
{
    m_site = new ControlSite;
    m_site->setObjectName(Named(kRoseControl, "control"));
    auto* layout = new QVBoxLayout(this);
    // No margins, so the hosted control fills the whole page.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_site);
}

bool CRoseFsDlg::OnInitDialog(const ControlFactory& factory)
{
    // When creation fails, m_initialised stays false, and PlotRose and SetFillColor then do
    // nothing.
    if (m_site->CreateControl(kRoseClassId, factory) != ComResult::S_OK || !m_site->Control())
        return false;
    m_initialised = true;
    ControlInstance* c = m_site->Control();
    // The wave is initialised before the precision and the empty titles are set.
    c->Invoke(kDispInitializeWave);
    c->PutProperty(kDispPrecision, 1);
    c->PutProperty(kDispBigTitle, QString());
    c->PutProperty(kDispSmallTitle, QString());
    return true;
}

bool CRoseFsDlg::PlotRose(const std::array<double, Rose::kRows>& values)
{
    if (!m_initialised)
        return false;
    ControlInstance* c = m_site->Control();
    // The bottom value is set to 0 with a one-space label before each plot.
    c->Invoke(kDispSetBottomValue, {0.0, u" "_s});
    QVariantList list;
    for (double v : values)
        list << v;
    QVariant ok;
    // The values go as a list together with their count. The result is the control's own boolean;
    // it is false when the call itself fails.
    if (c->Invoke(kDispPlotChart, {list, quint32(values.size())}, &ok) != ComResult::S_OK)
        return false;
    return ok.toBool();
}

void CRoseFsDlg::SetFillColor(quint32 colorRef)
{
    // The colour value is passed as a signed 32-bit integer.
    if (m_initialised)
        m_site->Control()->PutProperty(kDispFillColor, qint32(colorRef));
}

CRoseDlg::CRoseDlg(const ControlFactory& factory, QWidget* parent) : QDialog(parent), m_factory(factory)
{
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // The dialog's own background (COLORREF 0xD8E9EC), which the tabs share.
    QPalette background = palette();
    // Both the dialog and the tab control draw with this colour.
    background.setColor(QPalette::Window, kBackground);
    setPalette(background);
    setAutoFillBackground(true);

    SpanRowPlan plan;
    plan.dialog = kDialogId;
    plan.startLabel = kStartLabel;
    plan.format = LoadResString(kStrRosePickerFormat);
    // Sample text used to size the time pickers for the longest value they show.
    plan.widest = u"0000年00月00日 00:00:00"_s;
    plan.action = m_btnView = MakeButton(kDialogId, kBtnView);
    const SpanRow row = MakeSpanRow(plan);
    m_comboStation = row.station;
    m_comboTable = row.table;
    m_timeStart = row.start;
    m_timeEnd = row.end;

    // The list must exist before the layouts below add it.
    BuildList();
    m_tab = new CMyTabCtrl;
    m_tab->setObjectName(Named(kTab, "tab"));
    m_tab->addTab(LoadResString(kStrRoseSpeedTab));
    m_tab->addTab(LoadResString(kStrRoseFrequencyTab));
    m_tab->SetColors(kBackground, QColor(0xC8, 0xBB, 0xFF), QColor(0, 0, 0));
    m_page = new CRoseFsDlg;
    m_status = new QLabel(Text(kStatic));
    m_status->setObjectName(Named(kStatic, "static"));

    auto* roses = new QVBoxLayout;
    roses->setSpacing(0);
    roses->addWidget(m_tab);
    roses->addWidget(m_page, 1);
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addWidget(m_status);
    middle->addLayout(left);
    middle->addLayout(roses, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row.layout);
    layout->addLayout(middle, 1);
    ScreenFit::SizeWindow(this, kUsualSize);

    connect(m_btnView, &QPushButton::clicked, this, &CRoseDlg::OnViewResults);
    connect(m_tab, &QTabBar::currentChanged, this, &CRoseDlg::OnSelchangeTab);
}

// The sixteen points and the total, with room for the longest name.
void CRoseDlg::BuildList()
{
    // One row per direction plus one row for the total, and four columns: direction, count,
    // percentage, mean speed.
    m_list = new QTableWidget(Rose::kRows + 1, 4);
    m_list->setObjectName(Named(kList, "list"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->setVisible(false);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    QStringList headings;
    for (unsigned id : {kStrRoseDirection, kStrRoseCount, kStrRosePercent, kStrRoseMeanSpeed})
        headings << LoadResString(id);
    m_list->setHorizontalHeaderLabels(headings);
    const QFontMetrics metrics = m_list->fontMetrics();
    int firstWidth = 100;
    for (int row = 0; row <= Rose::kRows; ++row) {
        // Row labels come from consecutive string ids, starting at kStrRoseRows.
        const QString text = LoadResString(kStrRoseRows + unsigned(row));
        // The first column fits the longest row label plus 20 pixels, and is never narrower than
        // 100.
        firstWidth = qMax(firstWidth, metrics.horizontalAdvance(text) + 20);
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? text : QString());
            item->setTextAlignment(Qt::AlignCenter);
            m_list->setItem(row, c, item);
        }
    }
    m_list->setColumnWidth(0, firstWidth);
    int listWidth = firstWidth;
    for (int c = 1; c < 4; ++c) {
        // The other columns fit their heading plus 20 pixels, and are never narrower than 80.
        const int w = qMax(80, m_list->horizontalHeader()->fontMetrics().horizontalAdvance(headings[c]) + 20);
        m_list->setColumnWidth(c, w);
        listWidth += w;
    }
    // The fixed width is the columns plus the frame on both sides and 2 more pixels.
    m_list->setFixedWidth(listWidth + 2 * m_list->frameWidth() + 2);
}

CRoseDlg::~CRoseDlg() = default;

void CRoseDlg::OnInitDialog()
{
    // exec() runs this on every call, so the flag limits the set-up to once.
    if (m_initDone)
        return;
    m_initDone = true;
    const QDateTime now = ToSecond(QDateTime::currentDateTime());
    // 2592000 seconds puts the default start thirty days before now.
    m_timeStart->setDateTime(now.addSecs(-2592000));
    m_timeEnd->setDateTime(now);
    for (const CStationEqu& station : m_stations)
        m_comboStation->addItem(station.FacName, station.FacIndex);
    if (!m_stations.isEmpty())
        m_comboStation->setCurrentIndex(0);
    // The item data 0 and 1 are what OnViewResults reads to choose the table.
    m_comboTable->addItem(LoadResString(AnalysisIds::kStrRealtimeData), 0);
    m_comboTable->addItem(LoadResString(AnalysisIds::kStrHistoryData), 1);
    m_comboTable->setCurrentIndex(0);
    m_page->OnInitDialog(m_factory);
    m_status->setText(u" "_s);
}

int CRoseDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CRoseDlg::SetSpan(const QDateTime& from, const QDateTime& to)
{
    m_timeStart->setDateTime(from);
    m_timeEnd->setDateTime(to);
}

QString CRoseDlg::Cell(int row, int column) const
{
    const QTableWidgetItem* item = m_list->item(row, column);
    // A missing item reads as an empty string.
    return item ? item->text() : QString();
}

QString CRoseDlg::StatusText() const
{
    return m_status->text();
}

void CRoseDlg::SetCell(int row, int column, const QString& text)
{
    // This needs an existing item, like those BuildList created.
    m_list->item(row, column)->setText(text);
}

void CRoseDlg::PlotSelected()
{
    // Tab 1 shows the frequencies; any other tab shows the mean speeds.
    m_page->PlotRose(m_tab->currentIndex() == 1 ? m_frequencies : m_speeds);
}

void CRoseDlg::OnSelchangeTab(int tab)
{
    // The fill colour is set before replotting, so the new rose is drawn in the tab's colour.
    m_page->SetFillColor(tab == 1 ? kFrequencyColor : kSpeedColor);
    PlotSelected();
}

void CRoseDlg::OnViewResults()
{
    // The direction rows are reset to "-" before any check, so a refused request leaves no stale
    // figures. The total row is not reset here.
    for (int row = 0; row < Rose::kRows; ++row)
        for (int c = 1; c < 4; ++c)
            SetCell(row, c, u"-"_s);
    const QDateTime from = ToSecond(m_timeStart->dateTime());
    const QDateTime to = ToSecond(m_timeEnd->dateTime());
    // Equal start and end times are accepted.
    if (from > to) {
        ShowMessage(LoadResString(kStrRoseStartAfterEnd), LoadResString(AnalysisIds::kStrPrompt), MB_OK);
        return;
    }
    const int index = m_comboStation->currentIndex();
    if (index < 0 || index >= m_stations.size())
        return;
    const QString table = m_comboTable->currentData().toInt() != 0 ? u"dHistory"_s : u"dCurrent"_s;
    const Rose::WindChannels channels = Rose::FindWindChannels(m_stations[index]);
    const std::array<double, Rose::kRows> zeros{};
    // With no wind channels on the station, an empty rose is drawn without going to the database.
    if (!channels.Found()) {
        m_status->setText(LoadResString(kStrRoseNoRecord));
        m_page->PlotRose(zeros);
        return;
    }
    EnableControls(false);
    // The worker receives copies of the settings, the station and the span bounds, so it does not
    // read the dialog's widgets.
    m_worker.Start([settings = m_settings, fac = m_stations[index].FacIndex, table, channels,
                    first = YearReader::WallSeconds(from), last = YearReader::WallSeconds(to)](WorkGuard& guard,
                                                                                                 const auto& hand) {
        Counted counted;
        AnalysisDb db;
        // The connection is put under the guard before it is opened, so stopping the worker can
        // reach it while it opens.
        guard.Guard(db.Connection());
        if (!db.Open(settings, u"windrose"))
            counted.error = db.LastError();
        else
            counted.ok = Rose::ReadTally(db.Connection(), fac, table, channels, first, last, counted.tally,
                                         &counted.error, &guard.CancelFlag());
        // Success and failure are both handed back in one Counted value, which ShowTally handles.
        hand(std::move(counted));
    }, [this](Counted& counted) { ShowTally(counted); });
}

void CRoseDlg::done(int result)
{
    if (m_worker.Running()) {
        // A stopped run delivers nothing, so the controls are re-enabled here.
        m_worker.Stop();
        EnableControls(true);
    }
    QDialog::done(result);
}

void CRoseDlg::EnableControls(bool on)
{
    for (QWidget* input : std::initializer_list<QWidget*>{m_btnView, m_comboStation, m_comboTable, m_timeStart,
                                                          m_timeEnd})
        input->setEnabled(on);
}

void CRoseDlg::ShowTally(const Counted& counted)
{
    // The controls are re-enabled before any branch, so every outcome restores them.
    EnableControls(true);
    const std::array<double, Rose::kRows> zeros{};
    if (!counted.ok) {
        ShowMessage(counted.error, LoadResString(AnalysisIds::kStrPrompt), MB_OK | MB_ICONERROR);
        return;
    }
    const Rose::Tally& tally = counted.tally;
    const std::int64_t n = tally.Total();
    // A span with no records draws an empty rose. The stored arrays are not replaced.
    if (n == 0) {
        m_status->setText(LoadResString(kStrRoseNoRecord));
        m_page->PlotRose(zeros);
        return;
    }
    // These are kept so that OnSelchangeTab can replot without counting again.
    m_frequencies = tally.Frequencies();
    m_speeds = tally.MeanSpeeds();
    for (int row = 0; row < Rose::kRows; ++row) {
        const std::int64_t count = tally.counts[std::size_t(row)];
        SetCell(row, 1, QString::number(count));
        SetCell(row, 2, Fixed2(m_frequencies[std::size_t(row)]) + u'%');
        // A direction with no records shows "-" rather than a mean speed.
        SetCell(row, 3, count ? Fixed2(m_speeds[std::size_t(row)]) + u"m/s"_s : u"-"_s);
    }
    PlotSelected();
    SetCell(kTotalRow, 1, QString::number(n));
    SetCell(kTotalRow, 2, u"-"_s);
    // The overall mean is the speed sum divided by all records. For example, 150.0 over 60 records
    // gives "2.50m/s".
    SetCell(kTotalRow, 3, Fixed2(tally.SpeedSum() / double(n)) + u"m/s"_s);
    m_status->setText(CountText(LoadResString(kStrRoseRecordCount), n));
}
