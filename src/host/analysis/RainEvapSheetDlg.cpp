/*
 * Base dialog for the rainfall and evaporation sheets. It builds the shared controls, and
 * subclasses supply the columns, the database check, the counting and the table layout.
 * OnInitDialog fills the pickers and starts a database check on one WindowWorker. StartRun counts
 * a sheet on a second WindowWorker, with the inputs disabled, and shows the rows it returns.
 * m_rows is the data that the list, Save as text and printing all read. SetColumns and done stop a
 * run before it can deliver rows.
 */
#include "host/analysis/RainEvapSheetDlg.h"

#include "core/analysis/AnalysisIds.h"
#include "host/analysis/AnalysisWidgets.h"
#include "core/analysis/ListExport.h"
#include "core/analysis/RainEvapSheets.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace AnalysisIds;

namespace {

// Control ids. They name widgets through Named and pick captions through Text from the dialog's
// strings.
constexpr int kComboHour = 1213;
constexpr int kComboTable = 1100;
constexpr int kDateStart = 1102;
constexpr int kTo = 1003;
constexpr int kDateEnd = 1103;
constexpr int kBtnStatistics = 1200;
constexpr int kBtnSave = 1180;
constexpr int kBtnPrint = 1202;
constexpr int kList = 1007;
constexpr int kStatus = 1107;
constexpr int kHourLabel = 2000;

using AnalysisWidgets::Named;

} // namespace

SpecialSheetDlg::SpecialSheetDlg(int dialogId, QWidget* parent) : QDialog(parent), m_dialogId(dialogId)
{
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* hourLabel = new QLabel(Text(kHourLabel));
    m_comboHour = new QComboBox;
    m_comboHour->setObjectName(Named(kComboHour, "combo"));
    m_comboHour->setMaxVisibleItems(24);
    m_comboTable = new QComboBox;
    m_comboTable->setObjectName(Named(kComboTable, "combo"));
    m_dateStart = new QDateEdit;
    m_dateStart->setObjectName(Named(kDateStart, "picker"));
    m_dateEnd = new QDateEdit;
    m_dateEnd->setObjectName(Named(kDateEnd, "picker"));
    auto* to = new QLabel(Text(kTo));
    m_btnStatistics = AnalysisWidgets::MakeButton(dialogId, kBtnStatistics);
    m_btnSave = AnalysisWidgets::MakeButton(dialogId, kBtnSave);
    m_btnPrint = AnalysisWidgets::MakeButton(dialogId, kBtnPrint);
    m_list = new QTableWidget;
    m_list->setObjectName(Named(kList, "list"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->setVisible(false);
    // Each row is one text line tall plus a fixed 6 pixels of padding.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_status = new QLabel(Text(kStatus));
    m_status->setObjectName(Named(kStatus, "static"));

    auto* top = new QHBoxLayout;
    top->addWidget(hourLabel);
    top->addWidget(m_comboHour);
    top->addWidget(m_comboTable);
    top->addSpacing(8);
    top->addWidget(m_dateStart);
    top->addWidget(to);
    top->addWidget(m_dateEnd);
    top->addSpacing(8);
    top->addWidget(m_btnStatistics);
    top->addWidget(m_btnSave);
    top->addWidget(m_btnPrint);
    top->addStretch(1);
    m_optionRow = new QHBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(m_optionRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);
    // The layout is complete by this point, so ScreenFit can size the window from it.
    ScreenFit::SizeWindow(this, kUsualSize);

    connect(m_btnStatistics, &QPushButton::clicked, this, [this] { RunStatistics(); });
    connect(m_btnSave, &QPushButton::clicked, this, &SpecialSheetDlg::SaveAsText);
    connect(m_btnPrint, &QPushButton::clicked, this, &SpecialSheetDlg::PrintList);
}

QString SpecialSheetDlg::Text(int control) const
{
    return UiTexts::DialogText(m_dialogId, control);
}

void SpecialSheetDlg::OnInitDialog()
{
    // exec() calls this every time, and tests may call it before show(). The flag keeps the combos
    // from being filled twice.
    if (m_initDone)
        return;
    m_initDone = true;
    // The items are added in hour order, so the combo index is the hour itself. Hour() relies on
    // this.
    for (int h = 0; h < 24; ++h)
        m_comboHour->addItem(SpecialSheets::HourText(h));
    m_comboHour->setCurrentIndex(kDefaultHour);
    m_comboTable->addItem(LoadResString(kStrRealtimeData));
    m_comboTable->addItem(LoadResString(kStrHistoryData));
    // Index 1 is the history table; TableName maps index 0 to dCurrent.
    m_comboTable->setCurrentIndex(1);
    const QDate today = QDate::currentDate();
    m_dateStart->setDate(today.addDays(-7));
    m_dateEnd->setDate(today);
    SetDateFormat(AnalysisIds::kStrDatePickerFormat);
    // The columns are built once here, by an explicit call. The connect below comes after
    // setCurrentIndex, so that earlier index change fires nothing that rebuilds them.
    BuildColumns();
    connect(m_comboHour, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Clearing the combo reports index -1, which must not rebuild the columns.
        if (index >= 0)
            BuildColumns();
    });
    // A database that cannot be reached is told as the operator starts.
    m_check.Start([check = DatabaseCheck()](WorkGuard& guard, const auto& hand) {
        const QString error = check(guard);
        if (!error.isEmpty())
            hand(error);
    }, [](QString& error) { ShowMessage(error, LoadResString(kStrPrompt), MB_OK); });
}

void SpecialSheetDlg::done(int result)
{
    // Both workers are stopped before the dialog closes, so no outcome arrives on a closed window.
    StopRun();
    m_check.Stop();
    QDialog::done(result);
}

void SpecialSheetDlg::WaitForRun()
{
    m_check.WaitForTest();
    m_worker.WaitForTest();
}

void SpecialSheetDlg::EnableInputs(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_comboHour, m_comboTable, m_dateStart, m_dateEnd,
                                                      m_btnStatistics, m_btnSave, m_btnPrint})
        w->setEnabled(on);
}

