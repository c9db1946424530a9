/*
 * Reads the monthly table once and shows it on a single fixed page. OnInitialUpdate fixes the year
 * and month from today's date, sizes the scroll area to the page and calls GetData. GetData fills
 * m_cells, which OnDraw and printing then hand unchanged to MonthTableLayout::DrawTable. When the
 * read does not succeed, a message box says why, and the table is drawn from whatever the cells
 * hold.
 */
#include "reports/osmera/OsmeraView.h"

#include "reports/osmera/MonthTableLayout.h"
#include "reports/osmera/OsmeraTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

#include <QDate>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kCaption = u"COsmeraView::GetData";

} // namespace

// The database path is fixed here from the folder; every later read uses it.
COsmeraView::COsmeraView(const ProgramFolder& folder, QWidget* parent)
    : ReportScrollView(parent), m_database(MonthTable::DatabasePath(folder))
{
}

void COsmeraView::OnInitialUpdate()
{
    const QDate today = QDate::currentDate();
    // An invalid current date gives 0 for both the year and the month.
    m_year = today.isValid() ? today.year() : 0;
    m_month = today.isValid() ? today.month() : 0;
    // The scroll area is exactly one page, the same size PrintExtent reports.
    SetScrollSizes(QSize(MonthTableLayout::kPageWidth, MonthTableLayout::kPageHeight));
    GetData();
}

void COsmeraView::GetData()
{
    // Cleared before the read, so nothing of an earlier read is kept.
    m_cells = MonthCells();
    const MonthRead read = MonthTable::Read(m_database, m_cells);
    if (read.status == MonthReadStatus::Ok)
        return;
    // What the user is told: the text and whether it is an error.
    unsigned text = osmera::kStrReadFailed;
    QString detail = read.error;
    unsigned icon = MB_ICONERROR;
    switch (read.status) {
    case MonthReadStatus::Ok:
    case MonthReadStatus::DbError:
        break;
    // An empty table is not an error, so it gets an information icon.
    case MonthReadStatus::Empty:
        text = osmera::kStrEmptyTable;
        icon = MB_ICONINFORMATION;
        break;
    case MonthReadStatus::MissingFile:
        text = osmera::kStrMissingFile;
        break;
    case MonthReadStatus::MissingTable:
        text = osmera::kStrMissingTable;
        break;
    }
    // Every failure other than DbError names the database file instead, written with the
    // platform's separators.
    if (text != osmera::kStrReadFailed)
        detail = QDir::toNativeSeparators(m_database);
    // Each "%s" in the loaded text is replaced by the detail.
    ShowMessage(LoadResString(text).replace(u"%s"_s, detail), kCaption.toString(), icon);
}

void COsmeraView::DrawTable(QPainter& painter) const
{
    MonthTableLayout::DrawTable(painter, m_cells, m_year, m_month);
}

void COsmeraView::OnDraw(QPainter& painter)
{
    DrawTable(painter);
}

QSize COsmeraView::PrintExtent() const
{
    return {MonthTableLayout::kPageWidth, MonthTableLayout::kPageHeight};
}
