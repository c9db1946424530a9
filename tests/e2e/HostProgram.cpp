/*
 * Drives the built program as a child process, run after run, on the same program folder. Start
 * raises the run counter and gives each run a fresh environment under the scratch folder, so every
 * run gets its own standard error file and stall file, told apart by run number. Terminate and
 * Kill end the run under way. The readers look back over those per-run files afterwards: ErrorText
 * and ErrorTail read only the latest run, while LongestStallMs walks every run from 1 up to the
 * counter.
 */
#include "HostProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>

using namespace Qt::StringLiterals;

HostProgram::HostProgram(const QString& home, const QString& scratch, const QStringList& wrapper)
    : m_home(home)
    , m_scratch(scratch)
    , m_wrapper(wrapper)
{
}

HostProgram::~HostProgram()
{
    // A run still under way is killed here, so no program process outlives the object that started
    // it.
    if (m_process.state() != QProcess::NotRunning)
        Kill();
}

QString HostProgram::Program()
{
    return QCoreApplication::applicationDirPath() + u"/corvane"_s;
}

bool HostProgram::Start()
{
    // Runs are numbered from 1, and this number names the run's stall and error files, so it must
    // rise before those names are built.
    ++m_runs;
    const QString runtime = m_scratch + u"/runtime"_s;
    const QString config = m_scratch + u"/config"_s;
    QDir().mkpath(runtime);
    QDir().mkpath(config);
    // The XDG base directory rules expect the runtime folder to be accessible to its owner only,
    // hence owner read, write and execute and nothing else.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"CORVANE_HOME"_s, m_home);
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    env.insert(u"XDG_CONFIG_HOME"_s, config);
    // With no display set, the program runs on Qt's offscreen platform; with one, it runs on xcb
    // and gets DISPLAY as well.
    env.insert(u"QT_QPA_PLATFORM"_s, m_display.isEmpty() ? u"offscreen"_s : u"xcb"_s);
    if (!m_display.isEmpty())
        env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"CORVANE_STALL_FILE"_s, StallFile(m_runs));
    m_process.setProcessEnvironment(env);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(m_scratch + u"/corvane-run%1.err"_s.arg(m_runs));
    if (m_wrapper.isEmpty()) {
        m_process.start(Program(), {});
    } else {
        // The wrapper's first item is the executable, and the program path goes after the
        // wrapper's other arguments; e.g. {"W", "a"} starts W with the arguments a and the program
        // path.
        m_process.start(m_wrapper.first(), m_wrapper.mid(1) + QStringList{Program()});
    }
    return m_process.waitForStarted();
}

bool HostProgram::Terminate(int waitMs)
{
    QElapsedTimer end;
    end.start();
    m_process.terminate();
    const bool ended = m_process.waitForFinished(waitMs);
    // The timing is taken even when the wait times out, so after a forced kill LastEndMs is about
    // waitMs.
    m_lastEndMs = end.elapsed();
    if (!ended) {
        Kill();
        return false;
    }
    // A process that ended by a crash, or with a non-zero code, counts as a failure even though it
    // is gone.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void HostProgram::Kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

QString HostProgram::StallFile(int run) const
{
    return m_scratch + u"/corvane-run%1.stall"_s.arg(run);
}

qint64 HostProgram::LongestStallMs() const
{
    qint64 longest = -1;
    for (int run = 1; run <= m_runs; ++run) {
        QFile file(StallFile(run));
        bool ok = false;
        // When the file cannot be opened, or its content is not a number, ok stays false; one run
        // without a figure makes the whole result -1 rather than a partial maximum.
        const qint64 ms = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong(&ok) : 0;
        if (!ok)
            return -1;
        longest = std::max(longest, ms);
    }
    return longest;
}

QString HostProgram::ErrorTail() const
{
    const QStringList lines = ErrorText().split(u'\n', Qt::SkipEmptyParts);
    // Keeps at most the last 15 non-empty lines; with 15 or fewer, all of them are returned.
    return lines.mid(std::max<qsizetype>(0, lines.size() - 15)).join(u'\n');
}

QString HostProgram::ErrorText() const
{
    QFile file(m_scratch + u"/corvane-run%1.err"_s.arg(m_runs));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
