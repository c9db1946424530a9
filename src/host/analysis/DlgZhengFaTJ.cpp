#include "host/analysis/DlgZhengFaTJ.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/AnalysisIds.h"
#include "core/analysis/StatisticsIds.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/storage/WaterAdditions.h"
#include "host/analysis/AnalysisWidgets.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"

#include <QComboBox>
#include <QtConcurrent/QtConcurrentRun>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRadioDaily = 1215;
constexpr int kRadioMonthly = 1214;

} // namespace

CDlgZhengFaTJ::CDlgZhengFaTJ(const ProgramFolder& folder, QWidget* parent)
    : SpecialSheetDlg(kDialogId, parent), m_folder(folder)
{
    m_radioDaily = new QRadioButton(Text(kRadioDaily));
    m_radioDaily->setObjectName(AnalysisWidgets::Named(kRadioDaily, "radio"));
    m_radioMonthly = new QRadioButton(Text(kRadioMonthly));
    m_radioMonthly->setObjectName(AnalysisWidgets::Named(kRadioMonthly, "radio"));
    m_radioDaily->setChecked(true);
    OptionRow()->addWidget(m_radioDaily);
    OptionRow()->addWidget(m_radioMonthly);
    OptionRow()->addStretch(1);
    ScreenFit::SizeWindow(this, kUsualSize);
    connect(m_radioDaily, &QRadioButton::clicked, this, [this] { SetMonthly(false); });
    connect(m_radioMonthly, &QRadioButton::clicked, this, [this] { SetMonthly(true); });
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &CDlgZhengFaTJ::OnFinished);
}

CDlgZhengFaTJ::~CDlgZhengFaTJ()
{
    Join();
}

void CDlgZhengFaTJ::done(int result)
{
    // A run still active is waited for and taken, so that none is left behind
    // for the event loop to deliver to a closed dialog.
    WaitForRun();
    SpecialSheetDlg::done(result);
}

void CDlgZhengFaTJ::Join()
{
    m_watcher.waitForFinished();
}

bool CDlgZhengFaTJ::IsMonthly() const
{
    return m_radioMonthly->isChecked();
}

void CDlgZhengFaTJ::SetMonthly(bool monthly)
{
    if (monthly)
        m_radioMonthly->setChecked(true);
    else
        m_radioDaily->setChecked(true);
    BuildColumns();
}

void CDlgZhengFaTJ::BuildColumns()
{
    // A list rebuilt while a run was active takes none of its rows.
    ++m_runId;
    if (IsMonthly()) {
        SetColumns(SpecialSheets::EvaporationMonthlyHeadings(), {150, 90});
        SetDateFormat(AnalysisIds::kStrMonthPickerFormat);
        return;
    }
    const int hour = Hour();
    if (hour < 0)
        return;
    SetColumns(SpecialSheets::EvaporationDailyHeadings(hour), {150, 250, 250, 90, 90});
    SetDateFormat(AnalysisIds::kStrDatePickerFormat);
}

void CDlgZhengFaTJ::OpenDatabases()
{
    // The worker opens connections of its own for every run; these show at once
    // when a database cannot be reached.
    AnalysisDb data;
    if (!data.Open(m_settings, u"evaporation-check")) {
        ShowMessage(data.LastError(), LoadResString(AnalysisIds::kStrPrompt), MB_OK);
        return;
    }
    WaterAdditions water;
    if (!water.Open(m_folder, u"evaporation-check"))
        ShowMessage(water.LastError(), LoadResString(AnalysisIds::kStrPrompt), MB_OK);
}

QString CDlgZhengFaTJ::TableTitle(qsizetype rows) const
{
    return SpecialSheets::FormatNumbers(LoadResString(AnalysisIds::kStrEvaporationTitle), {int(rows)});
}

unsigned CDlgZhengFaTJ::EmptyListMessage() const
{
    return StatisticsIds::kStrListEmpty;
}

