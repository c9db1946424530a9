/*
 * Builds the report's main frame around a COsmeraView in a temporary program folder and checks
 * what the view does with the report database it finds there. FillMonth writes pmonth at
 * MonthTable::DatabasePath before the frame exists, because the view reads its data while the
 * frame is made. For the same reason RecordingMessageBox is created before MakeFrame, so it
 * captures any message shown during construction. The tests cover the three database messages, the
 * rows shown, print scaling, a one-page PDF, and screenshots saved in both languages.
 */
#include "TestRegistry.h"

#include "MonthFixture.h"
#include "RecordingMessageBox.h"
#include "ReportTestSupport.h"
#include "TempAppDir.h"

#include "reports/common/AboutDlg.h"
#include "reports/common/MainFrame.h"
#include "reports/common/ReportApp.h"
#include "reports/osmera/MonthTable.h"
#include "reports/osmera/OsmeraTexts.h"
#include "reports/osmera/OsmeraView.h"
#include "core/common/ResStrings.h"
#include "ui/GuiMessageBox.h"

#include <QAction>
#include <QDate>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using reporttest::DarkAt;

// Osmera's window: what it tells the user about the report database, printing
// on one page, and pictures of every window.
class TestOsmeraView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void messages_data();
    void messages();
    void rowsAreShown();
    void printStretchesTheTable();
    void printToPdfIsOnePage();
    void screenshots_data();
    void screenshots();

private:
    static std::unique_ptr<reports::CMainFrame> MakeFrame(const ProgramFolder& folder, QSize size)
    {
        return reporttest::MakeFrame(new COsmeraView(folder), size);
    }
    static COsmeraView* ViewOf(const reports::CMainFrame& frame)
    {
        return static_cast<COsmeraView*>(frame.View());
    }
    static bool FillMonth(const ProgramFolder& folder, int rows);
};

void TestOsmeraView::initTestCase()
{
    // Chooses, once for the whole test case, the module LoadResString takes its texts from; the
    // text ids used below come from it.
    SetResStringModule(u"osmera"_s);
}

void TestOsmeraView::cleanup()
{
    // screenshots switches to English, and resetting after every test keeps the following tests on
    // language 0.
    reporttest::SetLanguage(0);
}

bool TestOsmeraView::FillMonth(const ProgramFolder& folder, int rows)
{
    const QString db = MonthTable::DatabasePath(folder);
    if (!monthfixture::CreateTable(db))
        return false;
    // Rows 1–5 get the labels 1–5 and row 6 gets 上旬; later rows use their index as text.
    const QStringList labels = {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"上旬"_s};
    for (int r = 0; r < rows; ++r) {
        QVariantList row{u"2024 年 08 月  青岛"_s, u"气温 (℃)"_s, r < labels.size() ? labels[r] : QString::number(r)};
        for (int h = 0; h < 24; ++h)
            row.append(QString::number(20.0 + h * 0.3 + r * 0.1, 'f', 1));
        row += QVariantList{u"591.6"_s, u"24.7"_s, u"98.4"_s, u"24.6"_s, u"28.3"_s, u"20.1"_s};
        // id_num runs upward from 1, so the rows are read back in insertion order.
        if (!monthfixture::InsertRow(db, r + 1, row))
            return false;
    }
    return true;
}

void TestOsmeraView::messages_data()
{
    QTest::addColumn<int>("state");          // 0 no file, 1 no table, 2 empty table
    QTest::addColumn<unsigned>("textId");
    QTest::addColumn<unsigned>("icon");
    QTest::newRow("no database") << 0 << osmera::kStrMissingFile << 0x10u;
    QTest::newRow("no pmonth") << 1 << osmera::kStrMissingTable << 0x10u;
    QTest::newRow("pmonth empty") << 2 << osmera::kStrEmptyTable << 0x40u;
}

