/*
 * Tests TipsPanelModel, which builds panel rows from a station's 16 channel element codes through
 * a StationLookup, formats value texts, and places the panel on screen. FakeLookup answers for a
 * small catalogue of elements. Station builds a record for station 7 and fills every unnamed
 * channel with code 100. SetStation rebuilds the rows with "-" as each value. UpdateValues then
 * fills the values from a 16-entry array and returns the indexes of the rows it changed.
 */
#include "TestRegistry.h"

#include "core/registry/StationLookup.h"
#include "core/registry/StationRecord.h"
#include "core/shell/TipsPanelModel.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A catalogue of three base elements (101 temperature, 102 humidity, 104 rain)
// and one user element 501 of station 7.
class FakeLookup : public StationLookup
{
public:
    // Device lookups are never needed by these tests, so this lookup always reports no device.
    bool GetDeviceByIndex(int, CStationRecord&) const override { return false; }
    bool FindBaseElement(int code, CEleProInfo& out) const override
    {
        switch (code) {
        case 101: out.name = u"Temperature"_s; out.unit = u"℃"_s; out.dots = 1; return true;
        case 102: out.name = u"Humidity"_s; out.unit = u"%"_s; out.dots = 0; return true;
        case 104: out.name = u"Rain"_s; out.unit = u"mm"_s; out.dots = 2; return true;
        default: return false;
        }
    }
    // A user element is found only when both the code and the station index match, so code 502, or
    // 501 on another station, finds nothing.
    bool FindUserElement(int code, int FacIndex, CUserDefEle& out) const override
    {
        if (code != 501 || FacIndex != 7)
            return false;
        out.UserDefName = u"Soil 10 cm"_s;
        out.name = u"Temperature"_s;
        out.unit = u"℃"_s;
        out.dots = 3;
        return true;
    }
    // Ratio 1 and offset 0 leave every raw value unchanged, so the texts below show the values as
    // given.
    void GetElementScale(int, int, double& ratio, double& offset) const override { ratio = 1; offset = 0; }
    void MapChannelCodesToBase(const int codes[16], int out[16], int) const override
    {
        std::copy(codes, codes + 16, out);
    }
    // This reports zero decimals for every channel, yet the expected texts follow each element's
    // dots, so the decimals come from the element lookup.
    void GetChannelDecimals(const int[16], int out[16], int) const override { std::fill(out, out + 16, 0); }
    void SetStationStatusText(const QString&, int) override {}
};

CStationRecord Station(const QList<int>& codes)
{
    CStationRecord station;
    station.FacIndex = 7;
    station.FacName = u"Hill top"_s;
    int all[16];
    // Channels not named in the test keep code 100, which never produces a row. Codes beyond the
    // sixteenth are ignored.
    std::fill(all, all + 16, 100);
    for (int i = 0; i < codes.size() && i < 16; ++i)
        all[i] = codes[i];
    station.SetChannelElements(all);
    return station;
}

} // namespace

// The monitoring panel's rows, value texts and place on the screen.
class TestTipsPanelModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTheShownChannels();
    void valueTexts_data();
    void valueTexts();
    void placement_data();
    void placement();
};

