#include "host/shell/ReportList.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

const QString& GridSheet()
{
    static const QString sheet =
        u"QTreeWidget::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
        "QTreeWidget::item:selected { background: #cce4ff; color: black; }"_s;
    return sheet;
}

// Gives a list its sheet when it is first polished. A sheet polishes the list
// at once, and its header then measures its headings in bold, which loads the
// bold face of the interface font: a list on a page nobody opened pays nothing.
class SheetOnPolish : public QObject
{
public:
    static constexpr QStringView kName = u"reportListSheet";

    explicit SheetOnPolish(QTreeWidget* list) : QObject(list)
    {
        setObjectName(kName.toString());
        list->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            watched->removeEventFilter(this);
            if (auto* list = qobject_cast<QTreeWidget*>(watched); list && list->styleSheet() != GridSheet())
                list->setStyleSheet(GridSheet());
            deleteLater();
        }
        return false;
    }
};

} // namespace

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
    if (list->styleSheet() == GridSheet()
        || list->findChild<QObject*>(SheetOnPolish::kName.toString(), Qt::FindDirectChildrenOnly))
        return;
    if (list->testAttribute(Qt::WA_WState_Polished))
        list->setStyleSheet(GridSheet());
    else
        new SheetOnPolish(list);
}
