#include "TestRegistry.h"

#include "core/common/ResStrings.h"
#include "core/monitor/AlarmCheck.h"
#include "core/monitor/CurveBuffer.h"
#include "core/monitor/IntakeText.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using PopUp = AlarmOutcome::PopUp;

CAlarmConfig Limits(double lower, double upper, bool sound = false, int duration = 5,
                    const QString& wav = u"a.wav"_s)
{
    CAlarmConfig c;
    c.configured = true;
    c.enabled = true;
    c.lower = lower;
    c.upper = upper;
    c.sound = sound;
    c.duration = duration;
    c.wavFile = wav;
    return c;
}

// Channel 0 air temperature (code 101, "°C", 1 decimal), channel 1 humidity
// (code 102, "%"), channel 2 a user element 501 that may have been deleted.
AlarmInput Station()
{
    AlarmInput in;
    in.values.fill(32767.0);
    in.codes.fill(100);
    in.codes[0] = 101;
    in.codes[1] = 102;
    in.codes[2] = 501;
    in.decimals[0] = 1;
    in.stationName = u"North"_s;
    in.timeText = u"2024-05-17 08:30:00"_s;
    in.findElement = [](int code, QString& name, QString& unit) {
        if (code == 101) {
            name = u"Temp"_s;
            unit = u"°C"_s;
            return true;
        }
        if (code == 102) {
            name = u"Hum"_s;
            unit = u"%"_s;
            return true;
        }
        return false;
    };
    return in;
}

} // namespace

class TestAlarmCheck : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_nLanguage = 1; }
    void evaluate_data();
    void evaluate();
    void twoChannelsMakeOneSms();
    void soundOfTheLaterChannel();
    void valueTexts_data();
    void valueTexts();
    void curveBuffer_data();
    void curveBuffer();
};

void TestAlarmCheck::evaluate_data()
{
    QTest::addColumn<CAlarmConfig>("config");
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("popUp");       // AlarmOutcome::PopUp of the channel
    QTest::addColumn<QString>("sms");

    const auto row = [](const char* name, CAlarmConfig config, int code, double value, PopUp p, QString sms) {
        QTest::newRow(name) << config << code << value << int(p) << sms;
    };
    const QString head = u"[2024-05-17 08:30:00]North:"_s;
    row("inside", Limits(0, 30), 101, 12.0, PopUp::Hide, {});
    row("equal to the upper limit", Limits(0, 30), 101, 30.0, PopUp::Hide, {});
    row("equal to the lower limit", Limits(0, 30), 101, 0.0, PopUp::Hide, {});
    row("above", Limits(0, 30), 101, 30.05, PopUp::Show, head + u"Temp=30.1°C Above the upper limit!"_s);
    row("below", Limits(0, 30), 101, -2.0, PopUp::Show, head + u"Temp=-2.0°C Below the limit!"_s);
    row("missing value untouched", Limits(0, 30), 101, 32767.0, PopUp::Unchanged, {});
    row("almost missing untouched", Limits(0, 30), 101, 32767.0000005, PopUp::Unchanged, {});
    row("code 100 never alarms", Limits(0, 30), 100, 99.0, PopUp::Unchanged, {});
    row("code 500 never alarms", Limits(0, 30), 500, 99.0, PopUp::Unchanged, {});
    row("lower above upper, under both", Limits(40, 10), 101, 5.0, PopUp::Show,
        head + u"Temp=5.0°C Below the limit!"_s);
    row("lower above upper, between", Limits(40, 10), 101, 20.0, PopUp::Show,
        head + u"Temp=20.0°C Below the limit!"_s);
    row("lower above upper, above both", Limits(40, 10), 101, 50.0, PopUp::Show,
        head + u"Temp=50.0°C Above the upper limit!"_s);
    row("deleted user element", Limits(0, 30), 501, 31.0, PopUp::Show, head + u"=31 Above the upper limit!"_s);
    CAlarmConfig off = Limits(0, 30);
    off.enabled = false;
    row("disabled hides", off, 101, 99.0, PopUp::Hide, {});
    CAlarmConfig unset = Limits(0, 30);
    unset.configured = false;
    row("not configured hides", unset, 101, 99.0, PopUp::Hide, {});
}

void TestAlarmCheck::evaluate()
{
    QFETCH(CAlarmConfig, config);
    QFETCH(int, code);
    QFETCH(double, value);
    QFETCH(int, popUp);
    QFETCH(QString, sms);

    AlarmInput in = Station();
    const int channel = code == 501 ? 2 : 0;
    in.codes[channel] = code;
    in.configs[channel] = config;
    in.values[channel] = value;
    const AlarmOutcome out = EvaluateAlarms(in);
    QCOMPARE(int(out.popUp[channel]), popUp);
    QCOMPARE(out.smsText, sms);
    for (int c = 0; c < 16; ++c) {
        if (c != channel)
            QCOMPARE(out.popUp[c], PopUp::Unchanged);
    }
    if (popUp == int(PopUp::Show)) {
        const AlarmPopupTexts& t = out.texts[channel];
        QCOMPARE(t.stationName, u"North"_s);
        QCOMPARE(t.timeText, u"2024-05-17 08:30:00"_s);
        QCOMPARE(t.value, value);
        QCOMPARE(t.upper, config.upper);
        QCOMPARE(t.lower, config.lower);
        QCOMPARE(t.elementName, code == 501 ? QString() : u"Temp"_s);
    }
    QVERIFY(!out.playSound);
}