void SpecialSheetDlg::StartRun(Count count, unsigned counting, unsigned counted)
{
    // The old rows are dropped first, so Save and Print cannot export them while the new count is
    // under way.
    ClearRows();
    EnableInputs(false);
    SetStatus(LoadResString(counting));
    // The counting function is moved into the worker; its Run result is handed back whole.
    m_worker.Start([count = std::move(count)](WorkGuard& guard, const auto& hand) { hand(count(guard)); },
                   [this, counted](SpecialSheets::Run& run) {
        EnableInputs(true);
        // The returned rows are shown even when the run failed, and the failure is then reported.
        ShowRows(run.rows);
        if (!run.ok)
            ShowMessage(run.error, QString(), MB_OK);
        // The number is taken from m_rows after ShowRows. For example, 31 rows with a pattern of
        // "%d records" gives "31 records".
        SetStatus(SpecialSheets::FormatNumbers(LoadResString(counted), {int(m_rows.rows.size())}));
    });
}

void SpecialSheetDlg::StopRun()
{
    // With no run under way, the inputs are left as they are.
    if (!m_worker.Running())
        return;
    m_worker.Stop();
    // A stopped run never reaches its completion handler, so the inputs are re-enabled here
    // instead.
    EnableInputs(true);
}

int SpecialSheetDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

int SpecialSheetDlg::Hour() const
{
    return m_comboHour->currentIndex();
}

QString SpecialSheetDlg::TableName() const
{
    // Any index other than 0, including -1, selects dHistory.
    return m_comboTable->currentIndex() == 0 ? u"dCurrent"_s : u"dHistory"_s;
}

void SpecialSheetDlg::SetDateFormat(unsigned formatId)
{
    for (QDateEdit* picker : {m_dateStart, m_dateEnd}) {
        picker->setDisplayFormat(LoadResString(formatId));
        // The minimum width is the picker's size hint under the new format plus 8 pixels.
        picker->setMinimumWidth(picker->sizeHint().width() + 8);
    }
}

void SpecialSheetDlg::SetColumns(const QStringList& headings, const QList<int>& widths)
{
    // The rows of a run under way would not fit the new columns.
    StopRun();
    ClearRows();
    m_rows.headings = headings;
    m_list->setColumnCount(int(headings.size()));
    m_list->setHorizontalHeaderLabels(headings);
    for (int c = 0; c < headings.size(); ++c)
        m_list->setColumnWidth(c, qMax(widths.value(c), m_list->fontMetrics().horizontalAdvance(headings[c]) + 24));
}

void SpecialSheetDlg::ClearRows()
{
    m_rows.rows.clear();
    m_list->setRowCount(0);
}

void SpecialSheetDlg::ShowRows(const QList<QStringList>& rows)
{
    m_rows.rows = rows;
    m_list->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < m_list->columnCount(); ++c)
            m_list->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
}

void SpecialSheetDlg::SetStatus(const QString& text)
{
    m_status->setText(text);
}

QString SpecialSheetDlg::StatusText() const
{
    return m_status->text();
}

QString SpecialSheetDlg::ChoosePath(const QString& defaultName, const QString& filter)
{
    // A chooser set by a test replaces the dialog. Otherwise a cancelled dialog yields an empty
    // path.
    if (m_choosePath)
        return m_choosePath(defaultName, filter);
    QFileDialog dialog(nullptr, QString(), defaultName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"txt"_s);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

bool SpecialSheetDlg::SaveAsText()
{
    // With no rows, nothing is asked and nothing is written.
    if (m_rows.rows.isEmpty()) {
        ShowMessage(LoadResString(EmptyListMessage()), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // One timestamp serves both the proposed file name and the time written into the file.
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = ChoosePath(ListExport::DefaultFileName(now, u".txt"_s),
                                    u"(*.txt);;Excel (*.xls);;All files (*)"_s);
    if (path.isEmpty())
        return false;
    SetStatus(LoadResString(kStrExporting));
    QString error;
    bool ok;
    // The file type follows the chosen name, compared without case: ".xls" goes through
    // ListExport, and every other name gets the text table.
    if (QFileInfo(path).suffix().compare(u"xls"_s, Qt::CaseInsensitive) == 0) {
        ok = ListExport::WriteFile(path, m_rows, LoadResString(kStrQueryTitle), LoadResString(kStrStatistically),
                                   now, &error);
    } else {
        const QByteArray bytes = TextTable::Build(TableLayout(), TableTitle(m_rows.rows.size()), m_rows,
                                                  LoadResString(kStrStatistically), now);
        ok = TextTable::WriteFile(path, bytes, &error);
    }
    if (!ok) {
        // The error is cut to its first 1023 characters. The status line keeps saying "exporting"
        // after a failure.
        ShowMessage(error.left(1023), QString(), MB_OK);
        return false;
    }
    SetStatus(LoadResString(kStrExportDone));
    return true;
}

ListPrinter::Sheet SpecialSheetDlg::PrintSheet() const
{
    // The title comes from the subclass for the current row count, with surrounding spaces
    // removed.
    return AnalysisWidgets::PrintSheetOf(m_rows, TableTitle(m_rows.rows.size()).trimmed());
}

void SpecialSheetDlg::PrintList()
{
    if (m_rows.rows.isEmpty()) {
        ShowMessage(LoadResString(EmptyListMessage()), LoadResString(kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return;
    }
    AnalysisWidgets::PreviewList(PrintSheet(), this, Text(kBtnPrint));
}
