#pragma once

#include "core/common/ProgramFolder.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>

class CLogFile;
class QProcess;

// The daily shutdown without the window: config.ini [Set] ShutDown, SetTime
// (seconds since 1970-01-01 UTC, of which only the local time of day counts)
// and ShutdownCommand (the command that asks the system to shut down), the
// rule that says when the shutdown is due, and the request itself.
class ShutdownSchedule : public QObject
{
    Q_OBJECT

public:
    static constexpr QStringView kDefaultCommand = u"systemctl poweroff";

    // The settings are those of the folder's config.ini; a skipped shutdown is
    // written to `log`.
    ShutdownSchedule(const ProgramFolder& folder, CLogFile& log, QObject* parent = nullptr);
    ~ShutdownSchedule() override;

    // Reads ShutDown and SetTime (missing or 0, as shipped: off, the time of day of now).
    void Load(const QDateTime& now);
    // Writes both keys (clearing a read-only file first) and arms what was
    // saved; false, with the reason, when the file could not be written, and
    // the schedule stays as it was.
    bool Save(bool enabled, const QDateTime& setTime, QString* error = nullptr);

    bool Enabled() const { return m_enabled; }
    QTime SetTime() const { return m_setTime; }
    // The time stored, as the picker shows it.
    QDateTime StoredTime() const { return m_stored; }
    // The command of config.ini [Set] ShutdownCommand, or the default.
    QString Command() const;
    // The file the schedule is kept in.
    QString ConfigPath() const { return m_folder.ConfigIni(); }

    // How late a crossed set time may still shut the machine down.
    static constexpr int kGraceSeconds = 5 * 60;
    enum class Due {
        No,       // the set time did not pass since the last tick (or that day was handled)
        Now,      // it passed at most kGraceSeconds ago
        Missed    // it passed longer ago (a machine woken from sleep, a clock set forward): that day is skipped
    };
    // Whether the set time of day lies in (last, now]: a tick that skipped the
    // second still sees it cross, but a machine that was asleep at the time must
    // not power off the moment it wakes. Once a day: a day fired or skipped is
    // done (firedOn is the date of the set time handled last).
    static Due CheckDue(const QDateTime& last, const QDateTime& now, QTime setTime, const QDate& firedOn);
    static bool IsDue(const QDateTime& last, const QDateTime& now, QTime setTime, const QDate& firedOn)
    {
        return CheckDue(last, now, setTime, firedOn) == Due::Now;
    }

    // One tick of the clock: requests the shutdown when it is due.
    void Tick(const QDateTime& now);
    // Runs the command without waiting; a command that cannot start or ends
    // with a failure shows message 166.
    void RequestShutdown();

signals:
    // After a request whose command failed.
    void requestFailed();

private:
    void ReportFailure();

    const ProgramFolder m_folder;
    CLogFile& m_log;
    bool m_enabled = false;
    QTime m_setTime;
    QDateTime m_stored;
    QDateTime m_lastTick;
    QDate m_firedOn;
    QProcess* m_process = nullptr;
};
