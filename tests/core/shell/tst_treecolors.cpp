/*
 * Tests TreeColors. ParseColor turns "r,g,b" text into a color word with red in the lowest byte
 * and blue in the third byte. LoadColors reads treeClr.ini and keeps the built-in default for
 * every value the file does not set.
 */
#include "TestRegistry.h"

#include "core/shell/TreeColors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTreeColors : public QObject
{
    Q_OBJECT

private slots:
    void parseColor_data();
    void parseColor();
    void missingFileGivesDefaults();
    void fileOverridesWhatItHas();
};

void TestTreeColors::parseColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("color");
    // Red 255 ends up as 0x0000FF and blue 255 as 0xFF0000, confirming the byte order.
    QTest::newRow("red") << u"255,0,0"_s << quint32(0x0000FF);
    QTest::newRow("blue") << u"0,0,255"_s << quint32(0xFF0000);
    QTest::newRow("grey 100") << u"100,100,100"_s << quint32(0x646464);
    QTest::newRow("blanks") << u"1, 2 , 3"_s << quint32(0x030201);
    // A lone field is read as red; the missing green and blue fields count as zero.
    QTest::newRow("one field") << u"255"_s << quint32(0x0000FF);
    QTest::newRow("empty") << QString() << quint32(0);
    // Text that is not numeric gives 0 (black), the same as empty text.
    QTest::newRow("not numbers") << u"a,b,c"_s << quint32(0);
    QTest::newRow("fourth field ignored") << u"1,2,3,4"_s << quint32(0x030201);
    // Values are ORed, not clamped: 300 spills into green.
    QTest::newRow("over 255") << u"300,0,0"_s << quint32(0x12C);
    QTest::newRow("overlapping bits") << u"255,1,0"_s << quint32(0x1FF);
}

void TestTreeColors::parseColor()
{
    QFETCH(QString, text);
    QFETCH(quint32, color);
    QCOMPARE(TreeColors::ParseColor(text), color);
}

void TestTreeColors::missingFileGivesDefaults()
{
    TreeColors colors;
    // A path with no file behind it leaves every field at its default.
    colors.LoadColors(u"/nonexistent/treeClr.ini"_s);
    QCOMPARE(colors.LineColor, quint32(0));
    QCOMPARE(colors.BkgColor, quint32(0xFFFFFF));
    QCOMPARE(colors.OnLineColor, quint32(0x00FF00));
    QCOMPARE(colors.OffLineColor, quint32(0x646464));
    QCOMPARE(colors.group.FontName, u"Arial"_s);
    QCOMPARE(colors.device.FontSize, 120);
    QCOMPARE(colors.selection.FontColor, quint32(0xFFFFFF));
    QCOMPARE(colors.selection.FontBkgColor, quint32(0xFF0000));
}

void TestTreeColors::fileOverridesWhatItHas()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"treeClr.ini"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file uses CRLF line ends. The lowercase key "onlinecolor" still sets OnLineColor.
    file.write("[tree]\r\nonlinecolor=0,128,0\r\n[Device]\r\nFontName=DejaVu Sans\r\nFontSize=90\r\n"
               "FontBkgColor=240,240,255\r\n");
    file.close();
    TreeColors colors;
    colors.LoadColors(path);
    QCOMPARE(colors.OnLineColor, quint32(0x008000));
    QCOMPARE(colors.OffLineColor, quint32(0x646464));
    QCOMPARE(colors.device.FontName, u"DejaVu Sans"_s);
    QCOMPARE(colors.device.FontSize, 90);
    // 240,240,255 becomes 0xFFF0F0, with blue in the high byte.
    QCOMPARE(colors.device.FontBkgColor, quint32(0xFFF0F0));
    // Keys the file leaves out keep their defaults, and the group section, which the file never
    // names, keeps its font size of 120.
    QCOMPARE(colors.device.FontColor, quint32(0));
    QCOMPARE(colors.group.FontSize, 120);
}

CORVANE_TEST(TestTreeColors)
#include "tst_treecolors.moc"
