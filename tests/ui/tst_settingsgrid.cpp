/*
 * Checks that SettingsGrid, set to two pairs a row, places each label in the column before its
 * field, wraps the third pair onto the next row, and starts whole rows on a fresh row spanning all
 * four columns. CellOf and LabelTextAt read positions back out of the QGridLayout, and cleanup
 * restores language 0 after each test.
 */
#include "TestRegistry.h"

#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "ui/SettingsGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The SMS settings dialog's port and baud labels.
constexpr int kDialog = 336;
constexpr int kPortLabel = 1000;
constexpr int kBaudLabel = 2000;

// Grid position of one item; row and column stay -1 when the item is not found in the grid.
struct Cell
{
    int row = -1;
    int column = -1;
    int columnSpan = 0;
};

// Scans every item, matching either a widget or a nested layout. If several match, the last one
// wins, and the row span is read but dropped.
Cell CellOf(QGridLayout* grid, QObject* item)
{
    Cell cell;
    int rowSpan = 0;
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem* at = grid->itemAt(i);
        if (at->widget() == item || at->layout() == item)
            grid->getItemPosition(i, &cell.row, &cell.column, &rowSpan, &cell.columnSpan);
    }
    return cell;
}

// Returns an empty string when the cell is empty or holds something other than a QLabel.
QString LabelTextAt(QGridLayout* grid, int row, int column)
{
    QLayoutItem* item = grid->itemAtPosition(row, column);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

} // namespace

// Labels beside their fields, a given number of pairs to a row, and rows
// across the grid that start on a fresh row.
class TestSettingsGrid : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Session::Set(Session::WithLanguage(0)); }
    void pairsFillRowsInOrder();
};

void TestSettingsGrid::pairsFillRowsInOrder()
{
    // Language 1 is what makes the labels resolve to the strings compared below.
    Session::Set(Session::WithLanguage(1));
    QWidget box;
    auto* layout = new QGridLayout(&box);
    // Two pairs a row gives four columns: label, field, label, field.
    SettingsGrid grid(layout, kDialog, 2);
    auto* port = new QLineEdit;
    auto* baud = new QLineEdit;
    auto* wide = new QLabel(u"wide"_s);
    auto* next = new QLineEdit;
    auto* rows = new QHBoxLayout;
    grid.AddField(kPortLabel, port);
    grid.AddField(kBaudLabel, baud);
    grid.AddField(kPortLabel, next);   // half a row: what follows starts below it
    grid.AddRow(wide);
    grid.AddRow(rows);

    QCOMPARE(LabelTextAt(layout, 0, 0), u"SMS cat serial port:"_s);
    QCOMPARE(LabelTextAt(layout, 0, 2), u"Baud rate:"_s);
    const Cell p = CellOf(layout, port);
    const Cell b = CellOf(layout, baud);
    const Cell n = CellOf(layout, next);
    const Cell w = CellOf(layout, wide);
    const Cell r = CellOf(layout, rows);
    // Port lands at (0,1) and baud at (0,3); the third pair wraps to row 1, column 1.
    QCOMPARE(QList<int>({p.row, p.column, b.row, b.column, n.row, n.column}), QList<int>({0, 1, 0, 3, 1, 1}));
    // Row 1 is only half full, yet the whole row still starts at row 2.
    QCOMPARE(QList<int>({w.row, w.column, w.columnSpan}), QList<int>({2, 0, 4}));
    QCOMPARE(QList<int>({r.row, r.column, r.columnSpan}), QList<int>({3, 0, 4}));
    // The fields take the spare width, the labels keep theirs.
    QCOMPARE(QList<int>({layout->columnStretch(0), layout->columnStretch(1), layout->columnStretch(2),
                         layout->columnStretch(3)}),
             QList<int>({0, 1, 0, 1}));
}

CORVANE_TEST(TestSettingsGrid)
#include "tst_settingsgrid.moc"
