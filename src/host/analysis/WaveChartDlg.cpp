/*
 * Builds the element curve dialog and runs its load: a span row (station, table, element, start,
 * end, show button) and a view row are laid out here, OnInitDialog fills the selectors and wires
 * their changes to m_gate, and LoadWave hands a value-only query to m_loader. OnLoaded then takes
 * the points on the GUI thread, keeps them in m_points and gives the chart a pointer to them with
 * a first window of points. The slider spacing decides how many points one window holds
 * (PointsPerWindow). The scroll bar's position is the window index, so ApplySpacing, OnScroll and
 * resizeEvent all recompute its range or window from that count. exec() runs OnInitDialog, which
 * must come before any selection signal is expected.
 */
#include "host/analysis/WaveChartDlg.h"

#include "core/analysis/DayWave.h"
#include "core/analysis/WaveLoad.h"
#include "core/analysis/AnalysisIds.h"
#include "core/common/MessageBox.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "host/analysis/AnalysisWidgets.h"
#include "host/analysis/GraphicStatic.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;
using AnalysisWidgets::MakeSpanRow;
using AnalysisWidgets::Named;
using AnalysisWidgets::SpanRow;
using AnalysisWidgets::SpanRowPlan;

namespace {

// The number typed into an edit; 0 when it is not one.
double EditNumber(const QLineEdit* edit)
{
    // DayTextValue gives no value for unreadable text, so an empty or mistyped limit counts as 0
    // when OnResetLimit applies it.
    return DayTextValue(edit->text()).value_or(0);
}

// Control ids used by Text, Named and MakeButton to find each control's text and object name.
constexpr int kComboElement = 1101;
constexpr int kTo = 1003;
constexpr int kCheckValue = 1154;
constexpr int kCheckTime = 1153;
constexpr int kEditLower = 1138;
constexpr int kEditUpper = 1155;
constexpr int kBtnReset = 1156;
constexpr int kSlider = 1157;
constexpr int kSpacingText = 1158;
constexpr int kBtnShow = 1104;
constexpr int kBtnExport = 1160;
constexpr int kChart = 1040;
constexpr int kScroll = 1161;

// Points the first window of a new query shows.
constexpr int kFirstWindow = 26;

// The dialog's text for a control, looked up by this dialog's id and the control id.
QString Text(int control)
{
    return UiTexts::DialogText(CWaveChartDlg::kDialogId, control);
}

COffice2003Button* MakeButton(int id)
{
    return AnalysisWidgets::MakeButton(CWaveChartDlg::kDialogId, id);
}

// A fixed-width, zero-padded form, so LoadWave can compare start and end as strings and get the
// order of the times.
QString PickerText(const QDateTimeEdit* picker)
{
    return picker->dateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Turns a scroll bar action into the chart's scroll action; any other action, such as
// SliderNoAction, gives none, and OnScroll then puts the thumb back.
std::optional<LineChart::ScrollAction> ActionOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return LineChart::ScrollAction::LineLeft;
    case QAbstractSlider::SliderSingleStepAdd: return LineChart::ScrollAction::LineRight;
    case QAbstractSlider::SliderPageStepSub: return LineChart::ScrollAction::PageLeft;
    case QAbstractSlider::SliderPageStepAdd: return LineChart::ScrollAction::PageRight;
    case QAbstractSlider::SliderMove: return LineChart::ScrollAction::Thumb;
    case QAbstractSlider::SliderToMinimum: return LineChart::ScrollAction::LeftEnd;
    case QAbstractSlider::SliderToMaximum: return LineChart::ScrollAction::RightEnd;
    default: return std::nullopt;
    }
}

} // namespace

