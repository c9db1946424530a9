/*
 * Checks Talvik's cover window end to end: pixel positions of the drawn cover, printing at other
 * sheet sizes and to PDF, editing values with real mouse clicks, saving them to the ini file,
 * reporting failed saves, the menu and status bar, and screenshots in both languages. Each test
 * makes its own temporary program folder and a shown frame of a fixed size, so values saved by one
 * test never reach another. ClickLogical turns page coordinates into viewport coordinates, so item
 * rectangles from Page() can be clicked at any scroll position. What the edit box saved is read
 * back with IniFile from section FM, key "txt" plus the item number.
 */
#include "TestRegistry.h"

#include "ReportTestSupport.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"

#include "reports/common/AboutDlg.h"
#include "reports/common/MainFrame.h"
#include "reports/common/ReportApp.h"
#include "reports/talvik/CoverIni.h"
#include "reports/talvik/CoverPage.h"
#include "reports/talvik/TalvikTexts.h"
#include "reports/talvik/TalvikView.h"
#include "core/common/IniFile.h"
#include "core/common/ResStrings.h"
#include "ui/GuiMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using reporttest::BlankAround;
using reporttest::DarkAt;

// Talvik's window: what the cover draws, click-to-edit through real mouse
// clicks, printing on one page, and pictures of every window.
class TestTalvikView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void coverLinesAndBoxes();
    void printStretchesTheCoverAndRestoresTheLayout();
    void printToPdfIsOnePage();
    void clickTypeClickWritesTheIni();
    void clickWhileScrolled();
    void openEditIsSavedOnClose();
    void failedWriteIsReported();
    void menuAndStatusBar();
    void screenshots_data();
    void screenshots();

private:
    // A frame with a Talvik view of real size, initial update run, shown.
    static std::unique_ptr<reports::CMainFrame> MakeFrame(const ProgramFolder& folder, QSize size)
    {
        return reporttest::MakeFrame(new CTalvikView(folder), size);
    }
    static CTalvikView* ViewOf(const reports::CMainFrame& frame)
    {
        // The static_cast is valid only for frames built by MakeFrame, whose view is always a
        // CTalvikView.
        return static_cast<CTalvikView*>(frame.View());
    }
    static void ClickLogical(CTalvikView* view, QPoint logical)
    {
        // Viewport position is the logical point minus the scroll position; e.g. logical (300,
        // 200) with scroll (200, 150) is clicked at (100, 50).
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, logical - view->ScrollPosition());
    }
};

void TestTalvikView::initTestCase()
{
    // Resource strings come from the talvik module for every test, so menu texts and messages are
    // Talvik's.
    SetResStringModule(u"talvik"_s);
}

void TestTalvikView::cleanup()
{
    // Language 0 is the Chinese row of screenshots_data; resetting it after each test keeps the
    // English row from reaching later tests.
    reporttest::SetLanguage(0);
}

void TestTalvikView::coverLinesAndBoxes()
{
    CoverPage page;
    // Initialise and LayoutItems get the image's own 800 x 596, so the cover lies at the image
    // origin and the pixel positions below hold only for this size.
    page.Initialise(800, 596);
    page.LayoutItems(800, 596);
    QImage image(800, 596, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        page.DrawCover(painter);
    }
    // The box of the three rows, with a line under the first two.
    for (QPoint corner : {QPoint(0, 0), QPoint(112, 0), QPoint(0, 68), QPoint(112, 68)})
        QVERIFY2(DarkAt(image, corner), qPrintable(u"%1,%2"_s.arg(corner.x()).arg(corner.y())));
    // The lines under the first two rows, at y 23 and 46, inside the 68 high box.
    QVERIFY(DarkAt(image, QPoint(110, 23)));
    QVERIFY(DarkAt(image, QPoint(110, 46)));
    QVERIFY(BlankAround(image, QPoint(116, 30)));     // right of the box
    QVERIFY(BlankAround(image, QPoint(56, 72)));      // below it
    // The blanks of the particulars: a line at the value's bottom edge, its whole width.
    const struct { int item; int left; int right; int y; } blanks[] = {
        {5, 257, 621, 180}, {9, 471, 620, 258}, {13, 321, 554, 362}, {17, 230, 379, 506}, {19, 508, 657, 490},
    };
    // Each blank is dark at both ends, light 2 pixels past its right end and light 2 pixels below
    // its left end, so it stops where expected and stays thin.
    for (const auto& b : blanks) {
        const QString where = u"item %1"_s.arg(b.item);
        QVERIFY2(DarkAt(image, QPoint(b.left, b.y)), qPrintable(where));
        QVERIFY2(DarkAt(image, QPoint(b.right, b.y)), qPrintable(where));
        QVERIFY2(!DarkAt(image, QPoint(b.right + 2, b.y)), qPrintable(where));
        QVERIFY2(!DarkAt(image, QPoint(b.left, b.y + 2)), qPrintable(where));
    }
    // No line under the title, the month or the last line.
    QVERIFY(BlankAround(image, QPoint(20, 134), 0));
    QVERIFY(BlankAround(image, QPoint(20, 595), 0));
}

