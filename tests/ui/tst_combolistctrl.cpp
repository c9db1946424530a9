/*
 * Drives CComboListCtrl offscreen by clicking cells and typing into the editor it opens, and
 * checks what reaches its owner. init builds a fresh three-row list for each test and resets the
 * recording Owner. The list has combos at row 0 and row 2 of column 1, a button at row 1 of column
 * 1 and a line edit at row 1, column 2. Each test opens an editor with Click, finishes it with a
 * key or a choice, then compares the owner's call log and the cell text.
 */
#include "TestRegistry.h"

#include "ui/ComboListCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records every cell message and answers the end of an edit as told.
class Owner : public ComboListOwner
{
public:
    // The empty first entry is what an empty cell preselects; "Bravo" is the first entry starting
    // with "Br".
    QStringList entries{u""_s, u"Alpha"_s, u"Beta"_s, u"Bravo"_s};
    bool accept = true;
    // One line per owner message in call order, compared whole by the tests.
    QStringList calls;

    void OnCellFillCombo(CComboListCtrl*, int row, int column, QStringList& out) override
    {
        calls << u"fill %1,%2"_s.arg(row).arg(column);
        out = entries;
    }
    bool OnCellEditEnd(CComboListCtrl*, int row, int column, const QString& text) override
    {
        calls << u"end %1,%2 %3"_s.arg(row).arg(column).arg(text);
        // Returning false vetoes the edit: the cell keeps its old text and no change message
        // follows.
        return accept;
    }
    void OnCellButtonClick(CComboListCtrl*, int row, int column, const QString& caption) override
    {
        calls << u"button %1,%2 %3"_s.arg(row).arg(column).arg(caption);
    }
    void OnCellChanged(CComboListCtrl*, int row, int column) override
    {
        calls << u"changed %1,%2"_s.arg(row).arg(column);
    }
};

} // namespace

// The list with in-place editors, driven by mouse and keys offscreen.
class TestComboListCtrl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void comboPreselectsAndCommits_data();
    void comboPreselectsAndCommits();
    void editVetoedKeepsText();
    void escapeSendsStartText();
    void spaceEndsEditAndAllowedChars();
    void buttonClickReachesOwner();
    void clicksThatOpenNothing();

private:
    void Click(int row, int column, Qt::KeyboardModifiers modifiers = {});
    CComboListCtrl* list = nullptr;
    Owner owner;
};

void TestComboListCtrl::init()
{
    // The member owner outlives each test, so its log and answer are reset here while the list
    // itself is rebuilt.
    owner = Owner();
    list = new CComboListCtrl;
    list->SetOwner(&owner);
    list->SetColumns({u"Channel"_s, u"Element"_s, u"Note"_s}, {80, 120, 100});
    for (int i = 0; i < 3; ++i)
        list->AppendRow(u"Ch%1"_s.arg(i + 1));
    list->SetItemText(0, 1, u"Br"_s);
    list->SetItemText(1, 2, u"note"_s);
    list->SetComboCell(0);
    list->SetComboCell(2);
    list->SetEditCell(1, 2);
    list->SetButtonCell(1);
    // Set after SetButtonCell; the button shows this text as its caption.
    list->SetItemText(1, 1, u"Press"_s);
    list->resize(360, 200);
    list->show();
    // Clicks only land on a widget that has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(list));
}

void TestComboListCtrl::cleanup()
{
    delete list;
    list = nullptr;
}

void TestComboListCtrl::Click(int row, int column, Qt::KeyboardModifiers modifiers)
{
    const QRect cell = list->visualRect(list->model()->index(row, column));
    // Clicks the middle of the cell in viewport coordinates, where the view receives mouse input.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void TestComboListCtrl::comboPreselectsAndCommits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selected");
    QTest::newRow("first entry starting with the text") << 0 << 3;
    QTest::newRow("empty cell selects entry 0") << 2 << 0;
}

