#pragma once

#include "core/common/ProgramFolder.h"
#include "reports/common/ReportScrollView.h"
#include "reports/osmera/MonthTable.h"

// Osmera's view: the monthly report table, read once at the start, shown and
// printed on one page.
class COsmeraView : public reports::ReportScrollView
{
    Q_OBJECT

public:
    // The report database is that of the folder.
    explicit COsmeraView(const ProgramFolder& folder, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    // Reads the cells from the report database; tells the user when there is
    // nothing to show and why.
    void GetData();
    void DrawTable(QPainter& painter) const;
    void OnDraw(QPainter& painter) override;

    const MonthCells& Cells() const { return m_cells; }
    int Year() const { return m_year; }
    int Month() const { return m_month; }

protected:
    QSize PrintExtent() const override;

private:
    const QString m_database;
    MonthCells m_cells;
    int m_year = 0;
    int m_month = 0;
};