void TestTalvikView::printStretchesTheCoverAndRestoresTheLayout()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    auto frame = MakeFrame(app.folder(), QSize(1200, 800));
    CTalvikView* view = ViewOf(*frame);
    const QRect screenPage = view->Page().PageRect();
    const QSize screenTotal = view->TotalSize();
    // The screen page starts further in than the print margin of 25, so a layout left over from
    // printing would show in the two comparisons at the end.
    QVERIFY(screenPage.left() > 25);

    // Twice the 850 x 646 print area: the cover at (25, 25) scaled by two.
    QImage sheet(1700, 1292, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    view->PrintPage(&sheet);
    QVERIFY(!view->IsPrinting());
    // With offset 25 and scale 2, cover point (x, y) lands at (2(25 + x), 2(25 + y)); e.g. item
    // 5's blank at (400, 180) lands at (850, 410).
    QVERIFY(DarkAt(sheet, QPoint(2 * 25, 2 * 25), 1));                  // box corner
    QVERIFY(DarkAt(sheet, QPoint(2 * (25 + 400), 2 * (25 + 180)), 1));  // item 5's blank
    QVERIFY(DarkAt(sheet, QPoint(2 * (25 + 600), 2 * (25 + 490)), 1));  // item 19's blank
    // Six sheet pixels below the scaled blank is empty, so the line does not grow into a band when
    // scaled.
    QVERIFY(BlankAround(sheet, QPoint(2 * (25 + 400), 2 * (25 + 180) + 6), 1));

    // A sheet of another shape stretches each way on its own.
    QImage tall(850, 1292, QImage::Format_RGB32);
    tall.fill(Qt::white);
    // 850 is the print area's width, so x is scaled by 1 and y by 2: item 5's blank lands at (425,
    // 410).
    view->PrintPage(&tall);
    QVERIFY(DarkAt(tall, QPoint(25 + 400, 2 * (25 + 180)), 1));

    // After both prints, page rectangle and total size equal the screen values taken before
    // printing.
    QCOMPARE(view->Page().PageRect(), screenPage);
    QCOMPARE(view->TotalSize(), screenTotal);
}

void TestTalvikView::printToPdfIsOnePage()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    auto frame = MakeFrame(app.folder(), QSize(1200, 800));
    const QString pdf = app.filePath(u"cover.pdf");
    // A high resolution landscape PDF goes through the frame's own print path; the file must hold
    // exactly one page.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    frame->PrintTo(&printer);
    QCOMPARE(reporttest::PdfPageCount(pdf), 1);
}