// Builds both rows and the chart, but the combo boxes stay empty until OnInitDialog fills them.
CWaveChartDlg::CWaveChartDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setMinimumSize(500, 300);
    // The table list is read once here and put into the table combo box by OnInitDialog.
    m_tables = QueryTables();

    SpanRowPlan plan;
    plan.dialog = kDialogId;
    plan.elementId = kComboElement;
    plan.stationWidth = 150;
    plan.fitContents = true;
    plan.format = u"yyyy-MM-dd HH:mm:ss"_s;
    plan.widest = u"0000-00-00 00:00:00"_s;
    // The show button is made here and placed in the span row by MakeSpanRow; the member is kept
    // for EnableButtons and the connect below.
    plan.action = m_btnShow = MakeButton(kBtnShow);
    const SpanRow row = MakeSpanRow(plan);
    m_comboStation = row.station;
    m_comboTable = row.table;
    m_comboElement = row.element;
    m_timeStart = row.start;
    m_timeEnd = row.end;
    m_chart = new CGraphicStatic;
    m_chart->setObjectName(Named(kChart, "chart"));
    m_scroll = new QScrollBar(Qt::Horizontal);
    m_scroll->setObjectName(Named(kScroll, "scroll"));
    // Range 0 to 0 leaves nothing to scroll until OnLoaded sets the range for the loaded points.
    m_scroll->setRange(0, 0);
    m_scroll->setPageStep(1);

    // Must run before the connects below, since it creates the export and reset buttons, the check
    // boxes and the slider.
    QHBoxLayout* second = BuildViewRow();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row.layout);
    layout->addLayout(second);
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_scroll);
    ScreenFit::SizeWindow(this, kUsualSize);

    connect(m_btnShow, &QPushButton::clicked, this, &CWaveChartDlg::LoadWave);
    connect(m_btnExport, &QPushButton::clicked, this, &CWaveChartDlg::ExportPicture);
    connect(m_btnReset, &QPushButton::clicked, this, &CWaveChartDlg::OnResetLimit);
    connect(m_checkValue, &QCheckBox::clicked, this, &CWaveChartDlg::OnShowValue);
    connect(m_checkTime, &QCheckBox::clicked, this, &CWaveChartDlg::OnShowTime);
    // Spacing is applied only when the thumb is let go; setValue calls elsewhere do not emit this
    // signal.
    connect(m_slider, &QSlider::sliderReleased, this, &CWaveChartDlg::ApplySpacing);
    // Qt emits actionTriggered after moving the slider position but before the value is set, so
    // OnScroll can still choose the position itself.
    connect(m_scroll, &QScrollBar::actionTriggered, this, &CWaveChartDlg::OnScroll);
}

// The second row: the value limits, the point spacing, what the curve shows,
// and the picture's export.
QHBoxLayout* CWaveChartDlg::BuildViewRow()
{
    m_checkValue = new QCheckBox(Text(kCheckValue));
    m_checkValue->setObjectName(Named(kCheckValue, "check"));
    m_checkTime = new QCheckBox(Text(kCheckTime));
    m_checkTime->setObjectName(Named(kCheckTime, "check"));
    m_editLower = new QLineEdit;
    m_editLower->setObjectName(Named(kEditLower, "edit"));
    m_editUpper = new QLineEdit;
    m_editUpper->setObjectName(Named(kEditUpper, "edit"));
    for (QLineEdit* edit : {m_editLower, m_editUpper})
        edit->setFixedWidth(70);
    auto* between = new QLabel(Text(kTo));
    m_btnReset = MakeButton(kBtnReset);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(Named(kSlider, "slider"));
    // The same bounds ApplySpacing accepts.
    m_slider->setRange(1, 200);
    m_slider->setFixedWidth(200);
    m_spacingText = new QLabel(u"0"_s);
    m_spacingText->setObjectName(Named(kSpacingText, "static"));
    // Wide enough for four digits, so the label keeps its width for every slider value up to 200.
    m_spacingText->setMinimumWidth(m_spacingText->fontMetrics().horizontalAdvance(u"0000"_s));
    m_btnExport = MakeButton(kBtnExport);

    auto* second = new QHBoxLayout;
    second->addWidget(m_editLower);
    second->addWidget(between);
    second->addWidget(m_editUpper);
    second->addWidget(m_btnReset);
    second->addSpacing(12);
    second->addWidget(m_slider);
    second->addWidget(m_spacingText);
    second->addSpacing(12);
    second->addWidget(m_checkValue);
    second->addWidget(m_checkTime);
    second->addSpacing(12);
    second->addWidget(m_btnExport);
    second->addStretch(1);
    return second;
}

// The loader cancels its read as it goes; nothing waits for it.
CWaveChartDlg::~CWaveChartDlg() = default;

// Runs only once, so repeated exec() calls do not connect the signals twice. The default span is
// the last 24 hours (86400 s). Both combos are filled before their signals are connected, so the
// first entries are taken directly instead of through the handlers.
void CWaveChartDlg::OnInitDialog()
{
    if (m_initDone)
        return;
    m_initDone = true;
    const QDateTime now = QDateTime::currentDateTime();
    m_timeStart->setDateTime(now.addSecs(-86400));
    m_timeEnd->setDateTime(now);
    for (const SqlTable& table : m_tables)
        m_comboTable->addItem(table.displayName);
    if (!m_tables.isEmpty()) {
        m_curTable = m_tables.first();
        m_comboTable->setCurrentIndex(0);
    }
    // Index -1 (a cleared combo) or an index past the list is ignored; a real change tells m_gate
    // the selection moved.
    connect(m_comboTable, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index >= m_tables.size())
            return;
        m_curTable = m_tables[index];
        m_gate.SelectionChanged();
    });
    for (const CStationEqu& station : m_stations)
        m_comboStation->addItem(station.FacName);
    if (!m_stations.isEmpty()) {
        m_comboStation->setCurrentIndex(0);
        m_curStation = m_stations.first();
        FillElements();
    }
    connect(m_comboStation, &QComboBox::currentIndexChanged, this, &CWaveChartDlg::SelectStation);
    connect(m_comboElement, &QComboBox::currentIndexChanged, this, [this] {
        m_gate.SelectionChanged();
        ApplyElement();
    });
    // setValue does not emit sliderReleased, so the chart gets the spacing directly. m_lastSlider
    // stays -1, so the first release applies even at 50.
    m_slider->setValue(50);
    m_chart->SetPointSpacing(50);
    m_spacingText->setText(u"50"_s);
}

int CWaveChartDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

// Ignores -1 and out-of-range indices from a cleared or refilled combo box.
void CWaveChartDlg::SelectStation(int index)
{
    if (index < 0 || index >= m_stations.size())
        return;
    m_curStation = m_stations[index];
    m_gate.SelectionChanged();
    FillElements();
}

void CWaveChartDlg::FillElements()
{
    // Blocks the element combo's signals, so clear, addItems and setCurrentIndex do not run the
    // change handler (and m_gate) once per step; ApplyElement is called once at the end instead.
    // With no channels, the empty column makes LoadWave return early.
    const QSignalBlocker block(m_comboElement);
    m_comboElement->clear();
    m_comboElement->addItems(m_curStation.EleNames);
    const bool any = m_curStation.ChannelCount() > 0;
    m_eleName = any ? m_curStation.EleNames.first() : QString();
    m_eleUnit = any ? m_curStation.EleUnits.first() : QString();
    m_eleColumn = any ? m_curStation.EleColumns.first() : QString();
    m_comboElement->setCurrentIndex(any ? 0 : -1);
    ApplyElement();
}

// Copies the chosen channel's name, column and unit. It gives its limits to the chart and to both
// edits, which lets OnResetLimit restore them. Negative decimal counts become 0.
void CWaveChartDlg::ApplyElement()
{
    const int i = m_comboElement->currentIndex();
    if (i < 0 || i >= m_curStation.ChannelCount())
        return;
    m_eleName = m_curStation.EleNames[i];
    m_eleColumn = m_curStation.EleColumns[i];
    m_eleUnit = m_curStation.EleUnits[i];
    m_chart->SetRange(m_curStation.EleMin[i], m_curStation.EleMax[i], m_eleUnit);
    m_chart->m_nDecimals = std::max(m_curStation.EleDots[i], 0);
    m_editLower->setText(FormatG(m_curStation.EleMin[i]));
    m_editUpper->setText(FormatG(m_curStation.EleMax[i]));
}

// When LineChart asks for another slider position for this check state, the thumb is moved there;
// the check state then goes to the chart, which repaints.
void CWaveChartDlg::OnShowValue()
{
    if (const auto moved = LineChart::SliderForShowValue(m_checkValue->isChecked(), m_slider->value()))
        m_slider->setValue(*moved);
    m_chart->m_bShowValues = m_checkValue->isChecked();
    m_chart->update();
}

void CWaveChartDlg::OnShowTime()
{
    if (const auto moved = LineChart::SliderForShowTime(m_checkTime->isChecked(), m_slider->value()))
        m_slider->setValue(*moved);
    m_chart->m_bShowTimes = m_checkTime->isChecked();
    m_chart->update();
}

void CWaveChartDlg::OnResetLimit()
{
    // The unit stays the current element's; only the two limits change.
    m_chart->SetRange(EditNumber(m_editLower), EditNumber(m_editUpper), m_eleUnit);
}

// During a load the show, export and reset buttons and the three selectors are disabled. The date
// pickers, slider, check boxes and scroll bar stay usable.
void CWaveChartDlg::EnableButtons(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnShow, m_btnExport, m_btnReset, m_comboStation,
                                                      m_comboTable, m_comboElement})
        w->setEnabled(on);
}

