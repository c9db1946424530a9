#pragma once

#include <QDateTime>
#include <QString>

#include "core/analysis/AnalysisDb.h"
#include "ui/ListPrinter.h"

class COffice2003Button;
class ListSource;
class QComboBox;
class QDateTimeEdit;
class QHBoxLayout;
class QTableView;
class QWidget;

// The pieces every analysis dialog builds its window from.
namespace AnalysisWidgets {

// The station combo's id: the same in every analysis dialog template that has one.
inline constexpr int kComboStation = 1063;

// "<prefix><id>": the object name a control of the dialog template gets.
QString Named(int id, const char* prefix);
// A button with its text of the dialog's template, wide enough for it.
COffice2003Button* MakeButton(int dialog, int id);
// A date-time picker with a calendar.
QDateTimeEdit* MakePicker(int id);
// The row that heads the analysis dialogs: station, table, perhaps an element,
// the span's two pickers, and the dialog's action button. The dialog templates
// share the ids of these controls (and of the "to" label between the pickers).
struct SpanRow
{
    QComboBox* station = nullptr;
    QComboBox* table = nullptr;
    QComboBox* element = nullptr;   // only when the plan names one
    QDateTimeEdit* start = nullptr;
    QDateTimeEdit* end = nullptr;
    QHBoxLayout* layout = nullptr;
};

struct SpanRowPlan
{
    int dialog = 0;              // whose template texts the labels show
    int elementId = 0;           // the element combo's id; 0: the row has none
    int startLabel = 0;          // a label before the start picker; 0: none
    int stationWidth = 160;
    bool fitContents = false;    // combos grow to their longest entry and list 30
    QString format;              // the pickers' display format; empty: their own
    QString widest;              // a time at its widest in that format
    QWidget* action = nullptr;   // the button that ends the row; may be null
};

SpanRow MakeSpanRow(const SpanRowPlan& plan);
// A results list: whole rows selected, no row numbers, fixed row height.
void SetUpList(QTableView* list, int id);
// Lists the tables, selects the first and keeps *current following the
// selection (tables and current must outlive the combo).
void BindTableCombo(QComboBox* combo, const QList<SqlTable>* tables, SqlTable* current);
// The printed sheet of a result list: the title, the list's headings and cells
// (read when printed, so the list must outlive the sheet) and the "made at" footer.
ListPrinter::Sheet PrintSheetOf(const ListSource& list, const QString& title);
// The instant to the second.
QDateTime ToSecond(const QDateTime& t);

// The path with the suffix (".xls", ".db") its filter promises when the typed
// name has none; an empty path stays empty.
QString WithSuffix(const QString& path, const QString& suffix);
// A save dialog that adds the suffix to a name typed without one (and asks
// before overwriting unless told not to).
QString ChooseSavePath(QWidget* parent, const QString& defaultName, const QString& filter, const QString& suffix,
                       bool confirmOverwrite = true);
// The progress texts of a long list written to PDF, for ListPrinter::Preview.
void PreviewList(const ListPrinter::Sheet& sheet, QWidget* parent, const QString& caption);

} // namespace AnalysisWidgets
