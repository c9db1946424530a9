/*
 * Checks the alarm settings model against one fixed station record and a fake element lookup. Load
 * fills the channel slots, and Add moves a channel from the menu into the list. Save and Delete
 * rewrite the station's packed alarm text, which GetAlarmConfigs reads back. Save and Delete take
 * one-based channel numbers while the config arrays are zero-based, so channel 5 lands in out[4].
 * Each test builds its own lookup and settings and calls Load first, because the settings accept
 * only the station they loaded.
 */
#include "FakeStationLookup.h"
#include "TestRegistry.h"

#include "core/monitor/AlarmSettings.h"
#include "core/registry/StationRecord.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets QTest carry the save result enum as a data column in saveRules_data.
Q_DECLARE_METATYPE(AlarmSettings::SaveResult)

namespace {

using Result = AlarmSettings::SaveResult;

// Station 2: channel 1 temperature (watched), 2 humidity, 3 nothing, 4 a user
// element of the station, 5 pressure, 6 a user code the station lacks.
CStationRecord Station()
{
    CStationRecord r;
    r.FacIndex = 2;
    r.ResCmd = CStationRecord::DefaultResCmd();
    // Code 100 marks a channel with no element; channel 3 (index 2) keeps it, as do channels 7 to
    // 16.
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = 101;
    codes[1] = 102;
    codes[3] = 501;
    codes[4] = 103;
    // 509 has no user element in AddElements, so channel 6 is neither listed nor offered in the
    // menu.
    codes[5] = 509;
    r.SetChannelElements(codes);
    // Only channel 1 starts configured, with limits 35 and -5; the other fifteen entries keep
    // CAlarmConfig's defaults.
    CAlarmConfig alarms[16];
    alarms[0].configured = true;
    alarms[0].upper = 35;
    alarms[0].lower = -5;
    r.SetAlarmConfigs(alarms);
    return r;
}

void AddElements(FakeStationLookup& lookup)
{
    for (const auto& [code, name] : {std::pair{101, u"Temperature"_s}, {102, u"Humidity"_s}, {103, u"Pressure"_s}}) {
        CEleProInfo e;
        e.code = code;
        e.name = name;
        // Each unit differs by code (u101, u102, u103), so a slot's unit shows which element it
        // came from.
        e.unit = u"u"_s + QString::number(code);
        lookup.AddBaseElement(e);
    }
    // A user element of station 2 under code 501 that derives from 101 but has its own name and
    // unit; channel 4 must show these, not the base Temperature.
    CUserDefEle soil;
    soil.code = 101;
    soil.unit = u"℃"_s;
    soil.FacIndex = 2;
    soil.UserEle = 501;
    soil.UserDefName = u"Soil"_s;
    lookup.AddUserElement(soil);
}

// Every edit has duration 12 with enabled and sound set, so the save tests vary only the limits
// and the path.
AlarmSettings::Edit EditOf(const QString& upper, const QString& lower, const QString& wav)
{
    AlarmSettings::Edit e;
    e.upper = upper;
    e.lower = lower;
    e.duration = u"12"_s;
    e.wavFile = wav;
    e.enabled = true;
    e.sound = true;
    return e;
}

} // namespace

// The rules of the alarm settings window: which channels it offers, and how
// one channel's setting goes into the station's packed text.
class TestAlarmSettings : public QObject
{
    Q_OBJECT

private slots:
    void offersChannelsWithElements();
    void saveRules_data();
    void saveRules();
    void saveKeepsPrecisionAndSharesTheSound();
    void boundToTheLoadedStation();
    void deleteKeepsTheOtherValues();
};

void TestAlarmSettings::offersChannelsWithElements()
{
    FakeStationLookup lookup;
    AddElements(lookup);
    AlarmSettings settings(lookup);
    settings.Load(Station());
    QCOMPARE(settings.FacIndex(), 2);
    // Channel 1 is listed because it is configured. The menu holds the unlisted channels with a
    // known element, which leaves out channel 3 (code 100) and channel 6 (code 509).
    QCOMPARE(settings.ListedChannels(), QList<int>({1}));
    QCOMPARE(settings.MenuChannels(), QList<int>({2, 4, 5}));
    QCOMPARE(settings.Slots()[3].name, u"Soil"_s);
    QCOMPARE(settings.Slots()[3].unit, u"℃"_s);
    QCOMPARE(settings.Slots()[2].channel, -1);
    // Added from the menu: listed, not in the menu, not saved.
    QVERIFY(settings.Add(5));
    // A second Add of the same channel and an Add of a channel with no element both return false
    // and change neither list.
    QVERIFY(!settings.Add(5));
    QVERIFY(!settings.Add(3));
    QCOMPARE(settings.ListedChannels(), QList<int>({1, 5}));
    QCOMPARE(settings.MenuChannels(), QList<int>({2, 4}));
    // Loaded again (closed without Save): back in the menu.
    settings.Load(Station());
    QCOMPARE(settings.MenuChannels(), QList<int>({2, 4, 5}));
}

