/*
 * Checks CStationRecord's defaults and the accessors that read and write values packed into its
 * texts: channel codes, offsets and schedule keys in ResCmd, serial fields in CommSet, coordinates
 * in WeleT and alarm entries in ResWarn. Table-driven cases set a text, call a getter or setter,
 * and compare the resulting text or values. Small helpers join several getters into one list, or
 * one alarm into one string, so each row compares in a single step. initTestCase_data runs every
 * case once per numeric locale; init switches LC_NUMERIC before each case and cleanup restores the
 * C locale and language 0 after it.
 */
#include "TestRegistry.h"

#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"
#include "core/common/Session.h"

#include <QTest>

#include <clocale>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The exact ResCmd of a default-constructed record, as defaults asserts. It is the starting text
// for the splice and setter rows: the EAA list of sixteen codes ends at '-', and every later key,
// OFV included, ends at ','.
const QString kDefaultResCmd =
    u"ReH=0,EAA=100/100/100/100/100/100/100/100/100/100/100/100/100/100/100/100-"
    "AMC=0,CAF=0,CAI=10,AMH=0,HAF=0,HAI=1800,OFV=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"_s;

// Joins part with itself times times; zero or a negative count gives an empty text. For example,
// Repeat("ab", 3) is "ababab".
QString Repeat(const QString& part, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// "configured,enabled,sound,duration,upper,lower,wavFile" with numbers written
// locale-free, so one text compares a whole setting.
QString Describe(const CAlarmConfig& c)
{
    return QString::number(int(c.configured)) + u',' + QString::number(int(c.enabled)) + u','
        + QString::number(int(c.sound)) + u',' + QString::number(c.duration) + u','
        + QString::number(c.upper) + u',' + QString::number(c.lower) + u',' + c.wavFile;
}

using IntGetter = int (CStationRecord::*)() const;
using IntSetter = void (CStationRecord::*)(int);

// Pairs a field name with its getter and setter member pointers so one data-driven test covers all
// ten int fields. Three-letter names are ResCmd keys and longer names are CommSet fields;
// intSetters relies on that length to pick the text.
struct IntAccessor {
    const char16_t* name;
    IntGetter get;
    IntSetter set;
    int fallback; // what the getter gives for an empty text
};

// Each fallback equals the record's default for that field, for example CAI 10, HAI 1800, baud
// 9600 and data 8. An empty-text row therefore expects the same value the defaults test reads.
const IntAccessor kAccessors[] = {
    {u"AMC", &CStationRecord::GetCurWholePoint, &CStationRecord::SetCurWholePoint, 0},
    {u"CAF", &CStationRecord::GetCurTimedDownload, &CStationRecord::SetCurTimedDownload, 0},
    {u"CAI", &CStationRecord::GetCurDownloadCycle, &CStationRecord::SetCurDownloadCycle, 10},
    {u"AMH", &CStationRecord::GetHisWholePoint, &CStationRecord::SetHisWholePoint, 0},
    {u"HAF", &CStationRecord::GetHisTimedDownload, &CStationRecord::SetHisTimedDownload, 0},
    {u"HAI", &CStationRecord::GetHisDownloadCycle, &CStationRecord::SetHisDownloadCycle, 1800},
    {u"baud", &CStationRecord::GetBaudRate, &CStationRecord::SetBaudRate, 9600},
    {u"parity", &CStationRecord::GetParity, &CStationRecord::SetParity, 0},
    {u"data", &CStationRecord::GetDataBits, &CStationRecord::SetDataBits, 8},
    {u"stop", &CStationRecord::GetStopBits, &CStationRecord::SetStopBits, 0},
};

// Linear search by name. An unknown name aborts the run through qFatal, so a misspelt row fails
// loudly instead of driving the wrong accessor.
const IntAccessor& Accessor(const QString& name)
{
    for (const IntAccessor& a : kAccessors) {
        if (name == QStringView(a.name))
            return a;
    }
    qFatal("unknown accessor");
}

// Order AMC, CAF, CAI, AMH, HAF, HAI, matching the value lists of the ResCmd rows in
// packedIntsRead_data.
QList<int> ScheduleValues(const CStationRecord& r)
{
    return {r.GetCurWholePoint(), r.GetCurTimedDownload(), r.GetCurDownloadCycle(),
            r.GetHisWholePoint(), r.GetHisTimedDownload(), r.GetHisDownloadCycle()};
}

// Order baud, parity, data bits, stop bits, matching the CommSet rows.
QList<int> CommValues(const CStationRecord& r)
{
    return {r.GetBaudRate(), r.GetParity(), r.GetDataBits(), r.GetStopBits()};
}

} // namespace

