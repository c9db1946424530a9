/*
 * Checks that saving a 40-row list as PDF onto a full disk fails, reports the disk's error, and
 * leaves the prepared older list.pdf exactly as it was with nothing else written.
 */
#include "AsRoot.h"
#include "FullDisk.h"
#include "TestRegistry.h"

#include "ui/ListPrinter.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The list saved as a PDF file takes the place of an older one only whole.
class TestListPdf : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsTheOldFile();
};

void TestListPdf::fullDiskKeepsTheOldFile()
{
    CORVANE_AS_ROOT(60000);
    FullDisk disk;
    QString error;
    QVERIFY2(disk.Prepare({{u"list.pdf"_s, "%PDF-1.4 an older list"_ba}}, &error), qPrintable(error));
    ListPrinter::Sheet sheet;
    sheet.title = u"Query"_s;
    sheet.headings = {u"Recording time"_s, u"Temp"_s};
    sheet.rows = 40;
    sheet.cell = [](qsizetype row, int column) { return column == 0 ? u"2024-05-17 08:31:00"_s : QString::number(row); };

    error.clear();
    QVERIFY(!ListPrinter(sheet).PrintPdf(disk.Path(u"list.pdf"_s), &error));
    QVERIFY(error.endsWith(u"No space left on device"_s));
    // Both lists empty mean the failed save neither changed the older file nor left a partial or
    // extra file beside it.
    QCOMPARE(disk.ChangedFiles(), QStringList());
    QCOMPARE(disk.Leftovers(), QStringList());
}

CORVANE_TEST(TestListPdf)
#include "tst_listpdf.moc"
