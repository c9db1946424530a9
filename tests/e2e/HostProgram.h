#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The built program, started on a program folder offscreen, again and again,
// and ended by a signal as an operator or a crash would end it.
class HostProgram
{
public:
    // The longest the program's event loop, which polls every station, may be held up.
    static constexpr qint64 kMaxStallMs = 1000;

    // `home` is the program folder as the program sees it; `scratch` takes its
    // runtime and settings folders and the standard error of each run;
    // `wrapper` (program and arguments) starts it, e.g. in another namespace.
    HostProgram(const QString& home, const QString& scratch, const QStringList& wrapper = {});
    ~HostProgram();

    static QString Program();
    // Runs it on that X display, not offscreen: its windows can be used there.
    void SetDisplay(const QString& display) { m_display = display; }
    bool Start();
    // The process of the run under way, 0 when none runs.
    qint64 Pid() const { return m_process.processId(); }
    // SIGTERM, then waits; true when the program ended by itself with code 0.
    bool Terminate(int waitMs);
    // How long the last Terminate waited for the end.
    qint64 LastEndMs() const { return m_lastEndMs; }
    // SIGKILL, and waits until it is gone.
    void Kill();
    // The standard error of the last run, its last lines, or all of it.
    QString ErrorTail() const;
    QString ErrorText() const;
    // The longest stall of the program's event loop over every run so far, in
    // ms, as the program noted it; -1 when a run noted none.
    qint64 LongestStallMs() const;

private:
    QString StallFile(int run) const;

    QString m_home;
    QString m_scratch;
    QStringList m_wrapper;
    QString m_display;
    QProcess m_process;
    int m_runs = 0;
    qint64 m_lastEndMs = -1;
};
