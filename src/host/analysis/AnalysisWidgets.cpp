/*
 * Builds the controls that the analysis dialogs share: combos, labels, buttons and pickers get
 * object names of the form "<prefix><id>" from their template ids. MakeSpanRow puts them together
 * into the dialog's top row. The remaining helpers set up result lists, keep a table combo and a
 * caller-owned SqlTable in step, turn a result list into a printable sheet, and choose a save path
 * that carries the filter's suffix.
 */
#include "host/analysis/AnalysisWidgets.h"

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/ListSource.h"
#include "core/common/ResStrings.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace AnalysisWidgets {

namespace {

// The ids the analysis dialog templates share for their span row (and kComboStation).
constexpr int kComboTable = 1100;
constexpr int kTimeStart = 1102;
constexpr int kTimeEnd = 1103;
constexpr int kTo = 1003;

QComboBox* MakeCombo(int id, int width, bool fitContents)
{
    auto* combo = new QComboBox;
    // Named gives, for example, "combo1063" for the station combo.
    combo->setObjectName(Named(id, "combo"));
    combo->setMinimumWidth(width);
    if (fitContents) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // AdjustToContents lets the combo grow past its minimum width to fit its longest item.
        combo->setMaxVisibleItems(30);
    }
    return combo;
}

QLabel* MakeLabel(int dialog, int id)
{
    auto* label = new QLabel(UiTexts::DialogText(dialog, id));
    label->setObjectName(Named(id, "static"));
    return label;
}

} // namespace

QString Named(int id, const char* prefix)
{
    return QString::fromLatin1(prefix) + QString::number(id);
}

COffice2003Button* MakeButton(int dialog, int id)
{
    auto* button = new COffice2003Button(UiTexts::DialogText(dialog, id));
    button->setObjectName(Named(id, "button"));
    button->setMinimumHeight(26);
    // The button is its text's width plus 16, and at least 80; a size hint of 70 gives 86.
    button->setMinimumWidth(qMax(80, button->sizeHint().width() + 16));
    return button;
}

QDateTimeEdit* MakePicker(int id)
{
    auto* picker = new QDateTimeEdit;
    picker->setObjectName(Named(id, "picker"));
    picker->setCalendarPopup(true);
    return picker;
}

SpanRow MakeSpanRow(const SpanRowPlan& plan)
{
    SpanRow row;
    row.station = MakeCombo(kComboStation, plan.stationWidth, plan.fitContents);
    row.station->setMaxVisibleItems(30);
    // The table combo always has a fixed minimum width of 110; only the station combo's width
    // comes from the plan.
    row.table = MakeCombo(kComboTable, 110, plan.fitContents);
    row.layout = new QHBoxLayout;
    row.layout->addWidget(row.station);
    row.layout->addWidget(row.table);
    if (plan.elementId != 0) {
        row.element = MakeCombo(plan.elementId, 130, plan.fitContents);
        // A fitted element combo keeps the 30 rows set in MakeCombo; otherwise it lists 20.
        if (!plan.fitContents)
            row.element->setMaxVisibleItems(20);
        row.layout->addWidget(row.element);
    }
    row.start = MakePicker(kTimeStart);
    row.end = MakePicker(kTimeEnd);
    for (QDateTimeEdit* picker : {row.start, row.end}) {
        // With no format in the plan, the pickers keep Qt's default display format and width.
        if (plan.format.isEmpty())
            continue;
        picker->setDisplayFormat(plan.format);
        // The width is measured on plan.widest rather than on the current text, so the picker does
        // not resize as its value changes.
        picker->setMinimumWidth(picker->fontMetrics().horizontalAdvance(plan.widest) + 48);
    }
    row.layout->addSpacing(8);
    if (plan.startLabel != 0)
        row.layout->addWidget(MakeLabel(plan.dialog, plan.startLabel));
    row.layout->addWidget(row.start);
    // The "to" label always uses the shared kTo id, whereas the start label appears only when the
    // plan names one.
    row.layout->addWidget(MakeLabel(plan.dialog, kTo));
    row.layout->addWidget(row.end);
    if (plan.action) {
        row.layout->addSpacing(8);
        row.layout->addWidget(plan.action);
    }
    row.layout->addStretch(1);
    return row;
}

void SetUpList(QTableView* list, int id)
{
    list->setObjectName(Named(id, "list"));
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->verticalHeader()->setVisible(false);
    // Each row is the font height plus 6 pixels, and the Fixed mode stops the user from resizing
    // rows.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->horizontalHeader()->setHighlightSections(false);
}

void BindTableCombo(QComboBox* combo, const QList<SqlTable>* tables, SqlTable* current)
{
    for (const SqlTable& table : *tables)
        combo->addItem(table.displayName);
    if (!tables->isEmpty()) {
        *current = tables->first();
        combo->setCurrentIndex(0);
    }
    // The connection's context is the combo, so the lambda is removed with it. Until then it
    // dereferences tables and current, which is why both must outlive the combo.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [tables, current](int index) {
        // Index -1, which a cleared combo reports, is ignored, so *current keeps the last table.
        if (index >= 0 && index < tables->size())
            *current = (*tables)[index];
    });
}

QDateTime ToSecond(const QDateTime& t)
{
    // The milliseconds are dropped; for example, 12:30:45.678 becomes 12:30:45.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

ListPrinter::Sheet PrintSheetOf(const ListSource& list, const QString& title)
{
    ListPrinter::Sheet sheet;
    sheet.title = title;
    sheet.footer = LoadResString(AnalysisIds::kStrStatistically)
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (int c = 0; c < list.ListColumnCount(); ++c)
        sheet.headings << list.ListHeading(c);
    sheet.rows = list.ListRowCount();
    // The cell reader captures the list by reference, so the sheet reads current cells whenever it
    // is printed.
    sheet.cell = [&list](qsizetype row, int column) { return list.ListCell(row, column); };
    return sheet;
}

QString WithSuffix(const QString& path, const QString& suffix)
{
    // For example, "report" becomes "report.xls", while "report.csv" and an empty path are
    // returned as they are.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + suffix;
}

QString ChooseSavePath(QWidget* parent, const QString& defaultName, const QString& filter, const QString& suffix,
                       bool confirmOverwrite)
{
    QFileDialog dialog(parent, QString(), defaultName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // QFileDialog wants the suffix without its dot, so ".xls" is passed as "xls".
    dialog.setDefaultSuffix(suffix.mid(1));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    // Cancelling, or accepting with no file, gives an empty path, which callers treat as "do
    // nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The suffix is added again here in case the dialog did not apply its default suffix.
    return WithSuffix(dialog.selectedFiles().first(), suffix);
}

void PreviewList(const ListPrinter::Sheet& sheet, QWidget* parent, const QString& caption)
{
    ListPrinter(sheet).Preview(parent, caption, LoadResString(AnalysisIds::kStrTooManyPages),
                               LoadResString(AnalysisIds::kStrPrintedPdf), LoadResString(AnalysisIds::kStrWritingPdf),
                               LoadResString(AnalysisIds::kStrCancel));
}

} // namespace AnalysisWidgets