// Every case runs in the C locale and again with a decimal-comma LC_NUMERIC:
// packed texts are stored and exchanged, so they must never follow the locale.
class TestStationRecord : public QObject
{
    Q_OBJECT

private slots:
    // A global data table: each private test slot runs once per row it adds, with that row's
    // numericLocale.
    void initTestCase_data();
    void init();
    void cleanup();

    void defaults_data();
    void defaults();
    void channelElementsRead_data();
    void channelElementsRead();
    void channelElementsSplice_data();
    void channelElementsSplice();
    void packedIntsRead_data();
    void packedIntsRead();
    void intSetters_data();
    void intSetters();
    void calibrationsRead_data();
    void calibrationsRead();
    void calibrationsWrite();
    void location_data();
    void location();
    void alarmRoundTrip();
    void alarmRead_data();
    void alarmRead();
};

void TestStationRecord::initTestCase_data()
{
    QTest::addColumn<QByteArray>("numericLocale");
    QTest::newRow("C") << "C"_ba;
    QTest::newRow("de_DE") << "de_DE.UTF-8"_ba;
}

// Switches only LC_NUMERIC. A failing setlocale skips the case instead of failing it. For the
// non-C row, the decimal point must really be ',', or that row would repeat the C run and prove
// nothing.
void TestStationRecord::init()
{
    QFETCH_GLOBAL(QByteArray, numericLocale);
    if (!std::setlocale(LC_NUMERIC, numericLocale.constData()))
        QSKIP("locale de_DE.UTF-8 is not available (test.sh compiles it into build/locale)");
    if (numericLocale != "C") {
        QVERIFY2(std::strcmp(std::localeconv()->decimal_point, ",") == 0,
                 "the test locale does not use a decimal comma");
    }
}

// Restores what init and the Session scopes changed, so the next case, or the next locale pass,
// starts from the C locale and language 0.
void TestStationRecord::cleanup()
{
    std::setlocale(LC_NUMERIC, "C");
    Session::Set(Session::WithLanguage(0));
}

// Language 0 and 1 give different default name, group and remark texts. Every other default is the
// same in both.
void TestStationRecord::defaults_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("remark");
    QTest::newRow("Chinese") << 0 << u"监测点-001"_s << u"自动气象站"_s << u"未命名"_s;
    QTest::newRow("English") << 1 << u"Station-001"_s << u"Weather station"_s << u"Unnamed"_s;
}

void TestStationRecord::defaults()
{
    QFETCH(int, language);
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QString, remark);
    // The record below is built while this language is the session's, so its constructor picks the
    // matching texts.
    const Session::Scope session(Session::WithLanguage(language));

    const CStationRecord r;
    QCOMPARE(r.FacName, name);
    QCOMPARE(r.Wele, group);
    QCOMPARE(r.Remark, remark);
    QCOMPARE(r.CommSet, u"9600,0,8,0"_s);
    QCOMPARE(r.NetRIP, u"127.0.0.1"_s);
    QCOMPARE(r.WeleT, u"39.904200,116.407400"_s);
    QCOMPARE(r.ResCmd, kDefaultResCmd);
    QCOMPARE(r.ResWarn, Repeat(u"0,0,0,3,10,0;"_s, 16) + u"./Tools/WarnSound.wav;"_s);
    // Thirteen int fields are compared in one list, so a mismatch shows every value at once.
    const QList<int> ints{r.FacIndex, r.FacAddress, r.FacType, r.FacComm, r.CommPort, r.NetRPort,
                          r.NetLPort, r.TimeOut, r.ReLoad, r.Expand, r.IntValC, r.IntValH, r.ord};
    QCOMPARE(ints, (QList<int>{0, 1, 2, 1, 1, 5000, 5000, 10, 3, 1, 600, 1800, 0}));
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(r.rangeMin[i], 0.0);
        QCOMPARE(r.rangeMax[i], 100.0);
    }

    // ... and the accessors read the defaults back.
    int codes[16];
    r.GetChannelElements(codes);
    double offsets[16];
    r.GetCalibrations(offsets);
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(codes[i], 100);
        QCOMPARE(offsets[i], 0.0);
    }
    QCOMPARE(ScheduleValues(r), (QList<int>{0, 0, 10, 0, 0, 1800}));
    QCOMPARE(CommValues(r), (QList<int>{9600, 0, 8, 0}));
    // Both start at 0 so a getter that wrote nothing would fail. "39.904200,116.407400" must read
    // back as 39.9042 and 116.4074.
    double lat = 0, lon = 0;
    r.GetLocation(lat, lon);
    QCOMPARE(lat, 39.9042);
    QCOMPARE(lon, 116.4074);
    CAlarmConfig alarms[16];
    r.GetAlarmConfigs(alarms);
    for (const CAlarmConfig& a : alarms)
        QCOMPARE(Describe(a), u"0,0,0,3,10,0,./Tools/WarnSound.wav"_s);
}