void CDlgZhengFaTJ::EnableInputs(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_comboHour, m_comboTable, m_dateStart, m_dateEnd,
                                                      m_btnStatistics, m_btnSave, m_btnPrint, m_radioDaily, m_radioMonthly})
        w->setEnabled(on);
}

void CDlgZhengFaTJ::RunStatistics()
{
    if (m_running)
        return;
    const bool monthly = IsMonthly();
    const QDate start = m_dateStart->date();
    const QDate end = m_dateEnd->date();
    // Compared as the pickers show them: by month in the monthly sheet.
    const bool after = monthly ? start.year() * 12 + start.month() > end.year() * 12 + end.month() : start > end;
    if (after) {
        ShowMessage(LoadResString(StatisticsIds::kStrStartAfterEnd), LoadResString(AnalysisIds::kStrPrompt), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const int hour = Hour();
    if (hour < 0)
        return;
    ClearRows();
    const QList<ObservationWindow> windows = monthly ? ObservationWindows::Monthly(start, end, hour)
                                                     : ObservationWindows::Daily(start, end, hour);
    const quint64 runId = ++m_runId;
    m_running = true;
    EnableInputs(false);
    SetStatus(LoadResString(StatisticsIds::kStrCounting));
    Join();
    m_watchedRunId = runId;
    m_watcher.setFuture(QtConcurrent::run([monthly, windows, settings = m_settings,
                                           water = WaterAdditions::File(m_folder), table = TableName(),
                                           fac = m_facIndex, channel = m_channel, decimals = m_decimals] {
        return monthly ? DataMonthCount(settings, water, table, fac, channel, windows, decimals)
                       : DataDayCount(settings, water, table, fac, channel, windows, decimals);
    }));
}

void CDlgZhengFaTJ::OnFinished()
{
    if (m_running)
        OnRunDone(m_watchedRunId, m_watcher.result());
}

SpecialSheets::Run CDlgZhengFaTJ::DataDayCount(const DbConnectionSettings& settings,
                                               const DbConnectionSettings& water, const QString& table, int FacIndex,
                                               int channel, const QList<ObservationWindow>& windows, int decimals)
{
    return Count(settings, water, table, FacIndex, channel, windows, false, decimals);
}

SpecialSheets::Run CDlgZhengFaTJ::DataMonthCount(const DbConnectionSettings& settings,
                                                 const DbConnectionSettings& water, const QString& table,
                                                 int FacIndex, int channel, const QList<ObservationWindow>& windows,
                                                 int decimals)
{
    return Count(settings, water, table, FacIndex, channel, windows, true, decimals);
}

SpecialSheets::Run CDlgZhengFaTJ::Count(const DbConnectionSettings& settings, const DbConnectionSettings& waterDb,
                                        const QString& table, int FacIndex, int channel,
                                        const QList<ObservationWindow>& windows, bool monthly, int decimals)
{
    SpecialSheets::Run run;
    if (windows.isEmpty())
        return run;
    AnalysisDb data;
    WaterAdditions water;
    if (!data.Open(settings, u"evaporation")) {
        run.ok = false;
        run.error = data.LastError();
        return run;
    }
    if (!water.Open(waterDb, u"evaporation")) {
        run.ok = false;
        run.error = water.LastError();
        return run;
    }
    return SpecialSheets::Evaporation(data.Connection(), water, table, FacIndex, channel, windows, monthly,
                                      decimals);
}

void CDlgZhengFaTJ::OnRunDone(quint64 runId, const SpecialSheets::Run& run)
{
    Join();
    m_running = false;
    EnableInputs(true);
    if (runId != m_runId)
        return;
    ShowRows(run.rows);
    if (!run.ok)
        ShowMessage(run.error, QString(), MB_OK);
    SetStatus(SpecialSheets::FormatNumbers(LoadResString(StatisticsIds::kStrRecordCount), {int(m_rows.rows.size())}));
}

void CDlgZhengFaTJ::WaitForRun()
{
    Join();
    OnFinished();
}
