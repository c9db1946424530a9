/*
 * Daily rainfall sheet: its columns are headed by the observation hour, its database check opens
 * the rainfall database, and each run turns the picked dates into daily observation windows and
 * sums the channel over each on a worker.
 */
#include "host/analysis/DlgYuLiangTJ.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/AnalysisIds.h"
#include "core/analysis/RainEvapSheets.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

#include <QDateEdit>

using namespace Qt::StringLiterals;

CDlgYuLiangTJ::CDlgYuLiangTJ(QWidget* parent) : SpecialSheetDlg(kDialogId, parent)
{
}

void CDlgYuLiangTJ::BuildColumns()
{
    // A negative hour leaves the columns as they were.
    const int hour = Hour();
    if (hour < 0)
        return;
    SetColumns(SpecialSheets::RainfallHeadings(hour), {120, 250});
}

SpecialSheetDlg::Check CDlgYuLiangTJ::DatabaseCheck() const
{
    // The check copies the settings so the worker never reads the dialog; the connection is handed
    // to guard before it opens.
    return [settings = m_settings](WorkGuard& guard) {
        AnalysisDb db;
        guard.Guard(db.Connection());
        return db.Open(settings, u"rainfall") ? QString() : db.LastError();
    };
}

QString CDlgYuLiangTJ::TableTitle(qsizetype rows) const
{
    return SpecialSheets::FormatNumbers(LoadResString(AnalysisIds::kStrRainTitle), {int(rows)});
}

unsigned CDlgYuLiangTJ::EmptyListMessage() const
{
    return AnalysisIds::kStrListEmpty;
}

void CDlgYuLiangTJ::RunStatistics()
{
    const int hour = Hour();
    if (hour < 0)
        return;
    const QList<ObservationWindow> windows =
        ObservationWindows::Daily(m_dateStart->date(), m_dateEnd->date(), hour);
    // All inputs are captured by value, so the worker works only on copies taken when the run
    // starts.
    StartRun([settings = m_settings, windows, table = TableName(), fac = m_facIndex, channel = m_channel,
              decimals = m_decimals](WorkGuard& guard) {
        SpecialSheets::Run run;
        // No windows gives the default Run without opening any database.
        if (windows.isEmpty())
            return run;
        AnalysisDb db;
        guard.Guard(db.Connection());
        if (!db.Open(settings, u"rainfall")) {
            run.ok = false;
            run.error = db.LastError();
            return run;
        }
        return SpecialSheets::Rainfall(db.Connection(), table, fac, channel, windows, decimals);
    }, AnalysisIds::kStrRainCounting, AnalysisIds::kStrRainItems);
}
