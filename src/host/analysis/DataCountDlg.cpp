/*
 * Runs statistics over one station's element for a chosen span, table and kind, and lists the
 * results. Selecting a station fills the element combo; selecting an element or a kind recomputes
 * the list headings, the column widths and the pickers' display format. Viewing copies everything
 * a run needs into a request, locks the inputs and starts a worker. The worker's result comes back
 * to OnFinished, which heads it with the headings saved at the start. The listed results can then
 * be exported to an .xls file or previewed for printing.
 */
#include "host/analysis/DataCountDlg.h"

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/CellFormat.h"
#include "core/registry/ChannelElementText.h"
#include "core/analysis/ListExport.h"
#include "core/common/CountText.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/storage/YearReader.h"
#include "host/analysis/AnalysisWidgets.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QtConcurrent/QtConcurrentRun>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace StatisticsIds;
using namespace AnalysisWidgets;

namespace {

constexpr int kComboElement = 1199;
constexpr int kBtnView = 1200;
constexpr int kBtnExport = 1180;
constexpr int kBtnPrint = 1202;
constexpr int kKinds = 1198;
constexpr int kList = 1201;
constexpr int kStatic = 1107;

QString Text(int control)
{
    return UiTexts::DialogText(CDataCountDlg::kDialogId, control);
}

COffice2003Button* MakeButton(int id)
{
    return AnalysisWidgets::MakeButton(CDataCountDlg::kDialogId, id);
}

} // namespace

CDataCountDlg::CDataCountDlg(QWidget* parent) : QDialog(parent)
{
    // WindowMinMaxButtonsHint adds minimize and maximize buttons to the dialog's title bar.
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // m_tables is filled here once; BindTableCombo later keeps pointers to it and to m_curTable.
    m_tables = QueryTables();

    SpanRowPlan plan;
    plan.dialog = kDialogId;
    plan.elementId = kComboElement;
    const SpanRow row = MakeSpanRow(plan);
    m_comboStation = row.station;
    m_comboTable = row.table;
    m_comboElement = row.element;
    m_timeStart = row.start;
    m_timeEnd = row.end;
    m_btnView = MakeButton(kBtnView);
    m_btnExport = MakeButton(kBtnExport);
    m_btnPrint = MakeButton(kBtnPrint);

    BuildKinds();
    m_list = new QTableView;
    SetUpList(m_list, kList);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setModel(&m_model);
    m_status = new QLabel(Text(kStatic));
    m_status->setObjectName(Named(kStatic, "static"));

    auto* buttons = new QHBoxLayout;
    for (COffice2003Button* button : {m_btnView, m_btnExport, m_btnPrint})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_kinds);
    middle->addWidget(m_list, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row.layout);
    layout->addLayout(buttons);
    layout->addLayout(middle, 1);
    layout->addWidget(m_status);
    ScreenFit::SizeWindow(this, kUsualSize);

    connect(m_btnView, &QPushButton::clicked, this, &CDataCountDlg::OnViewResults);
    connect(m_btnExport, &QPushButton::clicked, this, &CDataCountDlg::ExportList);
    connect(m_btnPrint, &QPushButton::clicked, this, &CDataCountDlg::PrintList);
}

// The kinds of statistics, as wide as the longest name.
void CDataCountDlg::BuildKinds()
{
    // There is one row per statistics kind, and the row number is the kind passed to SelectKind.
    m_kinds = new QTableWidget(Statistics::kKindCount, 1);
    m_kinds->setObjectName(Named(kKinds, "list"));
    m_kinds->setHorizontalHeaderLabels({LoadResString(kStrStatMode)});
    m_kinds->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_kinds->setSelectionMode(QAbstractItemView::SingleSelection);
    m_kinds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_kinds->verticalHeader()->setVisible(false);
    m_kinds->horizontalHeader()->setStretchLastSection(true);
    m_kinds->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    int kindWidth = 140;
    for (int k = 0; k < Statistics::kKindCount; ++k) {
        const QString text = LoadResString(kStrStatKinds + unsigned(k));
        m_kinds->setItem(k, 0, new QTableWidgetItem(text));
        // The column is the wider of 140 and the longest kind name plus 24 pixels.
        kindWidth = qMax(kindWidth, m_kinds->fontMetrics().horizontalAdvance(text) + 24);
    }
    m_kinds->setFixedWidth(kindWidth);
}