void TestTalvikView::clickTypeClickWritesTheIni()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    auto frame = MakeFrame(app.folder(), QSize(1200, 800));
    CTalvikView* view = ViewOf(*frame);
    const CoverPage& page = view->Page();
    QLineEdit* edit = view->EditBox();
    // No item is being edited before the first click.
    QVERIFY(edit->isHidden());

    ClickLogical(view, page.Item(5).valueRect.center());
    QVERIFY(edit->isVisible());
    QCOMPARE(view->EditingIndex(), 5);
    // The box stands on the value, 4 units inside it on either side.
    QCOMPARE(edit->geometry(), page.Item(5).valueRect.adjusted(4, 0, -4, 0).translated(-view->ScrollPosition()));
    reporttest::TypeText(edit, u"青岛"_s);
    // Clicking another item commits the open one, so txt5 holds the typed text, and the box moves
    // on to item 6.
    ClickLogical(view, page.Item(6).valueRect.center());
    QCOMPARE(IniFile(CoverIni::Path(app.folder())).ReadString(u"FM", u"txt5"), u"青岛"_s);
    QCOMPARE(view->EditingIndex(), 6);

    // A click on the open item commits it and selects its text again.
    reporttest::TypeText(edit, u"山东"_s);
    ClickLogical(view, page.Item(6).valueRect.center());
    QCOMPARE(IniFile(CoverIni::Path(app.folder())).ReadString(u"FM", u"txt6"), u"山东"_s);
    QCOMPARE(edit->selectedText(), u"山东"_s);

    // A point 10 up and left of the page's top left corner lies outside every item: the edit
    // closes and the index becomes -1, while item 5 keeps its committed value.
    ClickLogical(view, page.PageRect().topLeft() - QPoint(10, 10));
    QVERIFY(edit->isHidden());
    QCOMPARE(view->EditingIndex(), -1);
    QCOMPARE(page.Item(5).value, u"青岛"_s);
    // A new start reads the values back.
    auto again = MakeFrame(app.folder(), QSize(1000, 700));
    QCOMPARE(ViewOf(*again)->Page().Item(5).value, u"青岛"_s);
    QCOMPARE(ViewOf(*again)->Page().Item(6).value, u"山东"_s);
}

void TestTalvikView::clickWhileScrolled()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    auto frame = MakeFrame(app.folder(), QSize(500, 400));
    CTalvikView* view = ViewOf(*frame);
    // At 500 x 400 the page starts at the origin, so the only shift between logical and viewport
    // coordinates is the scroll position.
    QCOMPARE(view->Page().PageRect().topLeft(), QPoint(0, 0));
    view->horizontalScrollBar()->setValue(200);
    view->verticalScrollBar()->setValue(150);
    QCOMPARE(view->ScrollPosition(), QPoint(200, 150));
    const QRect value = view->Page().Item(10).valueRect;
    ClickLogical(view, value.center());
    QCOMPARE(view->EditingIndex(), 10);
    // The box's top left is the value's top left, 4 to the right, less the scroll of (200, 150).
    QCOMPARE(view->EditBox()->geometry().topLeft(), value.topLeft() + QPoint(4, 0) - QPoint(200, 150));
    // The box scrolls with the page.
    view->verticalScrollBar()->setValue(100);
    QCOMPARE(view->EditBox()->geometry().topLeft(), value.topLeft() + QPoint(4, 0) - QPoint(200, 100));
}

void TestTalvikView::openEditIsSavedOnClose()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    auto frame = MakeFrame(app.folder(), QSize(1200, 800));
    CTalvikView* view = ViewOf(*frame);
    ClickLogical(view, view->Page().Item(16).valueRect.center());
    reporttest::TypeText(view->EditBox(), u"Zhang San"_s);
    // close must be accepted, and the open edit's text reaches txt16 on the way.
    QVERIFY(frame->close());
    QCOMPARE(IniFile(CoverIni::Path(app.folder())).ReadString(u"FM", u"txt16"), u"Zhang San"_s);
}

void TestTalvikView::failedWriteIsReported()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    // Records the message boxes shown while it lives, for the count and last checks below.
    RecordingMessageBox boxes;
    auto frame = MakeFrame(app.folder(), QSize(1200, 800));
    CTalvikView* view = ViewOf(*frame);
    ClickLogical(view, view->Page().Item(5).valueRect.center());
    // The text is set directly, without typing; with it the save fails, as the checks show: one
    // box, the file unchanged.
    view->EditBox()->setText(u"站\U0001F600"_s);
    ClickLogical(view, view->Page().PageRect().topLeft() - QPoint(10, 10));
    QCOMPARE(boxes.count(), 1);
    // The path may appear with native or with forward separators; either is accepted.
    QVERIFY(boxes.last().text.contains(QDir::toNativeSeparators(CoverIni::Path(app.folder()))) ||
            boxes.last().text.contains(CoverIni::Path(app.folder())));
    // Only the bits under 0xF0 of the box type are compared, against the 0x10 that screenshots
    // passes to CreateBox for the same message.
    QCOMPARE(boxes.last().type & 0xF0u, 0x10u);
    // The page keeps the text; the file keeps what it had.
    QCOMPARE(view->Page().Item(5).value, u"站\U0001F600"_s);
    QCOMPARE(IniFile(CoverIni::Path(app.folder())).ReadString(u"FM", u"txt5"), QString());

    // The same on closing with an open edit.
    ClickLogical(view, view->Page().Item(7).valueRect.center());
    view->EditBox()->setText(u"a\U0001F600"_s);
    frame->close();
    // The failed save on closing raises a second box.
    QCOMPARE(boxes.count(), 2);
}

