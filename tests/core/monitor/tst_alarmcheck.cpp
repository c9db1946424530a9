#include "CategoryMessages.h"
#include "RecordAt.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "TimeZone.h"
#include "core/common/Session.h"

#include "core/common/ResStrings.h"
#include "core/monitor/AlarmCheck.h"
#include "core/monitor/AlarmEpisodes.h"
#include "core/monitor/CurveBuffer.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/SmsIds.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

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

// One record of channel 0 (Temp, limits 0 … 30, with sound) at a minute after
// the first, or the operator closing its pop-up (value NaN), and what comes of
// it: "M" a message, "P" the pop-up shown, "H" hidden, "S" the sound.
struct Step
{
    double value;
    double minute;
    QString expect;
};
using Steps = QList<Step>;

constexpr double kClose = std::numeric_limits<double>::quiet_NaN();

const QString kPhone = u"13900000001"_s;

// What reaches the operator and the phones of one record through the
// episodes, with one number whose modem takes every message at once.
QString Through(AlarmEpisodes& episodes, double value, int FacIndex = 1, const QString& name = u"North"_s)
{
    AlarmInput in = Station();
    in.stationName = name;
    in.configs[0] = Limits(0, 30, true);
    in.values[0] = value;
    AlarmOutcome out = EvaluateAlarms(in);
    episodes.Apply(FacIndex, out, {kPhone});
    for (const AlarmMessage& message : out.messages)
        episodes.Finished(message, true);
    QString got;
    if (!out.messages.empty())
        got += u'M';
    if (out.popUp[0] == PopUp::Show)
        got += u'P';
    if (out.popUp[0] == PopUp::Hide)
        got += u'H';
    if (out.playSound)
        got += u'S';
    return got.isEmpty() ? u"-"_s : got;
}

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestAlarmCheck : public QObject
{
    Q_OBJECT

private slots:
    void init() { Session::Set(Session::WithLanguage(1)); }
    void evaluate_data();
    void evaluate();
    void twoChannelsMakeOneSms();
    void messagesCarryTheirLines();
    void soundOfTheLaterChannel();
    void episodes_data();
    void episodes();
    void episodesSurviveARestart();
    void messageCountsOnceTheModemTookIt();
    void keptMessagesCountForTheirAlarm();
    void numbersAndOlderFilesAfterARestart();
    void unsavedEpisodesAreLogged();
    void restoredAlarmEndsByItsOwnReading_data();
    void restoredAlarmEndsByItsOwnReading();
    void keptMessageAlarmEndsByItsOwnReading();
    void episodesFollowAStationDelete();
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
    row("below", Limits(0, 30), 101, -2.0, PopUp::Show, head + u"Temp=-2.0°C Below the lower limit!"_s);
    row("missing value untouched", Limits(0, 30), 101, 32767.0, PopUp::Unchanged, {});
    row("almost missing untouched", Limits(0, 30), 101, 32767.0000005, PopUp::Unchanged, {});
    row("missing within 0.001 untouched", Limits(0, 30), 101, 32767.0005, PopUp::Unchanged, {});
    row("code 100 never alarms", Limits(0, 30), 100, 99.0, PopUp::Unchanged, {});
    row("code 500 never alarms", Limits(0, 30), 500, 99.0, PopUp::Unchanged, {});
    row("lower above upper, under both", Limits(40, 10), 101, 5.0, PopUp::Show,
        head + u"Temp=5.0°C Below the lower limit!"_s);
    row("lower above upper, between", Limits(40, 10), 101, 20.0, PopUp::Show,
        head + u"Temp=20.0°C Below the lower limit!"_s);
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
    Session::Set(Session::WithLanguage(0));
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

// A newer message of the station can carry an older one's alarms: each
// message knows its reading's time and its line per channel, and a carried
// line keeps the time of its own reading.
void TestAlarmCheck::messagesCarryTheirLines()
{
    AlarmInput in = Station();
    in.configs[0] = Limits(0, 30);
    in.configs[1] = Limits(10, 90);
    in.values[0] = 35.25;
    in.values[1] = 5.0;
    AlarmOutcome out = EvaluateAlarms(in);
    AlarmEpisodes episodes;
    episodes.Apply(1, out, {kPhone});
    QCOMPARE(out.messages.size(), size_t(1));
    const AlarmMessage older = out.messages[0];
    QCOMPARE(older.time, u"2024-05-17 08:30:00"_s);
    QCOMPARE(older.station, u"North"_s);
    QCOMPARE(older.lines[0], (AlarmMessage::Line{u"Temp=35.2°C Above the upper limit!"_s, older.time, false}));
    QCOMPARE(older.lines[1], (AlarmMessage::Line{u"Hum=5% Below the lower limit!"_s, older.time, true}));
    QCOMPARE(older.channels, quint16(0b11));
    QCOMPARE(older.text, out.smsText);

    // Channels 1 and 3, later: joined, the text is dated by its own reading
    // and tells channel 0's last reading behind that reading's time.
    std::array<AlarmMessage::Line, 16> lines;
    lines[1].text = u"Hum=4% Below the lower limit!"_s;
    lines[3].text = u"Rain=99mm Above the upper limit!"_s;
    const AlarmMessage newer = AlarmMessage::Compose(7, 1, kPhone, u"2024-05-17 08:31:00"_s, u"North"_s, lines);
    const AlarmMessage joined = newer.JoinedWith(older);
    QCOMPARE(joined.text, u"[2024-05-17 08:31:00]North:Hum=4% Below the lower limit!Rain=99mm Above the upper limit!"
                          "[08:30:00]Temp=35.2°C Above the upper limit!"_s);
    QCOMPARE(joined.channels, quint16(0b1011));
    QCOMPARE(joined.id, quint64(7));
    // Readings of other days keep their date; the newest reading goes first.
    std::array<AlarmMessage::Line, 16> night;
    night[5] = AlarmMessage::Line{u"Wind=21m/s Above the upper limit!"_s, u"2024-05-16 23:59:00"_s, false};
    night[6] = AlarmMessage::Line{u"Rain=3mm Above the upper limit!"_s, u"2024-05-17 02:00:00"_s, false};
    const AlarmMessage fromNight = AlarmMessage::Compose(3, 1, kPhone, u"2024-05-17 02:00:00"_s, u"North"_s, night);
    QCOMPARE(joined.JoinedWith(fromNight).text,
             u"[2024-05-17 08:31:00]North:Hum=4% Below the lower limit!Rain=99mm Above the upper limit!"
             "[08:30:00]Temp=35.2°C Above the upper limit![02:00:00]Rain=3mm Above the upper limit!"
             "[2024-05-16 23:59:00]Wind=21m/s Above the upper limit!"_s);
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

void TestAlarmCheck::episodes_data()
{
    QTest::addColumn<int>("repeatMinutes");
    QTest::addColumn<int>("clearMinutes");
    QTest::addColumn<Steps>("steps");
    QTest::newRow("a lasting alarm repeats after the set minutes") << 60 << 0 << Steps{
        {35, 0, u"MPS"_s}, {35, 1, u"PS"_s}, {36, 59, u"PS"_s}, {35, 60, u"MPS"_s}, {35, 100, u"PS"_s},
        {35, 120, u"MPS"_s}};
    QTest::newRow("0 never repeats") << 0 << 0 << Steps{{35, 0, u"MPS"_s}, {35, 600, u"PS"_s}, {35, 6000, u"PS"_s}};
    QTest::newRow("clear 0: back within the limits, then across again") << 60 << 0 << Steps{
        {35, 0, u"MPS"_s}, {20, 1, u"H"_s}, {20, 2, u"H"_s}, {31, 3, u"MPS"_s}};
    QTest::newRow("over one limit, then under the other") << 60 << 0 << Steps{
        {35, 0, u"MPS"_s}, {-5, 1, u"MPS"_s}, {-6, 2, u"PS"_s}};
    QTest::newRow("a missing value neither ends nor starts one") << 60 << 10 << Steps{
        {35, 0, u"MPS"_s}, {32767, 1, u"-"_s}, {35, 2, u"PS"_s}, {20, 3, u"-"_s}, {32767, 20, u"-"_s},
        {35, 21, u"MPS"_s}};
    QTest::newRow("clear 0: closed pop-up and sound stay off until back within") << 60 << 0 << Steps{
        {35, 0, u"MPS"_s}, {kClose, 1, {}}, {35, 1, u"-"_s}, {35, 30, u"-"_s},
        // The phones are not told of the acknowledgement: the repeat still goes.
        {35, 60, u"M"_s}, {10, 61, u"H"_s}, {35, 62, u"MPS"_s}};
    QTest::newRow("a clock set back does not hold the repeat off") << 60 << 0 << Steps{
        {35, 600, u"MPS"_s}, {35, 0, u"PS"_s}, {35, 59, u"PS"_s}, {35, 60, u"MPS"_s}};
    // Polls 3 s apart: the pop-up keeps the last alarm while the value is back.
    QTest::newRow("back and forth across a limit is one alarm") << 60 << 10 << Steps{
        {35, 0, u"MPS"_s}, {20, 0.05, u"-"_s}, {35, 0.1, u"PS"_s}, {20, 0.15, u"-"_s}, {35, 0.2, u"PS"_s},
        {20, 1, u"-"_s}, {20, 10.95, u"-"_s}, {20, 11, u"H"_s}, {35, 11.05, u"MPS"_s}};
    QTest::newRow("closed pop-up stays closed across crossings") << 60 << 10 << Steps{
        {35, 0, u"MPS"_s}, {kClose, 0.05, {}}, {20, 0.1, u"-"_s}, {35, 0.15, u"-"_s}, {20, 5, u"-"_s},
        {35, 9, u"-"_s}, {20, 9.05, u"-"_s}, {20, 19.1, u"H"_s}, {35, 20, u"MPS"_s}};
    QTest::newRow("a crossing back after the repeat is due sends") << 10 << 10 << Steps{
        {35, 0, u"MPS"_s}, {20, 1, u"-"_s}, {35, 5, u"PS"_s}, {20, 6, u"-"_s}, {35, 10, u"MPS"_s}};
    // Nothing came while the value was back: it has been within for long enough.
    QTest::newRow("a station silent while back within") << 60 << 10 << Steps{
        {35, 0, u"MPS"_s}, {20, 1, u"-"_s}, {35, 30, u"MPS"_s}};
}

void TestAlarmCheck::episodes()
{
    QFETCH(int, repeatMinutes);
    QFETCH(int, clearMinutes);
    QFETCH(Steps, steps);
    const QDateTime start(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    QDateTime now = start;
    AlarmEpisodes episodes(QString(), [&now] { return now; });
    episodes.SetRepeatMinutes([repeatMinutes] { return repeatMinutes; });
    episodes.SetClearMinutes([clearMinutes] { return clearMinutes; });
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        now = start.addMSecs(qRound64(step.minute * 60000));
        if (std::isnan(step.value)) {
            QVERIFY(episodes.Acknowledge(1, 0));
            QVERIFY(!episodes.AnyUnacknowledgedSound());
            continue;
        }
        QCOMPARE(u"%1: "_s.arg(i) + Through(episodes, step.value), u"%1: "_s.arg(i) + step.expect);
    }
    // Another station's channel is a story of its own.
    QCOMPARE(Through(episodes, 35, 2), u"MPS"_s);
}

void TestAlarmCheck::episodesSurviveARestart()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"AlarmSent.txt"_s);
    const QDateTime start(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    QDateTime now = start;
    const auto clock = [&now] { return now; };
    {
        AlarmEpisodes first(file, clock);
        QCOMPARE(Through(first, 35), u"MPS"_s);
        QCOMPARE(Through(first, 35, 2), u"MPS"_s);
        QCOMPARE(Through(first, -5, 3), u"MPS"_s);
    }
    now = start.addSecs(10 * 60);
    {
        // Started again during the same alarms: nothing new before the hour is up,
        // but station 2 went back within its limits meanwhile and station 3 is
        // now another station.
        AlarmEpisodes second(file, clock);
        second.SetClearMinutes([] { return 0; });
        QCOMPARE(Through(second, 35), u"PS"_s);
        QCOMPARE(Through(second, 20, 2), u"H"_s);
        QCOMPARE(Through(second, -5, 3, u"South"_s), u"MPS"_s);
    }
    now = start.addSecs(20 * 60);
    {
        AlarmEpisodes third(file, clock);
        QCOMPARE(Through(third, 35, 2), u"MPS"_s);
        // Over the other limit than before the restart: a new alarm.
        QCOMPARE(Through(third, -1), u"MPS"_s);
    }
    now = start.addSecs(70 * 60);
    {
        AlarmEpisodes fourth(file, clock);
        QCOMPARE(Through(fourth, -1), u"PS"_s);
        now = start.addSecs(80 * 60);
        QCOMPARE(Through(fourth, 35, 3, u"South"_s), u"MPS"_s);
    }
    // A file that is no such file is ignored.
    QFile garbage(file);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("1\t1\tabove\tyesterday\tNorth\nx\ny\n\t\t\t\n");
    garbage.close();
    AlarmEpisodes fifth(file, clock);
    QCOMPARE(Through(fifth, 35), u"MPS"_s);
}

void TestAlarmCheck::messageCountsOnceTheModemTookIt()
{
    const QString a = u"13900000001"_s;
    const QString b = u"13900000002"_s;
    const QString c = u"13900000003"_s;
    const QDateTime start(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    QDateTime now = start;
    AlarmEpisodes episodes(QString(), [&now] { return now; });
    episodes.SetClearMinutes([] { return 0; });
    // The numbers a record of `value` at `seconds` sends to (its messages
    // kept); channel 1 stays within its limits.
    std::vector<AlarmMessage> messages;
    const auto record = [&](double value, int seconds, const QStringList& numbers) {
        now = start.addSecs(seconds);
        AlarmInput in = Station();
        in.configs[0] = Limits(0, 30);
        in.configs[1] = Limits(0, 90);
        in.values[0] = value;
        in.values[1] = 50;
        AlarmOutcome out = EvaluateAlarms(in);
        episodes.Apply(1, out, numbers);
        messages = out.messages;
        QStringList to;
        // Each carries the record's text and is booked to channel 0 alone.
        for (const AlarmMessage& m : messages)
            to.append(m.channels == 1 && m.text == out.smsText ? m.number : u"wrong "_s + m.number);
        return to;
    };
    QCOMPARE(record(35, 0, {a, b}), (QStringList{a, b}));
    const AlarmMessage toA = messages[0];
    const AlarmMessage toB = messages[1];
    episodes.Finished(toA, true);
    // b's message waits in the queue: nothing more goes while it does.
    QCOMPARE(record(35, 3, {a, b}), QStringList());
    // Given up: b's message is due again, a has had its own.
    episodes.Finished(toB, false);
    QCOMPARE(record(35, 6, {a, b}), QStringList{b});
    const AlarmMessage late = messages[0];
    // A number added (or alerts switched on) during the alarm gets it.
    QCOMPARE(record(35, 9, {a, b, c}), QStringList{c});
    QCOMPARE(record(35, 12, {a, b, c}), QStringList());
    // b's second message is taken only after that alarm is over and another
    // began: it counts for the alarm it was sent for, not for the new one.
    record(20, 15, {a, b, c});
    QCOMPARE(record(35, 18, {a, b, c}), (QStringList{a, b, c}));
    episodes.Finished(late, true);
    episodes.Finished(messages[0], true);
    episodes.Finished(messages[1], false);
    QCOMPARE(record(35, 21, {a, b, c}), QStringList{b});
}

// Messages the last run left waiting count as on their way for the alarms
// they carry, so that an alarm lasting across the restart goes once to each
// number, and once taken by the modem they count as that alarm's message.
void TestAlarmCheck::keptMessagesCountForTheirAlarm()
{
    const QString a = u"13900000001"_s;
    const QString b = u"13900000002"_s;
    const QString c = u"13900000003"_s;
    const QDateTime start(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    QDateTime now = start;
    AlarmEpisodes episodes(QString(), [&now] { return now; });
    episodes.SetClearMinutes([] { return 5; });
    // Channel 0 at `value` and channel 1 at `second`, `minutes` after the
    // start: the numbers its messages go to.
    const auto record = [&](double value, double second, int minutes) {
        now = start.addSecs(minutes * 60);
        AlarmInput in = Station();
        in.configs[0] = Limits(0, 30);
        in.configs[1] = Limits(0, 90);
        in.values[0] = value;
        in.values[1] = second;
        AlarmOutcome out = EvaluateAlarms(in);
        episodes.Apply(1, out, {a, b, c});
        QStringList to;
        for (const AlarmMessage& m : out.messages)
            to.append(m.number);
        return to;
    };
    const auto kept = [](const QString& number, int channel, bool below) {
        std::array<AlarmMessage::Line, 16> lines;
        lines[size_t(channel)] = AlarmMessage::Line{u"line"_s, u"2024-05-17 07:58:00"_s, below};
        return AlarmMessage::Compose(0, 1, number, u"2024-05-17 07:58:00"_s, u"North"_s, lines);
    };
    // a's kept message is of channel 0 over its upper limit, b's of the
    // other limit, c's of channel 1.
    const AlarmMessage toA = kept(a, 0, false);
    const AlarmMessage toC = kept(c, 1, false);
    episodes.Expect({toA, kept(b, 0, true), toC});
    QCOMPARE(record(35, 50, 0), (QStringList{b, c}));
    episodes.Finished(toA, true);
    QCOMPARE(record(35, 50, 1), QStringList());
    // Channel 1 goes beyond its limit only once its alarm of the last run has
    // ended: c's kept message, taken now, counts for no alarm of this run.
    QCOMPARE(record(35, 50, 20), QStringList());
    episodes.Finished(toC, true);
    QCOMPARE(record(35, 95, 21), (QStringList{a, b, c}));
}

void TestAlarmCheck::numbersAndOlderFilesAfterARestart()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"AlarmSent.txt"_s);
    const QString a = u"13900000001"_s;
    const QString b = u"13900000002"_s;
    const QDateTime start(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    QDateTime now = start;
    const auto clock = [&now] { return now; };
    const auto numbersOf = [&](AlarmEpisodes& episodes, double value, bool take) {
        AlarmInput in = Station();
        in.configs[0] = Limits(0, 30);
        in.values[0] = value;
        AlarmOutcome out = EvaluateAlarms(in);
        episodes.Apply(1, out, {a, b});
        QStringList to;
        for (const AlarmMessage& m : out.messages) {
            to.append(m.number);
            // Only a's modem works.
            if (take)
                episodes.Finished(m, m.number == a);
        }
        return to;
    };
    {
        AlarmEpisodes first(file, clock);
        QCOMPARE(numbersOf(first, 35, true), (QStringList{a, b}));
    }
    now = start.addSecs(5 * 60);
    {
        // The message that never went is due after the restart, the one that went is not.
        AlarmEpisodes second(file, clock);
        QCOMPARE(numbersOf(second, 35, false), QStringList{b});
    }
    // A file of a version that booked a message for all numbers at once.
    QFile older(file);
    QVERIFY(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
    older.write("1\t1\tabove\t2024-05-17T08:00:00Z\tNorth\n");
    older.close();
    now = start.addSecs(10 * 60);
    {
        AlarmEpisodes third(file, clock);
        QCOMPARE(numbersOf(third, 35, false), QStringList());
    }
    now = start.addSecs(60 * 60);
    {
        AlarmEpisodes fourth(file, clock);
        QCOMPARE(numbersOf(fourth, 35, false), (QStringList{a, b}));
    }
}

void TestAlarmCheck::unsavedEpisodesAreLogged()
{
    // The alarm still goes out; that a restart would send it again is told
    // once while it lasts, in the program's log with the system's reason.
    // The file is written off the thread that books the messages.
    TempAppDir app;
    QVERIFY(app.isValid());
    const QString file = app.filePath(u"gone/AlarmSent.txt");
    QDateTime now(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    CategoryMessages warnings("corvane.alarm");
    {
        AlarmEpisodes episodes(file, [&now] { return now; }, &app.log(), 1);
        QCOMPARE(Through(episodes, 35), u"MPS"_s);
        episodes.WaitForFile();
        now = now.addSecs(3);
        QCOMPARE(Through(episodes, -5, 2), u"MPS"_s);
        episodes.WaitForFile();
    }
    const QStringList told = app.LogLines().filter(LoadResString(SmsIds::kStrSentBookNotSaved, 1).section(u'%', 0, 0));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.constFirst().endsWith(LoadResString(SmsIds::kStrSentBookNotSaved, 1)
                                            .arg(file, u"No such file or directory"_s)),
             qPrintable(told.constFirst()));
    QCOMPARE(warnings.Threads(), QStringList{u"alarm-sent-writer"_s});
}

void TestAlarmCheck::restoredAlarmEndsByItsOwnReading_data()
{
    QTest::addColumn<double>("restartMinute");
    QTest::addColumn<double>("first");
    QTest::addColumn<QString>("expectFirst");
    QTest::addColumn<QString>("expectNext");
    // The alarm's last reading beyond its limit was at 08:05 (its message at
    // 08:00); ten clear minutes. Down long enough since that reading: over,
    // and the next excursion is a new alarm with its message.
    QTest::newRow("down past the clear time") << 20.0 << 20.0 << u"H"_s << u"MPS"_s;
    // Within the clear time of its last reading, though 14 minutes after its message.
    QTest::newRow("down within the clear time") << 14.0 << 20.0 << u"-"_s << u"PS"_s;
    // Still beyond at the start: the same lasting alarm.
    QTest::newRow("beyond at the start") << 20.0 << 35.0 << u"PS"_s << u"PS"_s;
}

// An alarm restored at the start ends as one of this run would, its clear
// time running from its own last reading: the time the program was down
// counts.
void TestAlarmCheck::restoredAlarmEndsByItsOwnReading()
{
    QFETCH(double, restartMinute);
    QFETCH(double, first);
    QFETCH(QString, expectFirst);
    QFETCH(QString, expectNext);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"AlarmSent.txt"_s);
    const QDateTime start(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    QDateTime now = start;
    const auto clock = [&now] { return now; };
    {
        AlarmEpisodes before(file, clock);
        QCOMPARE(Through(before, 35), u"MPS"_s);
        now = start.addSecs(5 * 60);
        QCOMPARE(Through(before, 36), u"PS"_s);
    }
    now = start.addSecs(qRound(restartMinute * 60));
    AlarmEpisodes after(file, clock);
    QCOMPARE(Through(after, first), expectFirst);
    now = now.addSecs(3);
    QCOMPARE(Through(after, 35), expectNext);
}

// The same for an alarm whose message the last run left waiting: its clear
// time runs from the reading the message tells of.
void TestAlarmCheck::keptMessageAlarmEndsByItsOwnReading()
{
    // The reading's time is the PC's local time.
    ScopedTimeZone zone("Asia/Shanghai");
    const QString a = u"13900000001"_s;
    const QDateTime start(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    QDateTime now = start;
    std::array<AlarmMessage::Line, 16> lines;
    lines[0] = AlarmMessage::Line{u"Temp=35.0°C Above the upper limit!"_s, u"2024-05-17 15:58:30"_s, false};
    const AlarmMessage kept = AlarmMessage::Compose(0, 1, a, u"2024-05-17 15:58:30"_s, u"North"_s, lines);
    for (const int clearMinutes : {1, 2}) {
        AlarmEpisodes episodes(QString(), [&now] { return now; });
        episodes.SetClearMinutes([clearMinutes] { return clearMinutes; });
        episodes.Expect({kept});
        now = start;
        // Back within 90 s after its reading: over with one clear minute, not with two.
        QCOMPARE(Through(episodes, 20), clearMinutes == 1 ? u"H"_s : u"-"_s);
        now = start.addSecs(3);
        QCOMPARE(Through(episodes, 35), clearMinutes == 1 ? u"MPS"_s : u"PS"_s);
    }
}

// Everything kept by station number follows a delete: the deleted station's
// alarms end, the later ones move down with their acknowledgement and their
// messages, in the file too.
void TestAlarmCheck::episodesFollowAStationDelete()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"AlarmSent.txt"_s);
    QDateTime now(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    const auto clock = [&now] { return now; };
    {
        AlarmEpisodes episodes(file, clock);
        QCOMPARE(Through(episodes, 35, 1, u"First"_s), u"MPS"_s);
        QCOMPARE(Through(episodes, 35, 2, u"Second"_s), u"MPS"_s);
        QCOMPARE(Through(episodes, 35, 3, u"Third"_s), u"MPS"_s);
        QVERIFY(episodes.Acknowledge(3, 0));
        episodes.StationDeleted(1);
        QVERIFY(episodes.IsAcknowledged(2, 0));
        QVERIFY(!episodes.IsAcknowledged(3, 0));
        now = now.addSecs(3);
        // Third, now 2: its alarm lasts, acknowledged and booked.
        QCOMPARE(Through(episodes, 35, 2, u"Third"_s), u"-"_s);
        QCOMPARE(Through(episodes, 35, 1, u"Second"_s), u"PS"_s);
        // Nothing is left under 3.
        QCOMPARE(Through(episodes, 35, 3, u"Fourth"_s), u"MPS"_s);
    }
    now = now.addSecs(60);
    // Started again: the file has them under their new numbers.
    AlarmEpisodes again(file, clock);
    QCOMPARE(Through(again, 35, 1, u"Second"_s), u"PS"_s);
    QCOMPARE(Through(again, 35, 2, u"Third"_s), u"PS"_s);

    // Without any SMS number: an acknowledged alarm is its station's, not
    // that of another station that has its number now (a list loaded anew).
    AlarmInput in = Station();
    in.configs[0] = Limits(0, 30, true);
    in.values[0] = 35;
    AlarmOutcome out = EvaluateAlarms(in);
    again.Apply(5, out, {});
    QCOMPARE(out.popUp[0], PopUp::Show);
    QVERIFY(again.Acknowledge(5, 0));
    in.stationName = u"Other"_s;
    out = EvaluateAlarms(in);
    again.Apply(5, out, {});
    QCOMPARE(out.popUp[0], PopUp::Show);
    QVERIFY(!again.IsAcknowledged(5, 0));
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

    QCOMPARE(IntakeText::RecordTimeText(RecordAt(987, 5, 7, 8, 9, 1)), u"0987-05-07 08:09:01"_s);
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
    Session::Set(Session::WithLanguage(1));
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
    for (int p = 0; p < CurveBuffer::kPoints; ++p) {
        // The chart reads the points as arrays.
        QCOMPARE(buffer.Values(0)[p], buffer.Value(0, p));
        QCOMPARE(buffer.Values(15)[p], buffer.Value(15, p));
        QCOMPARE(buffer.Times()[p], buffer.Time(p));
        if (p < empty) {
            QCOMPARE(buffer.Value(0, p), 32767.0);
            QCOMPARE(buffer.Value(15, p), 32767.0);
            // No record, no time: the chart's axis shows only times of records.
            QCOMPARE(buffer.Time(p), QString());
        } else {
            const int record = records - (CurveBuffer::kPoints - 1 - p);
            QCOMPARE(buffer.Value(0, p), double(record));
            QCOMPARE(buffer.Value(15, p), double(-record));
            QCOMPARE(buffer.Value(7, p), 32767.0);
            QCOMPARE(buffer.Time(p), u"t%1"_s.arg(record));
        }
    }
    // The panels that show a station anew start from its newest record.
    double newest[CurveBuffer::kChannels];
    buffer.Newest(newest);
    QCOMPARE(newest[0], double(records));
    QCOMPARE(newest[15], double(-records));
    QCOMPARE(newest[7], 32767.0);
    QCOMPARE(buffer.NewestTime(), u"t%1"_s.arg(records));
}

CORVANE_TEST(TestAlarmCheck)
#include "tst_alarmcheck.moc"
