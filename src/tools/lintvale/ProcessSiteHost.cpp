/*
 * Runs the site server as a detached process and tracks it in one pid file per site name. The file
 * holds the marker line, the process number and the program's canonical path. Removal and
 * RunningPid act only on a live process whose executable matches that path. Create starts the
 * process, writes the file, then asks the probe, and undoes everything through Remove if the probe
 * fails.
 */
#include "tools/lintvale/ProcessSiteHost.h"

#include "core/common/AtomicFile.h"
#include "core/common/ResStrings.h"
#include "tools/lintvale/LintvaleIds.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kMarker = "corvane-site ";

struct PidFile {
    bool ours = false;
    qint64 pid = 0;
    QString program;
};

PidFile ReadPidFile(const QString& path)
{
    PidFile f;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return f;
    // Reads at most 8192 bytes. Fewer than three lines, or no marker at the start, means the file
    // is not ours. An unreadable number parses as 0, which Alive rejects.
    const QList<QByteArray> lines = file.read(8192).split('\n');
    if (lines.size() < 3 || !lines[0].startsWith(kMarker))
        return f;
    f.ours = true;
    f.pid = lines[1].trimmed().toLongLong();
    f.program = QString::fromUtf8(lines[2].trimmed());
    return f;
}

QString Executable(qint64 pid)
{
    // Empty when the link cannot be read, for example for another user's process.
    return QFileInfo(u"/proc/"_s + QString::number(pid) + u"/exe"_s).symLinkTarget();
}

// A process that has ended but was not reaped yet (a zombie) has no executable.
bool Alive(qint64 pid)
{
    // Signal 0 sends nothing; it only checks that the number exists and may be signalled.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0 && !Executable(pid).isEmpty();
}

// Whether the live process runs that program (its executable, as the kernel sees it).
bool RunsProgram(qint64 pid, const QString& program)
{
    if (!Alive(pid))
        return false;
    QString exe = Executable(pid);
    if (exe.endsWith(u" (deleted)"_s))
        exe.chop(10);   // rebuilt since it started: still the same program path
    // The recorded path is canonical, so both sides are compared as resolved paths. If the program
    // file is gone, its canonical path is empty and nothing matches.
    return !exe.isEmpty() && exe == QFileInfo(program).canonicalFilePath();
}

bool WaitGone(qint64 pid, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (Alive(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

ProcessSiteHost::ProcessSiteHost(QString pidFolder, Probe probe)
    : m_pidFolder(std::move(pidFolder))
    , m_probe(std::move(probe))
{
}

QString ProcessSiteHost::PidPath(const QString& name) const
{
    return m_pidFolder + u'/' + name + u".pid"_s;
}

QString ProcessSiteHost::Describe(const QString& name) const
{
    return LoadResString(LintvaleIds::kStrBackgroundProcess).arg(PidPath(name));
}

bool ProcessSiteHost::Reachable(QString&)
{
    return true;
}

qint64 ProcessSiteHost::RunningPid(const QString& name) const
{
    const PidFile f = ReadPidFile(PidPath(name));
    return f.ours && RunsProgram(f.pid, f.program) ? f.pid : 0;
}

SiteHost::Removal ProcessSiteHost::Remove(const QString& name, QString& error)
{
    const QString path = PidPath(name);
    if (!QFileInfo::exists(path))
        return Removal::NotFound;
    const PidFile f = ReadPidFile(path);
    if (!f.ours) {
        error = LoadResString(LintvaleIds::kStrForeignUnit).arg(path);
        return Removal::NotOurs;
    }
    // A pid file whose process has ended or runs another program is simply deleted. A live one
    // gets SIGTERM and 3 s, then SIGKILL and 2 s more.
    if (RunsProgram(f.pid, f.program)) {
        ::kill(pid_t(f.pid), SIGTERM);
        if (!WaitGone(f.pid, 3000)) {
            ::kill(pid_t(f.pid), SIGKILL);
            if (!WaitGone(f.pid, 2000)) {
                error = LoadResString(LintvaleIds::kStrProcessNotEnded).arg(f.pid);
                return Removal::Failed;
            }
        }
    }
    if (!QFile::remove(path)) {
        error = LoadResString(LintvaleIds::kStrCannotWrite).arg(path, QString());
        return Removal::Failed;
    }
    return Removal::Removed;
}

bool ProcessSiteHost::Create(const SiteSetup& setup, QString& error)
{
    const QString path = PidPath(setup.name);
    // A pid file of ours may be overwritten; Start removes the old site before creating a new one.
    if (QFileInfo::exists(path) && !ReadPidFile(path).ours) {
        error = LoadResString(LintvaleIds::kStrForeignUnit).arg(path);
        return false;
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(setup.program, setup.Arguments(), setup.home, &pid) || pid <= 0) {
        error = LoadResString(LintvaleIds::kStrCannotStart).arg(setup.program);
        return false;
    }
    QDir().mkpath(m_pidFolder);
    const QByteArray text = kMarker + setup.name.toUtf8() + '\n' + QByteArray::number(pid) + '\n'
        + QFileInfo(setup.program).canonicalFilePath().toUtf8() + '\n';
    QString why;
    if (!AtomicFile::Replace(path, text, &why, AtomicFile::NewFile::Shared)) {
        error = LoadResString(LintvaleIds::kStrCannotWrite).arg(path, why);
        ::kill(pid_t(pid), SIGTERM);
        return false;
    }
    if (m_probe(setup, error))
        return true;
    // The ended-at-start note is added when the process died during the probe.
    if (!Alive(pid))
        error = LoadResString(LintvaleIds::kStrEndedAtStart) + u' ' + error;
    QString ignored;
    // Ends the process if it still runs and deletes its pid file.
    Remove(setup.name, ignored);
    return false;
}