// Codes the getter cannot find stay 100, as the missing-key and empty rows show. A key with
// nothing after it gives 0 for the first code. A trailing '/' with nothing after it ends the
// reading, leaving the rest at 100.
void TestStationRecord::channelElementsRead_data()
{
    QTest::addColumn<QString>("resCmd");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("codes");
    const QList<int> none(16, 100);
    QTest::newRow("default") << kDefaultResCmd << 16 << none;
    QTest::newRow("empty ResCmd") << QString() << 16 << none;
    QTest::newRow("key missing") << u"ReH=0,AMC=1,"_s << 16 << none;
    QTest::newRow("short list")
        << u"EAA=101/102/503-AMC=0,"_s << 16 << (QList<int>{101, 102, 503} + QList<int>(13, 100));
    QTest::newRow("slash with nothing after")
        << u"EAA=101/"_s << 16 << (QList<int>{101} + QList<int>(15, 100));
    QTest::newRow("nothing after the key") << u"EAA="_s << 16 << (QList<int>{0} + QList<int>(15, 100));
    QTest::newRow("fewer wanted than stored")
        << u"EAA=101/102/103/104/105/106/107/108/109/110/111/112/113/114/115/116-"_s << 3
        << QList<int>{101, 102, 103};
    // A list that runs short goes on reading at the next '/' wherever it stands.
    QTest::newRow("short list reads past its closer")
        << u"EAA=101/102-AMC=0,OFV=0.5/150/3,"_s << 16
        << (QList<int>{101, 102, 150, 3} + QList<int>(12, 100));
}

void TestStationRecord::channelElementsRead()
{
    QFETCH(QString, resCmd);
    QFETCH(int, count);
    QFETCH(QList<int>, codes);
    CStationRecord r;
    r.ResCmd = resCmd;
    QList<int> got(count + 1, -7); // one guard slot past the count
    r.GetChannelElements(got.data(), count);
    // takeLast both checks that the getter wrote nothing past count entries and removes the guard
    // before the list comparison.
    QCOMPARE(got.takeLast(), -7);
    QCOMPARE(got, codes);
}

// SetChannelElements replaces the text between "EAA=" and the first '-' that follows it. Without
// such a '-' it replaces everything to the end. Without the key, or on an empty text, it changes
// nothing. A '-' before the key, as in "X-1", is never taken as the end.
void TestStationRecord::channelElementsSplice_data()
{
    QTest::addColumn<QString>("resCmd");
    QTest::addColumn<QString>("expected");
    const QString list = u"101/102/103/104/105/106/107/108/109/110/111/112/113/114/115/501"_s;
    QTest::newRow("default text") << kDefaultResCmd
        << u"ReH=0,EAA="_s + list
               + u"-AMC=0,CAF=0,CAI=10,AMH=0,HAF=0,HAI=1800,OFV=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"_s;
    QTest::newRow("shorter old list") << u"ReH=0,EAA=7/8-CAI=5,"_s << u"ReH=0,EAA="_s + list + u"-CAI=5,"_s;
    QTest::newRow("no closing dash") << u"ReH=0,EAA=101/102"_s << u"ReH=0,EAA="_s + list;
    QTest::newRow("dash before the key does not count")
        << u"X-1,EAA=5/6-Y=2,"_s << u"X-1,EAA="_s + list + u"-Y=2,"_s;
    QTest::newRow("key missing") << u"ReH=0,AMC=1,"_s << u"ReH=0,AMC=1,"_s;
    QTest::newRow("empty ResCmd") << QString() << QString();
}