void TestAlarmSettings::saveRules_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("wav");
    QTest::addColumn<Result>("result");
    // Save needs lower strictly below upper, so equal limits fail just as reversed ones do.
    QTest::newRow("equal limits") << u"10"_s << u"10"_s << u"a.wav"_s << Result::BadLimits;
    QTest::newRow("reversed") << u"9.9"_s << u"10"_s << u"a.wav"_s << Result::BadLimits;
    QTest::newRow("just below") << u"10"_s << u"9.9"_s << u"a.wav"_s << Result::Saved;
    // Text that is not a number counts as 0, so "abc" and an empty lower are both 0, hence equal.
    QTest::newRow("no numbers are 0") << u"abc"_s << u""_s << u"a.wav"_s << Result::BadLimits;
    QTest::newRow("text is 0, lower below") << u"x"_s << u"-1"_s << u"a.wav"_s << Result::Saved;
    // Bad limits with an empty path give BadLimits, not EmptyPath, so the limits are checked
    // before the path.
    QTest::newRow("limits before the path") << u"1"_s << u"1"_s << u""_s << Result::BadLimits;
    QTest::newRow("empty path") << u"10"_s << u"0"_s << u""_s << Result::EmptyPath;
    // A ';' is refused because the packed text keeps the path between ';' separators, as the
    // precision test's endsWith check shows.
    QTest::newRow("';' in the path") << u"10"_s << u"0"_s << u"/snd/a;b.wav"_s << Result::BadPath;
}

void TestAlarmSettings::saveRules()
{
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, wav);
    QFETCH(Result, result);
    FakeStationLookup lookup;
    AddElements(lookup);
    AlarmSettings settings(lookup);
    CStationRecord station = Station();
    settings.Load(station);
    const QString before = station.ResWarn;
    QCOMPARE(settings.Save(2, EditOf(upper, lower, wav), station), result);
    // Any refused save must leave the packed text exactly as it was.
    if (result != Result::Saved) {
        QCOMPARE(station.ResWarn, before);
        return;
    }
    CAlarmConfig out[16];
    station.GetAlarmConfigs(out);
    QVERIFY(out[1].configured && out[1].enabled && out[1].sound);
    QCOMPARE(out[1].duration, 12);
    QVERIFY(out[1].lower < out[1].upper);
    // The saved channel joins the listed ones after channel 1.
    QCOMPARE(settings.ListedChannels(), QList<int>({1, 2}));
}

void TestAlarmSettings::saveKeepsPrecisionAndSharesTheSound()
{
    FakeStationLookup lookup;
    AddElements(lookup);
    AlarmSettings settings(lookup);
    CStationRecord station = Station();
    settings.Load(station);
    // Limits with many significant digits check that packing and reading back do not round them.
    QCOMPARE(settings.Save(5, EditOf(u"1013.256789"_s, u"-0.000123456789"_s, u"/srv/sounds/siren.wav"_s), station),
             Result::Saved);
    // The packed text, read back: exact limits, one sound for every channel.
    CAlarmConfig out[16];
    station.GetAlarmConfigs(out);
    QCOMPARE(out[4].upper, 1013.256789);
    QCOMPARE(out[4].lower, -0.000123456789);
    // The path is stored once for the station, so after saving channel 5 all 16 configs read the
    // same wav file, unsaved ones included.
    for (const CAlarmConfig& c : out)
        QCOMPARE(c.wavFile, u"/srv/sounds/siren.wav"_s);
    // Saving channel 5 leaves channel 1's earlier setting in place.
    QCOMPARE(out[0].upper, 35.0);
    QVERIFY(out[0].configured);
    QVERIFY(station.ResWarn.endsWith(u";/srv/sounds/siren.wav;"_s));
    // What the window shows reads back as the same numbers.
    const AlarmSettings::Edit shown = AlarmSettings::Shown(station, 5);
    QCOMPARE(shown.upper, u"1013.256789"_s);
    QCOMPARE(shown.lower, u"-0.000123456789"_s);
    QCOMPARE(shown.duration, u"12"_s);
}

void TestAlarmSettings::boundToTheLoadedStation()
{
    FakeStationLookup lookup;
    AddElements(lookup);
    AlarmSettings settings(lookup);
    settings.Load(Station());
    CStationRecord other = Station();
    // Same record content under another station number, while the settings stay bound to station 2
    // from Load.
    other.FacIndex = 3;
    const QString before = other.ResWarn;
    // Save and Delete both refuse the record of another station and leave its packed text
    // unchanged.
    QCOMPARE(settings.Save(1, EditOf(u"10"_s, u"0"_s, u"a.wav"_s), other), Result::NoSelection);
    QVERIFY(!settings.Delete(1, other));
    QCOMPARE(other.ResWarn, before);
}

void TestAlarmSettings::deleteKeepsTheOtherValues()
{
    FakeStationLookup lookup;
    AddElements(lookup);
    AlarmSettings settings(lookup);
    CStationRecord station = Station();
    settings.Load(station);
    QVERIFY(settings.Delete(1, station));
    CAlarmConfig out[16];
    station.GetAlarmConfigs(out);
    // Delete clears only the configured flag, and the limits 35 and -5 stay in the packed text.
    QVERIFY(!out[0].configured);
    QCOMPARE(out[0].upper, 35.0);
    QCOMPARE(out[0].lower, -5.0);
    // Once deleted, channel 1 is no longer listed and comes back into the menu.
    QCOMPARE(settings.MenuChannels(), QList<int>({1, 2, 4, 5}));
}

CORVANE_TEST(TestAlarmSettings)
#include "tst_alarmsettings.moc"