void TestComboListCtrl::comboPreselectsAndCommits()
{
    QFETCH(int, row);
    QFETCH(int, selected);
    // The click focuses the row and opens the editor at once.
    Click(row, 1);
    auto* box = qobject_cast<QComboBox*>(list->Editor());
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), list->viewport());
    QCOMPARE(box->currentIndex(), selected);
    // The fill message comes once, when the editor opens.
    QCOMPARE(owner.calls, QStringList{u"fill %1,1"_s.arg(row)});
    box->setCurrentIndex(1);
    // Setting the index alone does not commit; the activated signal does, and then the owner hears
    // end before changed.
    emit box->activated(1);
    QTRY_VERIFY(!list->Editor());
    QCOMPARE(list->ItemText(row, 1), u"Alpha"_s);
    QCOMPARE(owner.calls.mid(1), (QStringList{u"end %1,1 Alpha"_s.arg(row), u"changed %1,1"_s.arg(row)}));
}

void TestComboListCtrl::editVetoedKeepsText()
{
    owner.accept = false;
    Click(1, 2);
    auto* edit = qobject_cast<QLineEdit*>(list->Editor());
    QVERIFY(edit);
    QCOMPARE(edit->text(), u"note"_s);
    // The editor opens with the whole text selected, so typing replaces it.
    QCOMPARE(edit->selectedText(), u"note"_s);
    QTest::keyClicks(edit, u"new"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!list->Editor());
    QCOMPARE(owner.calls, QStringList{u"end 1,2 new"_s});
    QCOMPARE(list->ItemText(1, 2), u"note"_s);
}

void TestComboListCtrl::escapeSendsStartText()
{
    Click(1, 2);
    auto* edit = qobject_cast<QLineEdit*>(list->Editor());
    QVERIFY(edit);
    QTest::keyClicks(edit, u"typed"_s);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTRY_VERIFY(!list->Editor());
    // Escape still ends the edit, but reports the text the cell had at the start, and a change
    // message follows.
    QCOMPARE(owner.calls, (QStringList{u"end 1,2 note"_s, u"changed 1,2"_s}));
    QCOMPARE(list->ItemText(1, 2), u"note"_s);

    Click(0, 1);
    auto* box = qobject_cast<QComboBox*>(list->Editor());
    QVERIFY(box);
    box->setCurrentIndex(1);
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!list->Editor());
    // mid(3) skips the two messages of the first edit and the fill of this one; Escape on the
    // combo reports the starting "Br" though another entry was picked.
    QCOMPARE(owner.calls.mid(3), (QStringList{u"end 0,1 Br"_s, u"changed 0,1"_s}));
    QCOMPARE(list->ItemText(0, 1), u"Br"_s);
}

void TestComboListCtrl::spaceEndsEditAndAllowedChars()
{
    list->SetAllowedChars(u"0123456789"_s);
    Click(1, 2);
    auto* edit = qobject_cast<QLineEdit*>(list->Editor());
    QVERIFY(edit);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, u"7a8"_s);
    // The filter applies to typed keys: 'a' is dropped while the letters already there stay.
    QCOMPARE(edit->text(), u"note78"_s);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Space ends and commits the edit without being typed, so the text is the one left after
    // Backspace.
    QTest::keyClick(edit, Qt::Key_Space);
    QTRY_VERIFY(!list->Editor());
    QCOMPARE(list->ItemText(1, 2), u"note7"_s);
}

void TestComboListCtrl::buttonClickReachesOwner()
{
    Click(1, 1);
    auto* button = qobject_cast<QPushButton*>(list->Editor());
    QVERIFY(button);
    QCOMPARE(button->text(), u"Press"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    // The button reports its caption, and the owner gets no fill, end or change message.
    QCOMPARE(owner.calls, QStringList{u"button 1,1 Press"_s});
}

void TestComboListCtrl::clicksThatOpenNothing()
{
    Click(2, 2);   // not registered
    QVERIFY(!list->Editor());
    // A cell with no editor still makes its row current.
    QCOMPARE(list->currentRow(), 2);
    Click(0, 1, Qt::ShiftModifier);
    QVERIFY(!list->Editor());
    list->horizontalHeader()->setMinimumSectionSize(1);
    // The minimum section size is lowered first so the 9-pixel width holds.
    list->setColumnWidth(1, 9);
    QCOMPARE(list->columnWidth(1), 9);
    Click(0, 1);
    // In a column this narrow no editor opens; on failure the message names the class of the one
    // that did.
    QVERIFY2(!list->Editor(), list->Editor() ? list->Editor()->metaObject()->className() : "");
    QVERIFY(owner.calls.isEmpty());
}

CORVANE_TEST(TestComboListCtrl)
#include "tst_combolistctrl.moc"