void TestStationRecord::channelElementsSplice()
{
    QFETCH(QString, resCmd);
    QFETCH(QString, expected);
    const int codes[16] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 501};
    CStationRecord r;
    r.ResCmd = resCmd;
    r.SetChannelElements(codes);
    QCOMPARE(r.ResCmd, expected);
    // Without the key the getter would return all 100s, so the round trip is only checked when the
    // splice really wrote a list.
    if (expected.contains(u"EAA="_s)) {
        int back[16];
        r.GetChannelElements(back);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(back[i], codes[i]);
    }
}

// Empty ResCmd gives each key its fallback, as does an empty value at the very end of the text. An
// empty value before ',', or one with no digits, gives 0. A leading blank and a '+' are accepted.
// CommSet reads parity after the first comma, data bits after the second and stop bits after the
// last. So "4800,1" yields stop 1, and "4800,1,7" yields data and stop both 7.
void TestStationRecord::packedIntsRead_data()
{
    // ResCmd rows give AMC CAF CAI AMH HAF HAI; CommSet rows baud parity data stop.
    QTest::addColumn<bool>("isResCmd");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("empty ResCmd") << true << QString() << QList<int>{0, 0, 10, 0, 0, 1800};
    QTest::newRow("all set") << true << u"AMC=1,CAF=1,CAI=60,AMH=1,HAF=1,HAI=3600,"_s
                             << QList<int>{1, 1, 60, 1, 1, 3600};
    QTest::newRow("signs and blanks") << true << u"CAI=-5,HAI= +20"_s << QList<int>{0, 0, -5, 0, 0, 20};
    QTest::newRow("empty value at the end") << true << u"AMC=1,HAI="_s << QList<int>{1, 0, 10, 0, 0, 1800};
    QTest::newRow("value without digits") << true << u"CAI=,HAI=x"_s << QList<int>{0, 0, 0, 0, 0, 0};

    QTest::newRow("19200,2,7,1") << false << u"19200,2,7,1"_s << QList<int>{19200, 2, 7, 1};
    QTest::newRow("empty CommSet") << false << QString() << QList<int>{9600, 0, 8, 0};
    QTest::newRow("baud only") << false << u"4800"_s << QList<int>{4800, 0, 8, 0};
    QTest::newRow("nothing after the comma") << false << u"4800,"_s << QList<int>{4800, 0, 8, 0};
    QTest::newRow("two fields") << false << u"4800,1"_s << QList<int>{4800, 1, 8, 1};
    QTest::newRow("three fields") << false << u"4800,1,7"_s << QList<int>{4800, 1, 7, 7};
    QTest::newRow("commas only") << false << u",,,"_s << QList<int>{0, 0, 0, 0};
    QTest::newRow("no digits in a field") << false << u"115200,x,8,2"_s << QList<int>{115200, 0, 8, 2};
}

void TestStationRecord::packedIntsRead()
{
    QFETCH(bool, isResCmd);
    QFETCH(QString, text);
    QFETCH(QList<int>, values);
    CStationRecord r;
    if (isResCmd) {
        r.ResCmd = text;
        QCOMPARE(ScheduleValues(r), values);
    } else {
        r.CommSet = text;
        QCOMPARE(CommValues(r), values);
    }
}

