#include "host/shell/ReportList.h"

#include <QHeaderView>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

void MakeReportList(QTreeWidget* list, const QStringList& headings, const QList<int>& widths)
{
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(headings);
    for (qsizetype i = 0; i < widths.size(); ++i)
        list->header()->resizeSection(int(i), widths[i]);
    // Setting a sheet again polishes the list and its items anew for nothing;
    // lists are made over each time their station changes.
    static const QString sheet =
        u"QTreeWidget::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
        "QTreeWidget::item:selected { background: #cce4ff; color: black; }"_s;
    if (list->styleSheet() != sheet)
        list->setStyleSheet(sheet);
}
