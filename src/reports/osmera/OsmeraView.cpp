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

COsmeraView::COsmeraView(QWidget* parent) : ReportScrollView(parent) {}

void COsmeraView::OnInitialUpdate()
{
    const QDate today = QDate::currentDate();
    m_year = today.isValid() ? today.year() : 0;
    m_month = today.isValid() ? today.month() : 0;
    SetScrollSizes(QSize(MonthTableLayout::kPageWidth, MonthTableLayout::kPageHeight));
    GetData();
}

void COsmeraView::GetData()
{
    m_cells = MonthCells();
    const QString path = MonthTable::DatabasePath();
    const MonthRead read = MonthTable::Read(path, m_cells);
    const QString shownPath = QDir::toNativeSeparators(path);
    switch (read.status) {
    case MonthReadStatus::Ok:
        return;
    case MonthReadStatus::Empty:
        ShowMessage(LoadResString(osmera::kStrEmptyTable).replace(u"%s"_s, shownPath), kCaption.toString(),
                    MB_ICONINFORMATION);
        return;
    case MonthReadStatus::MissingFile:
        ShowMessage(LoadResString(osmera::kStrMissingFile).replace(u"%s"_s, shownPath), kCaption.toString(),
                    MB_ICONERROR);
        return;
    case MonthReadStatus::MissingTable:
        ShowMessage(LoadResString(osmera::kStrMissingTable).replace(u"%s"_s, shownPath), kCaption.toString(),
                    MB_ICONERROR);
        return;
    case MonthReadStatus::DbError:
        ShowMessage(LoadResString(osmera::kStrReadFailed).replace(u"%s"_s, read.error), kCaption.toString(),
                    MB_ICONERROR);
        return;
    }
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
