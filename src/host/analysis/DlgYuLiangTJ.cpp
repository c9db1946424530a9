#include "host/analysis/DlgYuLiangTJ.h"

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/RainEvapSheets.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

#include <QCoreApplication>
#include <QDateEdit>

using namespace Qt::StringLiterals;

CDlgYuLiangTJ::CDlgYuLiangTJ(QWidget* parent) : SpecialSheetDlg(kDialogId, parent)
{
}

void CDlgYuLiangTJ::BuildColumns()
{
    const int hour = Hour();
    if (hour < 0)
        return;
    SetColumns(SpecialSheets::RainfallHeadings(hour), {120, 250});
}

void CDlgYuLiangTJ::OpenDatabases()
{
    if (!m_db.Open(m_settings, u"rainfall"))
        ShowMessage(m_db.LastError(), LoadResString(AnalysisIds::kStrPrompt), MB_OK);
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
    ClearRows();
    SetStatus(LoadResString(AnalysisIds::kStrRainCounting));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QList<ObservationWindow> windows =
        ObservationWindows::Daily(m_dateStart->date(), m_dateEnd->date(), hour);
    SpecialSheets::Run run;
    if (!windows.isEmpty()) {
        if (!m_db.IsOpen() && !m_db.Open(m_settings, u"rainfall")) {
            run.ok = false;
            run.error = m_db.LastError();
        } else {
            run = SpecialSheets::Rainfall(m_db.Connection(), TableName(), m_facIndex, m_channel, windows,
                                          m_decimals);
        }
    }
    ShowRows(run.rows);
    if (!run.ok)
        ShowMessage(run.error, QString(), MB_OK);
    SetStatus(SpecialSheets::FormatNumbers(LoadResString(AnalysisIds::kStrRainItems), {int(m_rows.rows.size())}));
}
