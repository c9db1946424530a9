/*
 * Keeps the daily shutdown schedule from the program's config file and decides, on each clock
 * tick, whether to run the shutdown command. Load or Save set the enabled flag, the stored moment
 * and its time of day. Tick compares each time with the one before through CheckDue and records
 * the date it handled, so that each day fires or is skipped once. The command runs without
 * waiting, in one QProcess at a time; a command that cannot start or ends with a failure emits
 * requestFailed and posts an error box.
 */
#include "core/shell/ShutdownSchedule.h"

#include "core/common/IniFile.h"
#include "core/common/LogFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/HostIds.h"

#include <QProcess>

using namespace Qt::StringLiterals;

ShutdownSchedule::ShutdownSchedule(const ProgramFolder& folder, CLogFile& log, QObject* parent)
    : QObject(parent), m_folder(folder), m_log(log)
{
}

ShutdownSchedule::~ShutdownSchedule()
{
    // A request that still runs goes on by itself; nobody hears of it any more.
    if (m_process) {
        m_process->disconnect(this);
        // Without a parent, the destructor of this object no longer deletes the running process;
        // the finished connection frees it instead.
        m_process->setParent(nullptr);
        connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    }
}

void ShutdownSchedule::Load(const QDateTime& now)
{
    const ProgramConfig config(m_folder);
    m_enabled = config.ShutDown() != 0;
    // The shipped file holds SetTime=0, which nobody chose: the picker then
    // starts at the time of day of now, like a missing key.
    const bool stored = IniFile(config.path()).HasKey(u"Set", u"SetTime") && config.ShutDownSetTime() != 0;
    m_stored = stored ? QDateTime::fromSecsSinceEpoch(config.ShutDownSetTime()) : now;
    // Milliseconds are dropped, so the set time is a whole second.
    m_setTime = QTime(m_stored.time().hour(), m_stored.time().minute(), m_stored.time().second());
    // The tick window starts at load time, so a set time that passed before Load does not fire.
    m_lastTick = now;
}

bool ShutdownSchedule::Save(bool enabled, const QDateTime& setTime, QString* error)
{
    ProgramConfig config(m_folder);
    config.ClearReadOnly();
    if (!config.SetShutDownSchedule(enabled ? 1 : 0, int(setTime.toSecsSinceEpoch()), error))
        return false;
    m_enabled = enabled;
    m_stored = setTime;
    m_setTime = QTime(setTime.time().hour(), setTime.time().minute(), setTime.time().second());
    return true;
}

QString ShutdownSchedule::Command() const
{
    const IniFile ini(m_folder.ConfigIni());
    const QString command = ini.ReadString(u"Set", u"ShutdownCommand").trimmed();
    // A blank or whitespace-only value falls back to the default command.
    return command.isEmpty() ? kDefaultCommand.toString() : command;
}

namespace {

// The latest moment at or before now with the set time of day.
QDateTime LatestSetTime(const QDateTime& now, QTime setTime)
{
    QDateTime latest(now.date(), setTime);
    // Example: with a set time of 22:00, now 08:00 gives 22:00 yesterday and now 23:00 gives 22:00
    // today.
    if (latest > now)
        latest = QDateTime(now.date().addDays(-1), setTime);
    return latest;
}

} // namespace

ShutdownSchedule::Due ShutdownSchedule::CheckDue(const QDateTime& last, const QDateTime& now, QTime setTime,
                                                 const QDate& firedOn)
{
    // A clock that stood still or went back (now <= last) never fires.
    if (!setTime.isValid() || !last.isValid() || !now.isValid() || now <= last)
        return Due::No;
    const QDateTime latest = LatestSetTime(now, setTime);
    // Example: last 21:59:50, now 22:00:02 and set 22:00 give latest 22:00 today, inside (last,
    // now], so Now. A first tick at 22:10 after a sleep since 21:00 gives Missed, because 600 s >
    // 300.
    if (latest <= last || (firedOn.isValid() && firedOn >= latest.date()))
        return Due::No;
    return latest.secsTo(now) <= kGraceSeconds ? Due::Now : Due::Missed;
}

void ShutdownSchedule::Tick(const QDateTime& now)
{
    // The tick time is recorded even while disabled, so switching the schedule on later does not
    // catch up on earlier crossings.
    const QDateTime last = m_lastTick;
    m_lastTick = now;
    if (!m_enabled)
        return;
    const Due due = CheckDue(last, now, m_setTime, m_firedOn);
    if (due == Due::No)
        return;
    const QDateTime latest = LatestSetTime(now, m_setTime);
    // Recorded for both Now and Missed, so that day counts as handled either way.
    m_firedOn = latest.date();
    if (due == Due::Missed) {
        m_log.WriteLog(LoadResString(HostIds::kStrShutdownSkipped)
                               .arg(latest.toString(u"yyyy-MM-dd HH:mm:ss"_s), now.toString(u"yyyy-MM-dd HH:mm:ss"_s)));
        return;
    }
    RequestShutdown();
}

void ShutdownSchedule::RequestShutdown()
{
    // splitCommand keeps quoted words together; an empty result counts as a failure.
    QStringList words = QProcess::splitCommand(Command());
    if (words.isEmpty()) {
        ReportFailure();
        return;
    }
    if (m_process)
        return;   // the last request is still on its way
    m_process = new QProcess(this);
    m_process->setProgram(words.takeFirst());
    m_process->setArguments(words);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        // Only FailedToStart ends the request here; other error kinds are left to the finished
        // handler.
        m_process->deleteLater();
        m_process = nullptr;
        ReportFailure();
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // deleteLater rather than delete, because the process is still emitting this signal.
        m_process->deleteLater();
        m_process = nullptr;
        if (status != QProcess::NormalExit || code != 0)
            ReportFailure();
    });
    m_process->start();
}

void ShutdownSchedule::ReportFailure()
{
    emit requestFailed();
    // Posted: the clock of the window goes on while the message is up.
    PostMessageBox(LoadResString(HostIds::kStrShutdownFailed), QString(), MB_ICONERROR);
}
