/*
 * Pan-evaporation sheet in two modes chosen by radio buttons in the base dialog's option row:
 * daily rows at the observation hour, or monthly totals. Switching mode rebuilds the columns and
 * the date pickers' format. A run checks the date order as the pickers show it, builds daily or
 * monthly observation windows, and hands copies of everything to Count on a worker, which opens
 * the analysis database and the folder's water additions before SpecialSheets::Evaporation
 * computes the rows.
 */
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
    // Daily is the starting mode, so BuildColumns takes the daily branch until Monthly is clicked.
    m_radioDaily->setChecked(true);
    OptionRow()->addWidget(m_radioDaily);
    OptionRow()->addWidget(m_radioMonthly);
    OptionRow()->addStretch(1);
    ScreenFit::SizeWindow(this, kUsualSize);
    // SetMonthly both checks the button and rebuilds the columns, so a call from code switches the
    // sheet just as a click does.
    connect(m_radioDaily, &QRadioButton::clicked, this, [this] { SetMonthly(false); });
    connect(m_radioMonthly, &QRadioButton::clicked, this, [this] { SetMonthly(true); });
}

bool CDlgZhengFaTJ::IsMonthly() const
{
    return m_radioMonthly->isChecked();
}

void CDlgZhengFaTJ::SetMonthly(bool monthly)
{
    // Checking one button unchecks the other, as auto-exclusive radio buttons sharing a parent do.
    if (monthly)
        m_radioMonthly->setChecked(true);
    else
        m_radioDaily->setChecked(true);
    BuildColumns();
}

void CDlgZhengFaTJ::BuildColumns()
{
    // The monthly headings and the month picker format do not depend on the observation hour.
    if (IsMonthly()) {
        SetColumns(SpecialSheets::EvaporationMonthlyHeadings(), {150, 90});
        SetDateFormat(AnalysisIds::kStrMonthPickerFormat);
        return;
    }
    const int hour = Hour();
    // A negative hour leaves the daily columns and the date format unchanged.
    if (hour < 0)
        return;
    SetColumns(SpecialSheets::EvaporationDailyHeadings(hour), {150, 250, 250, 90, 90});
    SetDateFormat(AnalysisIds::kStrDatePickerFormat);
}

SpecialSheetDlg::Check CDlgZhengFaTJ::DatabaseCheck() const
{
    // The analysis database is tried first; if it fails, its error is returned and the water
    // additions are not opened.
    return [settings = m_settings, waterDb = WaterAdditions::File(m_folder)](WorkGuard& guard) {
        AnalysisDb data;
        guard.Guard(data.Connection());
        if (!data.Open(settings, u"evaporation-check"))
            return data.LastError();
        WaterAdditions water;
        return water.Open(waterDb, u"evaporation-check") ? QString() : water.LastError();
    };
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
    SpecialSheetDlg::EnableInputs(on);
    m_radioDaily->setEnabled(on);
    m_radioMonthly->setEnabled(on);
}

void CDlgZhengFaTJ::RunStatistics()
{
    // A click while a run is under way is ignored rather than starting a second run.
    if (IsRunning())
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
    // The windows are built here, before StartRun, from the pickers' current dates and the hour.
    const QList<ObservationWindow> windows = monthly ? ObservationWindows::Monthly(start, end, hour)
                                                     : ObservationWindows::Daily(start, end, hour);
    // Everything the worker needs is copied into the lambda, including the water additions file of
    // the folder.
    StartRun([monthly, windows, settings = m_settings, water = WaterAdditions::File(m_folder), table = TableName(),
              fac = m_facIndex, channel = m_channel, decimals = m_decimals](WorkGuard& guard) {
        return Count(guard, settings, water, table, fac, channel, windows, monthly, decimals);
    }, StatisticsIds::kStrCounting, StatisticsIds::kStrRecordCount);
}

SpecialSheets::Run CDlgZhengFaTJ::Count(WorkGuard& guard, const DbConnectionSettings& settings,
                                        const DbConnectionSettings& waterDb, const QString& table, int FacIndex,
                                        int channel, const QList<ObservationWindow>& windows, bool monthly,
                                        int decimals)
{
    SpecialSheets::Run run;
    // No windows gives the default Run and opens nothing.
    if (windows.isEmpty())
        return run;
    AnalysisDb data;
    guard.Guard(data.Connection());
    WaterAdditions water;
    // Either open failing returns ok false with the failing source's error, and no rows are
    // computed.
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