// Returns without a message while a load runs or while no element or table is chosen. Start after
// end is reported, and m_gate.Take may refuse the query, in which case nothing changes.
void CWaveChartDlg::LoadWave()
{
    if (IsLoading() || m_eleColumn.isEmpty() || m_curTable.tableName.isEmpty())
        return;
    const QString start = PickerText(m_timeStart);
    const QString end = PickerText(m_timeEnd);
    if (start > end) {
        ShowMessage(LoadResString(AnalysisIds::kStrStartAfterEnd), LoadResString(AnalysisIds::kStrPrompt), MB_OK);
        return;
    }
    if (!m_gate.Take(start, end))
        return;
    // The chart reads m_points through the pointer given by SetData, so clearing it and repainting
    // removes the old curve before the read.
    m_points.clear();
    m_chart->update();
    const WaveQuery query{m_curTable.tableName, m_curStation.FacIndex, m_eleColumn,
                          AnalysisWidgets::ToSecond(m_timeStart->dateTime()),
                          AnalysisWidgets::ToSecond(m_timeEnd->dateTime())};
    EnableButtons(false);
    // The worker gets only copies of the settings and query; the leading :: calls the free
    // LoadWave, not this member. Its result reaches OnLoaded on the GUI thread.
    m_loader.Start([settings = m_settings, query](WorkGuard& guard, const auto& hand) {
        LoadResult result;
        result.ok = ::LoadWave(guard, settings, query, result.points, result.error);
        hand(std::move(result));
    }, [this](LoadResult& result) { OnLoaded(result); });
}

// Controls are enabled again before anything else, so a failed read also leaves the dialog usable;
// m_points is still empty then.
void CWaveChartDlg::OnLoaded(LoadResult& result)
{
    EnableButtons(true);
    if (!result.ok) {
        ShowMessage(result.error, LoadResString(AnalysisIds::kStrWaveFailed), MB_OK);
        return;
    }
    m_points = std::move(result.points);
    const auto n = std::int64_t(m_points.size());
    m_scroll->setRange(0, LineChart::ScrollMaxAfterQuery(n));
    m_scroll->setValue(0);
    // A curve needs at least two points; the first window shows points 0 to kFirstWindow (26).
    if (n >= 2)
        m_chart->SetData(&m_points, 0, kFirstWindow);
    if (n >= 1)
        m_slider->setValue(60);
    m_chart->update();
}

// Slider values 1 to 3 count as 4. SetPointSpacing also sets the chart's spacing and returns how
// many points fit in one window.
int CWaveChartDlg::PointsPerWindow() const
{
    return m_chart->SetPointSpacing(std::max(m_slider->value(), 4));
}

// Ignores values outside 1 to 200 and a release at the value already applied. The label updates
// even without data. With at least two points, the scroll range is recomputed and the view goes
// back to window 0. LineChart::SliderRelease may clear the value and time labels.
void CWaveChartDlg::ApplySpacing()
{
    const int b = m_slider->value();
    if (b < 1 || b > 200 || b == m_lastSlider)
        return;
    m_lastSlider = b;
    m_spacingText->setText(QString::number(b));
    if (m_points.size() < 2)
        return;
    const int c = PointsPerWindow();
    m_scroll->setRange(0, LineChart::ScrollMax(std::int64_t(m_points.size()), c));
    m_scroll->setValue(0);
    const LineChart::SliderEffect effect = LineChart::SliderRelease(b);
    if (effect.clearValues) {
        m_checkValue->setChecked(false);
        m_chart->m_bShowValues = false;
    }
    if (effect.clearTimes) {
        m_checkTime->setChecked(false);
        m_chart->m_bShowTimes = false;
    }
    m_chart->SetData(&m_points, 0, c);
}

// Window p covers points c·p up to c·(p+1); for example c = 20 and p = 3 shows points 60 to 80.
void CWaveChartDlg::ShowWindow(int position)
{
    const int c = PointsPerWindow();
    m_chart->SetData(&m_points, c * position, c * (position + 1));
}

// The target comes from the action, the value, the range and the position Qt already moved to.
// Without a target, the thumb returns to the current value and the chart stays as it is.
void CWaveChartDlg::OnScroll(int action)
{
    const std::optional<LineChart::ScrollAction> what = ActionOf(action);
    const int pos = m_scroll->value();
    const std::optional<int> target =
        what ? LineChart::ScrollTarget(*what, pos, m_scroll->minimum(), m_scroll->maximum(), m_scroll->sliderPosition())
             : std::nullopt;
    if (!target) {
        m_scroll->setSliderPosition(pos);
        return;
    }
    m_scroll->setSliderPosition(*target);
    ShowWindow(*target);
}

// A chooser given through SetPathChooser takes precedence over the BMP path dialog; the result is
// PictureExport::Run's.
bool CWaveChartDlg::ExportPicture()
{
    return PictureExport::Run(m_chart->Picture(), AnalysisIds::kStrWaveSaved,
                              m_choosePath ? m_choosePath : PictureExport::PathChooser(&PictureExport::ChooseBmpPath));
}

// A new chart width can change the points per window, so the scroll maximum is recomputed; this is
// skipped before set-up and while minimized.
void CWaveChartDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!m_initDone || isMinimized())
        return;
    m_scroll->setMaximum(LineChart::ScrollMax(std::int64_t(m_points.size()), PointsPerWindow()));
}