// The worker cancels its run as it goes; nothing waits for it.
CDataCountDlg::~CDataCountDlg() = default;

void CDataCountDlg::OnInitDialog()
{
    // exec may run more than once, so the span, the combos and the connections are set up only the
    // first time.
    if (m_initDone)
        return;
    m_initDone = true;
    const QDateTime now = ToSecond(QDateTime::currentDateTime());
    m_timeEnd->setDateTime(now);
    // The default span is the last 24 hours: 86400 seconds before the current second.
    m_timeStart->setDateTime(now.addSecs(-86400));
    BindTableCombo(m_comboTable, &m_tables, &m_curTable);
    for (const CStationEqu& station : m_stations)
        m_comboStation->addItem(station.FacName);
    if (!m_stations.isEmpty()) {
        m_comboStation->setCurrentIndex(0);
        m_curStation = m_stations.first();
    }
    // The station combo is connected only after it is filled, so adding items does not call
    // SelectStation; the explicit call below selects the first station once.
    connect(m_comboStation, &QComboBox::currentIndexChanged, this, &CDataCountDlg::SelectStation);
    m_kinds->selectRow(0);
    m_kinds->setFocus();
    connect(m_kinds, &QTableWidget::cellClicked, this, [this](int row, int) { SelectKind(row); });
    SelectStation(m_comboStation->currentIndex());
    // The element combo is connected last, because SelectStation above already chose element 0
    // with the combo's signals blocked.
    connect(m_comboElement, &QComboBox::currentIndexChanged, this, &CDataCountDlg::SelectElement);
}

int CDataCountDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CDataCountDlg::done(int result)
{
    // Closing the dialog by any path stops a running worker and enables the controls again.
    StopWorker();
    QDialog::done(result);
}

void CDataCountDlg::SelectStation(int index)
{
    // What is being computed stays as it was started until the run ends.
    if (IsRunning())
        return;
    // An out-of-range index, for example -1 when there are no stations, keeps the previous
    // m_curStation.
    if (index >= 0 && index < m_stations.size())
        m_curStation = m_stations[index];
    // The blocker stops clear and addItems from calling SelectElement for each change; element 0
    // is then selected explicitly.
    const QSignalBlocker block(m_comboElement);
    m_comboElement->clear();
    m_comboElement->addItems(m_curStation.EleNames);
    m_element = Element();
    if (m_curStation.ChannelCount() > 0) {
        m_comboElement->setCurrentIndex(0);
        SelectElement(0);
        return;
    }
    // With no channels, m_element stays empty, so a later view fails with the no-element message
    // because the empty column maps to channel 0.
    SetupColumns();
}

void CDataCountDlg::SelectElement(int index)
{
    if (index < 0 || index >= m_curStation.ChannelCount() || IsRunning())
        return;
    m_element.name = m_curStation.EleNames.value(index);
    m_element.unit = m_curStation.EleUnits.value(index);
    m_element.column = m_curStation.EleColumns.value(index);
    // When the station's lists are shorter than its names, the code defaults to 100 and the
    // decimals to 0.
    m_element.code = m_curStation.EleCodes.value(index, 100);
    m_element.decimals = m_curStation.EleDots.value(index, 0);
    if (m_comboElement->currentIndex() != index) {
        const QSignalBlocker block(m_comboElement);
        // The blocker keeps this sync from calling SelectElement a second time.
        m_comboElement->setCurrentIndex(index);
    }
    SetupColumns();
}

void CDataCountDlg::SelectKind(int kind)
{
    if (kind < 0 || kind >= Statistics::kKindCount || IsRunning())
        return;
    m_kind = kind;
    if (m_kinds->currentRow() != kind)
        m_kinds->selectRow(kind);
    SetupColumns();
}