// Setter rows state the text before and after plus what the getter then returns. A ResCmd value is
// replaced up to the next ',' or to the end of the text. A missing key leaves the text unchanged
// and the getter returns the fallback.
void TestStationRecord::intSetters_data()
{
    QTest::addColumn<QString>("field"); // the ResCmd key or the CommSet field
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("readBack");

    QString cai60 = kDefaultResCmd;
    cai60.replace(u"CAI=10,"_s, u"CAI=60,"_s);
    QTest::newRow("CAI on the default") << u"CAI"_s << kDefaultResCmd << 60 << cai60 << 60;
    QString hai = kDefaultResCmd;
    hai.replace(u"HAI=1800,"_s, u"HAI=7200,"_s);
    QTest::newRow("HAI on the default") << u"HAI"_s << kDefaultResCmd << 7200 << hai << 7200;
    QTest::newRow("CAF negative") << u"CAF"_s << u"CAF=0,"_s << -1 << u"CAF=-1,"_s << -1;
    // Without a comma after the value, "1800x/y" is all replaced by 30, up to the end of the text.
    QTest::newRow("last key, no comma") << u"HAI"_s << u"ReH=0,HAI=1800x/y"_s << 30 << u"ReH=0,HAI=30"_s << 30;
    QTest::newRow("empty value at the end") << u"AMH"_s << u"AMH="_s << 1 << u"AMH=1"_s << 1;
    QTest::newRow("CAI missing") << u"CAI"_s << u"ReH=0,AMC=1,"_s << 60 << u"ReH=0,AMC=1,"_s << 10;
    // Every setter leaves an empty text empty.
    for (const IntAccessor& a : kAccessors) {
        const QString name = QString::fromUtf16(a.name);
        // On an empty text the getter returns the fallback, so the set value 5 is never read back.
        QTest::addRow("%s on an empty text", qPrintable(name)) << name << QString() << 5 << QString() << a.fallback;
    }

    QTest::newRow("parity") << u"parity"_s << u"19200,2,7,1"_s << 0 << u"19200,0,7,1"_s << 0;
    QTest::newRow("data bits") << u"data"_s << u"19200,2,7,1"_s << 8 << u"19200,2,8,1"_s << 8;
    QTest::newRow("baud") << u"baud"_s << u"19200,2,7,1"_s << 4800 << u"4800,2,7,1"_s << 4800;
    QTest::newRow("stop bits") << u"stop"_s << u"19200,2,7,1"_s << 2 << u"19200,2,7,2"_s << 2;
    // The baud setter needs a comma to end the field. With none the text stays "4800", and the
    // getter still reads 4800.
    QTest::newRow("baud, no comma") << u"baud"_s << u"4800"_s << 9600 << u"4800"_s << 4800;
    QTest::newRow("baud, one comma") << u"baud"_s << u"4800,1"_s << 9600 << u"9600,1"_s << 9600;
    // Parity lies between the first and second comma. With one comma there is no second, so the
    // text stays and parity reads 1 from after the only comma.
    QTest::newRow("parity, one comma") << u"parity"_s << u"4800,1"_s << 2 << u"4800,1"_s << 1;
    QTest::newRow("data bits, one comma") << u"data"_s << u"4800,1"_s << 8 << u"4800,1"_s << 8;
    QTest::newRow("data bits, only a leading comma") << u"data"_s << u",5"_s << 8 << u",5"_s << 8;
    QTest::newRow("stop bits, one comma") << u"stop"_s << u"4800,1"_s << 2 << u"4800,2"_s << 2;
    // With three fields the last-but-one and last commas enclose the parity.
    QTest::newRow("data bits, three fields") << u"data"_s << u"4800,1,7"_s << 8 << u"4800,8,7"_s << 7;
    QTest::newRow("parity, empty fields") << u"parity"_s << u"4800,,,"_s << 3 << u"4800,3,,"_s << 3;
}

void TestStationRecord::intSetters()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(int, value);
    QFETCH(QString, after);
    QFETCH(int, readBack);
    const IntAccessor& a = Accessor(field);
    CStationRecord r;
    // All ResCmd keys have three letters and all CommSet names have four or more, so the length
    // alone selects the text to prepare.
    const bool packed = field.size() == 3;
    QString& text = packed ? r.ResCmd : r.CommSet;
    text = before;
    (r.*a.set)(value);
    QCOMPARE(text, after);
    QCOMPARE((r.*a.get)(), readBack);
}