void TestOsmeraView::messages()
{
    QFETCH(int, state);
    QFETCH(unsigned, textId);
    QFETCH(unsigned, icon);
    TempAppDir app;
    QVERIFY(app.isValid());
    if (state == 1)
        QVERIFY(monthfixture::CreateEmptyDatabase(MonthTable::DatabasePath(app.folder())));
    if (state == 2)
        QVERIFY(monthfixture::CreateTable(MonthTable::DatabasePath(app.folder())));
    // The recorder has to exist before MakeFrame because the message appears while the frame is
    // made. Exactly one message must be recorded.
    RecordingMessageBox boxes;
    auto frame = MakeFrame(app.folder(), QSize(1200, 800));
    QCOMPARE(boxes.count(), 1);
    // Only the text before %s is compared, and the path is checked on its own. Together they show
    // the message is the resource text with %s replaced by the database path.
    QVERIFY(boxes.last().text.startsWith(LoadResString(textId).section(u"%s"_s, 0, 0)));
    QVERIFY(boxes.last().text.contains(MonthTable::DatabasePath(app.folder())));
    QCOMPARE(boxes.last().caption, u"COsmeraView::GetData"_s);
    QCOMPARE(boxes.last().type, icon);
    // The bare table with this month's title.
    COsmeraView* view = ViewOf(*frame);
    // Without rows the view falls back to the current year and month, keeps empty cells and still
    // has the full 1640×920 table size.
    QCOMPARE(view->Year(), QDate::currentDate().year());
    QCOMPARE(view->Month(), QDate::currentDate().month());
    QVERIFY(view->Cells().At(0, 0).isEmpty());
    QCOMPARE(view->TotalSize(), QSize(1640, 920));
}

void TestOsmeraView::rowsAreShown()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    QVERIFY(FillMonth(app.folder(), 3));
    RecordingMessageBox boxes;
    auto frame = MakeFrame(app.folder(), QSize(1200, 800));
    QCOMPARE(boxes.count(), 0);
    const COsmeraView* view = ViewOf(*frame);
    QCOMPARE(view->Cells().At(2, 2), u"3"_s);
    QCOMPARE(view->Cells().At(0, 1), u"气温 (℃)"_s);
    QCOMPARE(frame->windowTitle(), u"Osmera"_s);
    QCOMPARE(frame->Command(57664)->text(), u"关于 Osmera(&A)..."_s);
}

void TestOsmeraView::printStretchesTheTable()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    // An empty pmonth makes the view show its empty-table message, which the recorder below takes.
    QVERIFY(FillMonth(app.folder(), 0));
    RecordingMessageBox boxes;
    auto frame = MakeFrame(app.folder(), QSize(1200, 800));
    // Half the width, the full height.
    QImage sheet(820, 920, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    frame->View()->PrintPage(&sheet);
    QVERIFY(DarkAt(sheet, QPoint(350 / 2, 500), 1));
    QVERIFY(DarkAt(sheet, QPoint(1600 / 2, 500), 1));
    QVERIFY(DarkAt(sheet, QPoint(400, 880), 1));
    QVERIFY(reporttest::BlankAround(sheet, QPoint(810, 500), 3));
}

void TestOsmeraView::printToPdfIsOnePage()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    // With all 38 rows the table must still fit one landscape page.
    QVERIFY(FillMonth(app.folder(), 38));
    auto frame = MakeFrame(app.folder(), QSize(1200, 800));
    const QString pdf = app.filePath(u"month.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    frame->PrintTo(&printer);
    QCOMPARE(reporttest::PdfPageCount(pdf), 1);
}

void TestOsmeraView::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestOsmeraView::screenshots()
{
    QFETCH(int, language);
    // The suffix keeps the Chinese and English pictures apart.
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    reporttest::SetLanguage(language);
    TempAppDir app;
    QVERIFY(app.isValid());
    QVERIFY(FillMonth(app.folder(), 38));

    auto frame = MakeFrame(app.folder(), QSize(1366, 768));
    QVERIFY(reporttest::SaveScreenshot(frame.get(), u"osmera_main"_s + suffix));
    // The second picture is taken at 1720×1060, larger than the 1640×920 table. processEvents lets
    // the resize be handled before the grab.
    frame->resize(1720, 1060);
    QCoreApplication::processEvents();
    QVERIFY(reporttest::SaveScreenshot(frame.get(), u"osmera_whole"_s + suffix));

    QVERIFY(reporttest::SavePreviewAndAbout(*frame, u"osmera"_s, suffix));

    // With 38 rows the view shows no message, so the two boxes are built directly with the text,
    // caption and icon the view uses, as checked in messages().
    for (unsigned id : {osmera::kStrMissingTable, osmera::kStrEmptyTable}) {
        std::unique_ptr<QMessageBox> box(GuiMessageBox::CreateBox(
            LoadResString(id).replace(u"%s"_s, MonthTable::DatabasePath(app.folder())), u"COsmeraView::GetData"_s,
            id == osmera::kStrEmptyTable ? 0x40 : 0x10));
        box->show();
        QVERIFY(reporttest::SaveScreenshot(box.get(), u"osmera_message%1"_s.arg(id) + suffix));
    }
}

CORVANE_TEST(TestOsmeraView)
#include "tst_osmeraview.moc"