void CDataCountDlg::SetSpan(const QDateTime& from, const QDateTime& to)
{
    m_timeStart->setDateTime(from);
    m_timeEnd->setDateTime(to);
}

QStringList CDataCountDlg::Headings() const
{
    QStringList headings{LoadResString(kStrStatHeads + unsigned(m_kind))};
    // A statistic carries the element's unit as the element's own column
    // does: "Total (mm)" beside "Rainfall (mm)", "合计 mm" as always.
    const auto statistic = [this](unsigned id) {
        // The "%s" placeholder is removed and the element's unit is joined to the label with a
        // space.
        return ElementHeading(LoadResString(id).remove(u"%s"_s).trimmed(), m_element.unit, u" "_s);
    };
    // Raw values give two headings, a summed element gives two (the total), and any other element
    // gives four (maximum, minimum and average).
    if (m_kind == Statistics::kRawValues) {
        headings << ElementHeading(m_element.name, m_element.unit);
    } else if (Statistics::IsSummedElement(m_element.code)) {
        headings << statistic(kStrTotal);
    } else {
        for (unsigned id : {kStrMaximum, kStrMinimum, kStrAverage})
            headings << statistic(id);
    }
    return headings;
}

void CDataCountDlg::SetupColumns()
{
    const QStringList headings = Headings();
    m_model.SetColumns(headings);
    const QFontMetrics metrics = m_list->horizontalHeader()->fontMetrics();
    // The first column is at least 250 pixels wide and the others at least 120, each widened to
    // its heading plus 24.
    m_list->setColumnWidth(0, qMax(250, metrics.horizontalAdvance(headings[0]) + 24));
    for (int c = 1; c < headings.size(); ++c)
        m_list->setColumnWidth(c, qMax(120, metrics.horizontalAdvance(headings[c]) + 24));
    // The pickers show what the kind counts by; their instants keep every field.
    // Raw and span to the second, years, quarters and months alike, then days,
    // hours and ten minutes.
    static constexpr unsigned kFormatOffset[Statistics::kKindCount] = {0, 0, 1, 2, 2, 3, 4, 5};
    // Each kind picks a format string relative to kStrPickerFormat; for example, kind 4 uses the
    // offset 2, the same format as kind 3.
    const unsigned format = kStrPickerFormat + kFormatOffset[m_kind];
    for (QDateTimeEdit* picker : {m_timeStart, m_timeEnd}) {
        picker->setDisplayFormat(LoadResString(format));
        // The width is measured after the format changes, on the text the picker now shows.
        picker->setMinimumWidth(picker->fontMetrics().horizontalAdvance(picker->text()) + 48);
    }
}

void CDataCountDlg::EnableControls(bool on)
{
    for (COffice2003Button* button : {m_btnView, m_btnExport, m_btnPrint})
        button->setEnabled(on);
    // Everything that defines a run: a change while it counts would head its
    // figures with another element's texts.
    for (QWidget* input : std::initializer_list<QWidget*>{m_kinds, m_comboStation, m_comboTable, m_comboElement,
                                                          m_timeStart, m_timeEnd})
        input->setEnabled(on);
}

QString CDataCountDlg::StatusText() const
{
    return m_status->text();
}