void TestAlarmCheck::twoChannelsMakeOneSms()
{
    g_nLanguage = 0;
    AlarmInput in = Station();
    in.configs[0] = Limits(0, 30);
    in.configs[1] = Limits(10, 90);
    in.values[0] = 35.25;
    in.values[1] = 5.0;
    const AlarmOutcome out = EvaluateAlarms(in);
    QCOMPARE(out.popUp[0], PopUp::Show);
    QCOMPARE(out.popUp[1], PopUp::Show);
    QCOMPARE(out.lines.size(), 2);
    QCOMPARE(out.smsText, u"[2024-05-17 08:30:00]North:Temp=35.2°C 高于上限值!Hum=5% 低于下限值!"_s);
}

void TestAlarmCheck::soundOfTheLaterChannel()
{
    AlarmInput in = Station();
    in.configs[0] = Limits(0, 30, true, 5, u"first.wav"_s);
    in.configs[1] = Limits(10, 90, true, 12, u"second.wav"_s);
    in.configs[2] = Limits(0, 1, false);
    in.values[0] = 40;
    in.values[1] = 95;
    in.values[2] = 7;
    const AlarmOutcome out = EvaluateAlarms(in);
    QVERIFY(out.playSound);
    QCOMPARE(out.wavFile, u"second.wav"_s);
    QCOMPARE(out.durationSeconds, 12);
    QCOMPARE(out.lines.size(), 3);
}

void TestAlarmCheck::valueTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << 32767.0 << 2 << u"32767"_s;
    QTest::newRow("within 1e-6 of missing") << 32767.0000005 << 2 << u"32767"_s;
    QTest::newRow("near missing, with digits") << 32767.01 << 2 << u"32767.01"_s;
    QTest::newRow("relayed, no decimals") << 12.6 << 0 << u"13"_s;
    QTest::newRow("negative") << -3.25 << 1 << u"-3.2"_s;
    QTest::newRow("not a number") << std::nan("") << 1 << u"32767"_s;
}

void TestAlarmCheck::valueTexts()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(IntakeText::StoredValueText(value, decimals), text);
    QCOMPARE(IntakeText::StoredValue(value, decimals), text.toDouble());

    COneData r;
    r.year = 987;
    r.month = 5;
    r.day = 7;
    r.hour = 8;
    r.minute = 9;
    r.second = 1;
    QCOMPARE(IntakeText::RecordTimeText(r), u"0987-05-07 08:09:01"_s);
}

void TestAlarmCheck::curveBuffer_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("1") << 1;
    QTest::newRow("199") << 199;
    QTest::newRow("200") << 200;
    QTest::newRow("201") << 201;
    // Past the points' room, once and twice.
    QTest::newRow("400") << 400;
    QTest::newRow("401") << 401;
    QTest::newRow("799") << 799;
}

void TestAlarmCheck::curveBuffer()
{
    QFETCH(int, records);
    g_nLanguage = 1;
    CurveBuffer buffer;
    QVERIFY(!buffer.valid);
    QCOMPARE(buffer.Time(0), u"Update time"_s);
    for (int i = 1; i <= records; ++i) {
        double values[16];
        std::fill_n(values, 16, 32767.0);
        values[0] = i;
        values[15] = -i;
        buffer.Append(values, u"t%1"_s.arg(i));
    }
    QCOMPARE(buffer.count, records);
    const int empty = std::max(0, CurveBuffer::kPoints - records);
    const QString oldest = u"t%1"_s.arg(records - (CurveBuffer::kPoints - empty) + 1);
    for (int p = 0; p < CurveBuffer::kPoints; ++p) {
        // The chart reads the points as arrays.
        QCOMPARE(buffer.Values(0)[p], buffer.Value(0, p));
        QCOMPARE(buffer.Values(15)[p], buffer.Value(15, p));
        QCOMPARE(buffer.Times()[p], buffer.Time(p));
        if (p < empty) {
            QCOMPARE(buffer.Value(0, p), 32767.0);
            QCOMPARE(buffer.Value(15, p), 32767.0);
            QCOMPARE(buffer.Time(p), oldest);
        } else {
            const int record = records - (CurveBuffer::kPoints - 1 - p);
            QCOMPARE(buffer.Value(0, p), double(record));
            QCOMPARE(buffer.Value(15, p), double(-record));
            QCOMPARE(buffer.Value(7, p), 32767.0);
            QCOMPARE(buffer.Time(p), u"t%1"_s.arg(record));
        }
    }
}

CORVANE_TEST(TestAlarmCheck)
#include "tst_alarmcheck.moc"