// Missing offsets read as 0. At most count values are read, so of the twenty in the built text
// only the first sixteen, 1.5 through 16.5, arrive. Signs and an exponent are parsed: "3e2" gives
// 300.
void TestStationRecord::calibrationsRead_data()
{
    QTest::addColumn<QString>("resCmd");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<double>>("values");
    const QList<double> zeros(16, 0.0);
    QTest::newRow("empty ResCmd") << QString() << 16 << zeros;
    QTest::newRow("key missing") << u"ReH=0,CAI=5,"_s << 16 << zeros;
    QList<double> twenty;
    QString text = u"OFV="_s;
    for (int i = 1; i <= 20; ++i) {
        text += QString::number(i) + u".5/"_s;
        if (i <= 16)
            twenty << i + 0.5;
    }
    QTest::newRow("more than 16 values") << text + u","_s << 16 << twenty;
    QTest::newRow("fewer wanted") << text << 3 << QList<double>{1.5, 2.5, 3.5};
    QTest::newRow("signs, exponent, trailing slash")
        << u"OFV=-1.25/+2/3e2/"_s << 16 << (QList<double>{-1.25, 2, 300} + QList<double>(13, 0.0));
    // Under the decimal-comma locale a locale-following parser would read 0,5 as 0.5. Here ','
    // stops the number, so 0 and 1 come back and the rest is 0.
    QTest::newRow("a comma is no decimal point")
        << u"OFV=0,5/1,5,"_s << 16 << (QList<double>{0, 1} + QList<double>(14, 0.0));
}

void TestStationRecord::calibrationsRead()
{
    QFETCH(QString, resCmd);
    QFETCH(int, count);
    QFETCH(QList<double>, values);
    CStationRecord r;
    r.ResCmd = resCmd;
    QList<double> got(count + 1, -7.0);
    r.GetCalibrations(got.data(), count);
    QCOMPARE(got.takeLast(), -7.0);
    QCOMPARE(got, values);
}

void TestStationRecord::calibrationsWrite()
{
    // The values cover a sign, a tiny value, one with more than six significant digits, and a
    // nonzero last slot, so the end of the list is checked too.
    const double offsets[16] = {0.5, -1.25, 1e-7, 1234567, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2.75};
    CStationRecord r;
    r.SetCalibrations(offsets);
    // The list is written with six significant digits and an exponent where needed. So 1234567
    // becomes "1.23457e+06" and 1e-7 becomes "1e-07".
    QCOMPARE(r.ResCmd,
             u"ReH=0,EAA=100/100/100/100/100/100/100/100/100/100/100/100/100/100/100/100-"
             "AMC=0,CAF=0,CAI=10,AMH=0,HAF=0,HAI=1800,"
             "OFV=0.5/-1.25/1e-07/1.23457e+06/100/0/0/0/0/0/0/0/0/0/0/2.75,"_s);
    double back[16];
    r.GetCalibrations(back);
    // 1234567 reads back as 1234570 because only six digits were stored.
    const QList<double> expected{0.5, -1.25, 1e-7, 1234570, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2.75};
    QCOMPARE(QList<double>(back, back + 16), expected);

    // Without a closing comma the new list ends the text; without the key nothing changes.
    r.ResCmd = u"CAI=5,OFV=1/2"_s;
    r.SetCalibrations(offsets);
    QCOMPARE(r.ResCmd, u"CAI=5,OFV=0.5/-1.25/1e-07/1.23457e+06/100/0/0/0/0/0/0/0/0/0/0/2.75"_s);
    for (const QString& untouched : {u"CAI=5,"_s, QString()}) {
        r.ResCmd = untouched;
        r.SetCalibrations(offsets);
        QCOMPARE(r.ResCmd, untouched);
    }
}

// An empty WeleT, or one without a comma, gives the defaults 39.9042 and 116.4074 for both
// coordinates, even when a latitude is present. A comma with nothing after it gives a longitude of
// 0.
void TestStationRecord::location_data()
{
    QTest::addColumn<QString>("weleT");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::newRow("written by the map") << u"5.000000,100.000000"_s << 5.0 << 100.0;
    QTest::newRow("southern, western") << u"-33.868820,-70.250000"_s << -33.86882 << -70.25;
    QTest::newRow("empty") << QString() << 39.9042 << 116.4074;
    QTest::newRow("no comma") << u"39.5"_s << 39.9042 << 116.4074;
    QTest::newRow("nothing after the comma") << u"5.5,"_s << 5.5 << 0.0;
}

void TestStationRecord::location()
{
    QFETCH(QString, weleT);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    CStationRecord r;
    r.WeleT = weleT;
    // CommSet also holds comma-separated numbers. A getter reading the wrong field would return
    // 1.5 and 2.5 and fail every row.
    r.CommSet = u"1.5,2.5"_s;
    double lat = 0, lon = 0;
    r.GetLocation(lat, lon);
    QCOMPARE(lat, latitude);
    QCOMPARE(lon, longitude);
}