void TestTalvikView::menuAndStatusBar()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    auto frame = MakeFrame(app.folder(), QSize(1000, 700));
    QStringList bar;
    for (QAction* action : frame->menuBar()->actions())
        bar.append(action->text());
    QCOMPARE(bar, (QStringList{u"打印(&P)"_s, u"打印预览(&V)"_s, u"打印设置(&R)"_s, u"帮助(&H)"_s}));
    // Command looks a menu command up by its numeric id and gives null when the frame has none, as
    // the two checks below rely on.
    QCOMPARE(frame->Command(57664)->text(), u"关于 Talvik(&A)..."_s);
    QCOMPARE(frame->Command(57607)->shortcut(), QKeySequence(QKeySequence::Print));
    // No document: neither New nor Open exists.
    QVERIFY(!frame->Command(57600));
    QVERIFY(!frame->Command(57601));
    QCOMPARE(frame->windowTitle(), u"Talvik"_s);
    QCOMPARE(frame->MessageText(), u"就绪"_s);
}

void TestTalvikView::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestTalvikView::screenshots()
{
    QFETCH(int, language);
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    reporttest::SetLanguage(language);
    TempAppDir app;
    QVERIFY(app.isValid());
    // Four items are saved before the frame is made, so the main screenshot shows them as loaded
    // at start.
    QVERIFY(CoverIni::SaveItem(CoverIni::Path(app.folder()), u"青岛"_s, 5));
    QVERIFY(CoverIni::SaveItem(CoverIni::Path(app.folder()), u"山东省"_s, 6));
    QVERIFY(CoverIni::SaveItem(CoverIni::Path(app.folder()), u"36°04′"_s, 8));
    QVERIFY(CoverIni::SaveItem(CoverIni::Path(app.folder()), u"120°20′"_s, 9));

    auto frame = MakeFrame(app.folder(), QSize(1366, 768));
    CTalvikView* view = ViewOf(*frame);
    QVERIFY(reporttest::SaveScreenshot(frame.get(), u"talvik_main"_s + suffix));
    ClickLogical(view, view->Page().Item(7).valueRect.center());
    reporttest::TypeText(view->EditBox(), u"市南区观象一路"_s);
    ClickLogical(view, view->Page().Item(14).valueRect.center());
    reporttest::TypeText(view->EditBox(), u"张三"_s);
    // Grabbed while item 14 is open, after item 7's text was committed by the click on 14.
    const QImage editing = frame->grab().toImage();
    QVERIFY(reporttest::NotBlank(editing));
    QVERIFY(reporttest::SaveScreenshot(editing, u"talvik_editing"_s + suffix));

    QVERIFY(reporttest::SavePreviewAndAbout(*frame, u"talvik"_s, suffix));

    // The help menu is the last menu bar entry, as the list in menuAndStatusBar shows.
    QMenu* help = frame->menuBar()->actions().last()->menu();
    QVERIFY(help);
    help->popup(frame->mapToGlobal(QPoint(200, 20)));
    // Events are processed so the popup is on screen before it is grabbed.
    QCoreApplication::processEvents();
    QVERIFY(reporttest::SaveScreenshot(help, u"talvik_helpmenu"_s + suffix));
    help->close();

    // Built from the save-failed resource text with %s replaced by the ini path, so the picture
    // shows that message without a failing write.
    std::unique_ptr<QMessageBox> box(GuiMessageBox::CreateBox(
        LoadResString(talvik::kStrSaveFailed).replace(u"%s"_s, CoverIni::Path(app.folder())),
        LoadResString(talvik::kStrSaveCaption), 0x10));
    box->show();
    QVERIFY(reporttest::SaveScreenshot(box.get(), u"talvik_savefailed"_s + suffix));
}

CORVANE_TEST(TestTalvikView)
#include "tst_talvikview.moc"