void TestTipsPanelModel::rowsFollowTheShownChannels()
{
    const FakeLookup lookup;
    TipsPanelModel model;
    // Channels 1, 3 and 16 carry known elements; 2 an unknown base element,
    // 4 code 500, 5 a user element of another station's numbering, 6 the user element.
    QList<int> codes(16, 100);
    codes[0] = 101;
    codes[1] = 199;
    codes[2] = 102;
    codes[3] = 500;
    codes[4] = 502;
    codes[5] = 501;
    codes[15] = 104;
    model.SetStation(Station(codes), lookup);
    QCOMPARE(model.Caption(), u"Hill top"_s);
    // Four rows remain: channels 1, 3, 6 and 16. Unknown code 199, code 500 and foreign user code
    // 502 are dropped.
    QCOMPARE(model.Rows().size(), 4);
    QCOMPARE(model.Rows()[0].name, u"Temperature"_s);
    QCOMPARE(model.Rows()[1].name, u"Humidity"_s);
    // The user element's row takes its own name ("Soil 10 cm") while keeping the unit of its
    // element.
    QCOMPARE(model.Rows()[2].name, u"Soil 10 cm"_s);
    QCOMPARE(model.Rows()[2].unit, u"℃"_s);
    QCOMPARE(model.Rows()[3].unit, u"mm"_s);
    for (const TipsPanelModel::Row& row : model.Rows())
        QCOMPARE(row.value, u"-"_s);

    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = 1000 + i;
    // Channel 3 carries a value within tolerance of the missing marker 32767, so its row keeps
    // "-".
    values[2] = 32767.0000005;
    // All four rows count as updated, including the one whose value stays "-". Channel 6 gets 1005
    // at 3 decimals, and channel 16 gets 1015 at 2 decimals.
    QCOMPARE(model.UpdateValues(values), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(model.Rows()[0].value, u"1000.0"_s);
    QCOMPARE(model.Rows()[1].value, u"-"_s);
    QCOMPARE(model.Rows()[2].value, u"1005.000"_s);
    QCOMPARE(model.Rows()[3].value, u"1015.00"_s);

    // A new station starts over with "-".
    model.SetStation(Station({102}), lookup);
    QCOMPARE(model.Rows().size(), 1);
    QCOMPARE(model.Rows()[0].value, u"-"_s);
    // After switching to a station that uses only channel 1, the earlier channels are no longer
    // shown.
    QVERIFY(!model.Shown(2));
}

void TestTipsPanelModel::valueTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << 32767.0 << 1 << u"-"_s;
    QTest::newRow("missing within 1e-6") << 32767.0000005 << 1 << u"-"_s;
    // Within 0.001 of 32767 still counts as missing, while 32766.9 (about 0.1 away) is printed
    // normally.
    QTest::newRow("missing within 0.001") << 32766.9995 << 1 << u"-"_s;
    QTest::newRow("just beside") << 32766.9 << 1 << u"32766.9"_s;
    QTest::newRow("negative") << -12.346 << 2 << u"-12.35"_s;
    // Values are rounded, not truncated: 7.6 with no decimals becomes 8, and -12.346 becomes
    // -12.35.
    QTest::newRow("no decimals") << 7.6 << 0 << u"8"_s;
}

void TestTipsPanelModel::valueTexts()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(TipsPanelModel::ValueText(value, decimals), text);
}

void TestTipsPanelModel::placement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("statusBar");   // the main window's, kept clear
    QTest::addColumn<QPoint>("expected");
    // The 330 x 250 panel sits 2 px inside the bottom-right corner of the available area: 1920 -
    // 330 - 2 = 1588 and 1040 - 250 - 2 = 788.
    QTest::newRow("task bar at the bottom") << QRect(0, 0, 1920, 1040) << QRect() << QPoint(1588, 788);
    QTest::newRow("task bar at the top") << QRect(0, 40, 1920, 1040) << QRect() << QPoint(1588, 828);
    QTest::newRow("task bar on the right") << QRect(0, 0, 1860, 1080) << QRect() << QPoint(1528, 828);
    // The same margins apply on a screen that starts at x 1920: 1920 + 1280 - 332 = 2868 and 1024
    // - 252 = 772.
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QRect() << QPoint(2868, 772);
    // The main window maximised: the panel stands on its status bar.
    QTest::newRow("above the status bar") << QRect(0, 0, 1920, 1040) << QRect(0, 1018, 1920, 22) << QPoint(1588, 766);
    // A status bar that is away from the panel's corner does not move it.
    QTest::newRow("status bar elsewhere") << QRect(0, 0, 1920, 1040) << QRect(0, 600, 900, 22) << QPoint(1588, 788);
    // Standing on the bar would give y = 238 - 252 = -14, so y is held at 0, the top of the
    // available area.
    QTest::newRow("no room above it") << QRect(0, 0, 400, 260) << QRect(0, 238, 400, 22) << QPoint(68, 0);
}

void TestTipsPanelModel::placement()
{
    QFETCH(QRect, available);
    QFETCH(QRect, statusBar);
    QFETCH(QPoint, expected);
    QCOMPARE(TipsPanelModel::Placement(available, QSize(330, 250), statusBar), expected);
}

CORVANE_TEST(TestTipsPanelModel)
#include "tst_tipspanelmodel.moc"