// Each setting becomes one "configured,enabled,sound,duration,upper,lower;" entry, sixteen in all,
// followed by a single sound path and ';'. Only in[0]'s path is stored, so every setting reads
// back with in[0]'s path and in[2]'s own path is lost.
void TestStationRecord::alarmRoundTrip()
{
    CAlarmConfig in[16];
    in[0].wavFile = u"/srv/sounds/siren.wav"_s;
    in[2].configured = true;
    in[2].enabled = true;
    in[2].sound = true;
    in[2].duration = 30;
    in[2].upper = 35.5;
    in[2].lower = -1e-5;
    in[2].wavFile = u"not stored.wav"_s;

    CStationRecord r;
    r.SetAlarmConfigs(in);
    // A default CAlarmConfig gives duration 1 and upper 10, unlike the 3 and 10 in the record's
    // default ResWarn.
    const QString off = u"0,0,0,1,10,0;"_s;
    QCOMPARE(r.ResWarn, off + off + u"1,1,1,30,35.5,-1e-05;"_s + Repeat(off, 13) + u"/srv/sounds/siren.wav;"_s);

    CAlarmConfig out[16];
    r.GetAlarmConfigs(out);
    for (int i = 0; i < 16; ++i) {
        CAlarmConfig expected = in[i];
        expected.wavFile = in[0].wavFile;
        QCOMPARE(Describe(out[i]), Describe(expected));
    }
}

void TestStationRecord::alarmRead_data()
{
    // The first, second and last settings after reading into settings whose
    // wavFile is "untouched", which shows which entries were reached.
    QTest::addColumn<QString>("resWarn");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("last");
    const QString untouched = u"0,0,0,1,10,0,untouched"_s;
    QTest::newRow("empty") << QString() << untouched << untouched << untouched;
    QTest::newRow("only the closer") << u";"_s << untouched << untouched << untouched;
    // A lone entry is read, and its path comes back empty while the second setting is never
    // reached.
    QTest::newRow("no sound path") << u"1,1,1,5,20,3;"_s << u"1,1,1,5,20,3,"_s << untouched << untouched;
    QTest::newRow("fields run out: the last text is read again")
        << u"1,1;a.wav;"_s << u"1,1,1,1,1,1,a.wav"_s << untouched << untouched;
    // After the empty field, enabled, sound, duration, upper and lower keep their preset values 0,
    // 0, 1, 10 and 0.
    QTest::newRow("empty field ends the entry")
        << u"1,;a.wav;"_s << u"1,0,0,1,10,0,a.wav"_s << untouched << untouched;
    // Reading stops at the empty entry, so the second setting is never reached, yet the first
    // still receives "a.wav".
    QTest::newRow("empty entry ends the reading")
        << u"1,1,1,5,20,3;;1,1,1,5,20,3;a.wav;"_s << u"1,1,1,5,20,3,a.wav"_s << untouched << untouched;
    // Sixteen settings are filled and the seventeenth entry is ignored; each setting gets "s.wav".
    QTest::newRow("seventeen entries")
        << Repeat(u"1,0,1,2,3.5,-4;"_s, 17) + u"s.wav;"_s << u"1,0,1,2,3.5,-4,s.wav"_s
        << u"1,0,1,2,3.5,-4,s.wav"_s << u"1,0,1,2,3.5,-4,s.wav"_s;
    QTest::newRow("final character dropped whatever it is")
        << u"1,1,1,5,20,3;a.wav"_s << u"1,1,1,5,20,3,a.wa"_s << untouched << untouched;
}

// Every setting starts as a default CAlarmConfig named "untouched", so the compared strings show
// which settings the getter wrote.
void TestStationRecord::alarmRead()
{
    QFETCH(QString, resWarn);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, last);
    CAlarmConfig out[16];
    for (CAlarmConfig& c : out)
        c.wavFile = u"untouched"_s;
    CStationRecord r;
    r.ResWarn = resWarn;
    r.GetAlarmConfigs(out);
    QCOMPARE(Describe(out[0]), first);
    QCOMPARE(Describe(out[1]), second);
    QCOMPARE(Describe(out[15]), last);
}

CORVANE_TEST(TestStationRecord)
#include "tst_stationrecord.moc"
