/*
 * Tests ShutdownSchedule in five areas: the IsDue rule applied to two consecutive ticks, loading
 * from config, saving, daily firing through Tick, and reporting when the shutdown command fails.
 * The tests replace the command in config.ini with a touch of a trace file, so a due shutdown
 * leaves a file behind instead of powering off. Ticks receive explicit times built by At, so no
 * test depends on the real clock. The command runs asynchronously, so tests either wait a fixed
 * time before checking that the trace is absent, or poll with QTRY until it appears. A failure is
 * reported through requestFailed and one message box.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/shell/HostIds.h"

#include "core/common/IniFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/ShutdownSchedule.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QDateTime At(const QString& text)
{
    // Parses "yyyy-MM-dd HH:mm:ss"; any other format gives an invalid QDateTime.
    return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

// When the daily shutdown is due, what it reads and writes, and its request.
class TestShutdownSchedule : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void due_data();
    void due();
    void missingSectionStartsOff();
    void shippedZeroTimeIsUnset();
    void wokenLateSkipsThatDayOnly();
    void saveArmsAtOnceAndFiresOncePerDay();
    void failingCommandIsReported_data();
    void failingCommandIsReported();

private:
    void WriteCommand(const QString& command);

    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
};

void TestShutdownSchedule::init()
{
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
    Session::Set(Session::WithLanguage(1));
}

void TestShutdownSchedule::cleanup()
{
    delete m_boxes;
    delete m_app;
    Session::Set(Session::WithLanguage(0));
}

void TestShutdownSchedule::WriteCommand(const QString& command)
{
    // Writes the Set/ShutdownCommand key straight into config.ini, bypassing ProgramConfig's
    // setters.
    QVERIFY(IniFile(ProgramConfig(m_app->folder()).path()).WriteString(u"Set", u"ShutdownCommand", command));
}

void TestShutdownSchedule::due_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("now");
    // An empty string here is turned into an invalid QDate, meaning nothing has fired yet.
    QTest::addColumn<QString>("firedOn");   // empty: never
    QTest::addColumn<bool>("due");
    // The set time is 18:30:00.
    QTest::newRow("tick onto the second") << u"2026-03-01 18:29:59"_s << u"2026-03-01 18:30:00"_s << QString() << true;
    QTest::newRow("before") << u"2026-03-01 18:29:58"_s << u"2026-03-01 18:29:59"_s << QString() << false;
    QTest::newRow("just after") << u"2026-03-01 18:30:00"_s << u"2026-03-01 18:30:01"_s << QString() << false;
    QTest::newRow("skipped second") << u"2026-03-01 18:29:59"_s << u"2026-03-01 18:30:01"_s << QString() << true;
    QTest::newRow("busy for a minute") << u"2026-03-01 18:29:10"_s << u"2026-03-01 18:31:10"_s << QString() << true;
    QTest::newRow("woken five minutes late")
        << u"2026-03-01 17:00:00"_s << u"2026-03-01 18:35:00"_s << QString() << true;
    QTest::newRow("woken a second later") << u"2026-03-01 17:00:00"_s << u"2026-03-01 18:35:01"_s << QString() << false;
    QTest::newRow("woken the next morning")
        << u"2026-03-01 17:00:00"_s << u"2026-03-02 09:00:00"_s << QString() << false;
    QTest::newRow("woken three days later")
        << u"2026-03-01 17:00:00"_s << u"2026-03-04 18:45:00"_s << QString() << false;
    QTest::newRow("suspended over the day's time")
        << u"2026-03-01 19:00:00"_s << u"2026-03-02 18:45:00"_s << QString() << false;
    QTest::newRow("woken just after the day's time")
        << u"2026-03-01 19:00:00"_s << u"2026-03-02 18:31:00"_s << QString() << true;
    // Jumping from 12:00 to 20:00 crosses the set time but lands more than five minutes past it,
    // so nothing fires.
    QTest::newRow("clock set forward") << u"2026-03-01 12:00:00"_s << u"2026-03-01 20:00:00"_s << QString() << false;

    QTest::newRow("clock set back") << u"2026-03-01 18:31:00"_s << u"2026-03-01 18:20:00"_s << QString() << false;
    // Midnight starts a new day, but that day's 18:30 has not been reached yet.
    QTest::newRow("day roll-over, not yet") << u"2026-03-01 23:59:59"_s << u"2026-03-02 00:00:00"_s << QString()
                                            << false;
    QTest::newRow("already fired today") << u"2026-03-01 18:29:59"_s << u"2026-03-01 18:30:00"_s << u"2026-03-01"_s
                                         << false;
    // A date from an earlier day does not block today's shutdown.
    QTest::newRow("fired yesterday") << u"2026-03-02 18:29:59"_s << u"2026-03-02 18:30:00"_s << u"2026-03-01"_s
                                     << true;
}

void TestShutdownSchedule::due()
{
    QFETCH(QString, last);
    QFETCH(QString, now);
    QFETCH(QString, firedOn);
    QFETCH(bool, due);
    const QDate fired = firedOn.isEmpty() ? QDate() : QDate::fromString(firedOn, Qt::ISODate);
    QCOMPARE(ShutdownSchedule::IsDue(At(last), At(now), QTime(18, 30, 0), fired), due);
}

void TestShutdownSchedule::missingSectionStartsOff()
{
    // An empty folder has no config.ini at all.
    TempAppDir empty(TempAppDir::Contents::Empty);
    QVERIFY(empty.isValid());
    ShutdownSchedule schedule(empty.folder(), empty.log());
    const QDateTime now = At(u"2026-03-01 10:11:12"_s);
    // With the section missing, Load leaves the schedule off, takes the set time from the time
    // Load is given, and uses the default command.
    schedule.Load(now);
    QVERIFY(!schedule.Enabled());
    QCOMPARE(schedule.SetTime(), QTime(10, 11, 12));
    QCOMPARE(schedule.Command(), u"systemctl poweroff"_s);
}

void TestShutdownSchedule::shippedZeroTimeIsUnset()
{
    // A stored "0" is treated as unset. The set time and the stored time both fall back to the
    // moment passed to Load.
    QVERIFY(IniFile(ProgramConfig(m_app->folder()).path()).WriteString(u"Set", u"SetTime", u"0"_s));
    ShutdownSchedule schedule(m_app->folder(), m_app->log());
    schedule.Load(At(u"2026-03-01 10:11:12"_s));
    QCOMPARE(schedule.SetTime(), QTime(10, 11, 12));
    QCOMPARE(schedule.StoredTime(), At(u"2026-03-01 10:11:12"_s));
}

// A machine asleep at the set time does not power off when it wakes; the
// next day's time still counts.
void TestShutdownSchedule::wokenLateSkipsThatDayOnly()
{
    const QString trace = m_app->filePath(u"shutdown-requested");
    WriteCommand(u"touch \""_s + trace + u'"');
    ShutdownSchedule schedule(m_app->folder(), m_app->log());
    schedule.Load(At(u"2026-03-01 17:00:00"_s));
    // Only the time of day is kept from the saved moment; the 2020 date plays no part in when the
    // shutdown fires.
    schedule.Save(true, At(u"2020-06-15 18:30:00"_s));
    schedule.Tick(At(u"2026-03-02 09:00:00"_s));
    // The machine wakes the next morning, long past the window, so that day's shutdown is skipped.
    schedule.Tick(At(u"2026-03-02 09:00:01"_s));
    // Gives a wrongly started command time to leave its trace before the test checks that the
    // trace is absent.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(trace));
    schedule.Tick(At(u"2026-03-02 18:29:59"_s));
    // The next evening, the tick jumps over 18:30 but stays within five minutes of it, so the
    // shutdown fires.
    schedule.Tick(At(u"2026-03-02 18:31:00"_s));
    QTRY_VERIFY(QFile::exists(trace));
}

void TestShutdownSchedule::saveArmsAtOnceAndFiresOncePerDay()
{
    // A harmless command that leaves a trace: a file in the program folder.
    const QString trace = m_app->filePath(u"shutdown-requested");
    WriteCommand(u"touch \""_s + trace + u'"');
    // config.ini is made owner-read-only before the save. The checks that follow still expect the
    // saved values in the file.
    QFile::setPermissions(ProgramConfig(m_app->folder()).path(), QFile::ReadOwner);

    ShutdownSchedule schedule(m_app->folder(), m_app->log());
    schedule.Load(At(u"2026-03-01 18:00:00"_s));
    QVERIFY(!schedule.Enabled());
    // Save enables the schedule immediately; it takes effect without a new Load.
    schedule.Save(true, At(u"2020-06-15 18:30:00"_s));
    ProgramConfig config(m_app->folder());
    QCOMPARE(config.ShutDown(), 1);
    // The set time is stored as seconds since the epoch, and only its time of day is compared.
    QCOMPARE(QDateTime::fromSecsSinceEpoch(config.ShutDownSetTime()).time(), QTime(18, 30, 0));

    QSignalSpy failed(&schedule, &ShutdownSchedule::requestFailed);
    schedule.Tick(At(u"2026-03-01 18:29:58"_s));
    QTest::qWait(100);
    QVERIFY(!QFile::exists(trace));
    // The previous tick at 18:29:58 and this one at 18:30:01 straddle the set time within the
    // window, so the command runs.
    schedule.Tick(At(u"2026-03-01 18:30:01"_s));
    QTRY_VERIFY(QFile::exists(trace));
    QVERIFY(QFile::remove(trace));
    // Once that day, even when the clock goes back over the time.
    schedule.Tick(At(u"2026-03-01 18:29:00"_s));
    // These ticks would be due by time alone, but the date on which the shutdown last fired blocks
    // a second run the same day.
    schedule.Tick(At(u"2026-03-01 18:30:30"_s));
    QTest::qWait(300);
    QVERIFY(!QFile::exists(trace));
    // And again the next day.
    schedule.Tick(At(u"2026-03-02 18:29:59"_s));
    schedule.Tick(At(u"2026-03-02 18:30:00"_s));
    QTRY_VERIFY(QFile::exists(trace));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(m_boxes->count(), 0);

    // A fresh start reads what was saved.
    ShutdownSchedule again(m_app->folder(), m_app->log());
    // A new instance loaded the next morning finds the schedule still enabled, with the time that
    // was saved.
    again.Load(At(u"2026-03-03 08:00:00"_s));
    QVERIFY(again.Enabled());
    QCOMPARE(again.SetTime(), QTime(18, 30, 0));
}

void TestShutdownSchedule::failingCommandIsReported_data()
{
    QTest::addColumn<QString>("command");
    // Covers both ways the command can fail: it starts but exits with a failure status, or its
    // program cannot be started at all.
    QTest::newRow("exits with failure") << u"false"_s;
    QTest::newRow("cannot start") << u"/nonexistent/corvane-poweroff"_s;
}

void TestShutdownSchedule::failingCommandIsReported()
{
    QFETCH(QString, command);
    WriteCommand(command);
    ShutdownSchedule schedule(m_app->folder(), m_app->log());
    QSignalSpy failed(&schedule, &ShutdownSchedule::requestFailed);
    schedule.RequestShutdown();
    // The failure is reported asynchronously, so the test waits up to five seconds for the signal.
    QVERIFY(failed.wait(5000));
    QCOMPARE(m_boxes->count(), 1);
    // The box shows the resource string for a failed shutdown. The check that follows asserts the
    // text contains a line break.
    QCOMPARE(m_boxes->last().text, LoadResString(HostIds::kStrShutdownFailed));
    QVERIFY(m_boxes->last().text.contains(u'\n'));
}

CORVANE_TEST(TestShutdownSchedule)
#include "tst_shutdownschedule.moc"