bool CDataCountDlg::OnViewResults()
{
    if (IsRunning())
        return false;
    const QDateTime from = ToSecond(m_timeStart->dateTime());
    const QDateTime to = ToSecond(m_timeEnd->dateTime());
    // A start after the end is refused, but an equal start and end pass.
    if (from > to) {
        ShowMessage(LoadResString(kStrStartAfterEnd), LoadResString(AnalysisIds::kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const int channel = Statistics::ChannelOfColumn(m_element.column);
    // Channel 0 means that the element's column maps to no channel, which includes the empty
    // element left by a station without channels.
    if (channel == 0 || m_curStation.FacIndex < 0) {
        ShowMessage(LoadResString(kStrNoElement), LoadResString(AnalysisIds::kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    Statistics::Request request;
    request.idfac = m_curStation.FacIndex;
    request.table = m_curTable.tableName;
    request.channel = channel;
    request.kind = m_kind;
    request.from = YearReader::WallSeconds(from);
    request.to = YearReader::WallSeconds(to);
    request.summed = Statistics::IsSummedElement(m_element.code);
    // The labels are read here: the worker touches no string table.
    request.texts = Statistics::LabelTexts::Load(Session::Current().language);

    // The old list is cleared and the inputs locked before the worker starts, so the list cannot
    // show a mix of two runs.
    m_model.Clear();
    EnableControls(false);
    m_status->setText(LoadResString(kStrCounting));
    // The list is headed by what this run computes, whatever happens meanwhile.
    m_runHeadings = Headings();
    m_runDecimals = m_element.decimals;
    // The request and the settings are captured by value, so the worker reads none of the dialog's
    // members while it runs.
    m_worker.Start([request, settings = m_settings](WorkGuard& guard, const auto& hand) {
        hand(Statistics::Run(guard, settings, request));
    }, [this](Statistics::Result& result) { OnFinished(result); });
    return true;
}

void CDataCountDlg::StopWorker()
{
    if (!m_worker.Running())
        return;
    // A run on a server that gives no answer is cut within a moment; its
    // result, if any, is dropped.
    m_worker.Stop();
    EnableControls(true);
}

void CDataCountDlg::OnFinished(Statistics::Result& result)
{
    // The flag and the error text are copied first because SetResult moves the result away.
    const bool failed = !result.ok;
    const QString error = result.error;
    m_model.SetColumns(m_runHeadings);
    m_model.SetResult(std::move(result), m_runDecimals);
    EnableControls(true);
    // The record count is shown even after a failure, next to the error box.
    m_status->setText(CountText(LoadResString(kStrRecordCount), m_model.ListRowCount()));
    if (failed)
        ShowMessage(LoadResString(kStrStatisticsFailed) + u'\n' + error, LoadResString(AnalysisIds::kStrPrompt),
                    MB_OK | MB_ICONERROR);
}

bool CDataCountDlg::ExportList()
{
    if (m_model.ListRowCount() == 0) {
        ShowMessage(LoadResString(kStrNoRecord), LoadResString(AnalysisIds::kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString defaultName = ListExport::DefaultFileName(now, u".xls"_s);
    const QString filter = u"Excel (*.xls);;Excel 97-2003(.xls) (*.xls);;All files(*.*) (*)"_s;
    // The name gets the suffix its filter promises.
    const QString path = m_choosePath ? WithSuffix(m_choosePath(defaultName, filter), u".xls"_s)
                                      : ChooseSavePath(this, defaultName, filter, u".xls"_s);
    if (path.isEmpty())
        return false;
    // The status text is saved so that a failed export can put it back.
    const QString before = StatusText();
    EnableControls(false);
    m_status->setText(LoadResString(AnalysisIds::kStrExporting));
    QString error;
    const bool ok = ListExport::WriteFile(path, m_model, LoadResString(AnalysisIds::kStrQueryTitle),
                                          LoadResString(AnalysisIds::kStrStatistically), now, &error);
    EnableControls(true);
    if (!ok) {
        m_status->setText(before);
        ShowMessage(LoadResString(AnalysisIds::kStrExportFailed) + u'\n' + error, QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    // On success the status line shows the export message instead of the record count.
    m_status->setText(LoadResString(AnalysisIds::kStrExportDone));
    return true;
}

ListPrinter::Sheet CDataCountDlg::PrintSheet() const
{
    return PrintSheetOf(m_model, LoadResString(AnalysisIds::kStrPrintTitle));
}

void CDataCountDlg::PrintList()
{
    if (m_model.ListRowCount() == 0) {
        ShowMessage(LoadResString(kStrListEmpty), LoadResString(AnalysisIds::kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The controls stay disabled while the preview runs, and are enabled again when PreviewList
    // returns.
    EnableControls(false);
    PreviewList(PrintSheet(), this, Text(kBtnPrint));
    EnableControls(true);
}
