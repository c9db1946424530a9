/*
 * Runs a test function on a virtual X desktop of its own when the current process is not already
 * on one. VirtualDesktop::Start launches Xvfb, reads the display number it prints, then starts
 * openbox with that display and waits for the file its startup command touches. HereOrRunAgain
 * checks the mark variable and the xcb platform first. Otherwise it starts a desktop and runs this
 * test binary again for the one class and data row, with the mark and display set, then turns the
 * result into a Desktop value.
 */
#include "OnDesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace OnDesktop {

namespace {

// Set only in the environment of the repeated run; together with the xcb platform, it tells that
// run that it already sits on the desktop.
constexpr char kMark[] = "CORVANE_TEST_DESKTOP";

// Asks first, then forces: terminate, up to 5 s for the process to end, then kill and another 5 s;
// a process that never started is left alone.
void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

} // namespace OnDesktop

VirtualDesktop::~VirtualDesktop()
{
    // The window manager goes before the X server it is connected to.
    OnDesktop::Stop(m_manager);
    OnDesktop::Stop(m_server);
}

bool VirtualDesktop::Start(QSize screen, const QDeadlineTimer& deadline, QString* error, bool* missing)
{
    // All three must be found on PATH before anything starts; xdotool is needed only by ClickAt,
    // but a missing one is reported here, as a skip, rather than at the click.
    for (const QString& program : {u"Xvfb"_s, u"openbox"_s, u"xdotool"_s}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            *error = program + u" is not installed (scripts/setup.sh installs it): no desktop to run on"_s;
            if (missing)
                *missing = true;
            return false;
        }
    }
    // The number the server chose comes on its standard output.
    m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s,
                               u"%1x%2x24"_s.arg(screen.width()).arg(screen.height()), u"-nolisten"_s, u"tcp"_s});
    // With -displayfd 1, Xvfb writes its display number as one line on its standard output once it
    // listens; each wait is capped at 10 s and at the time left, e.g. 25 s left waits 10 s, 3 s
    // left waits 3 s.
    bool ready = m_server.waitForStarted();
    while (ready && !m_server.canReadLine())
        ready = !deadline.hasExpired() && m_server.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 10000)));
    if (!ready) {
        *error = u"Xvfb did not start"_s;
        return false;
    }
    // A line "99\n" gives the display ":99".
    m_display = u':' + QString::fromLatin1(m_server.readLine().trimmed());

    // The window manager runs its start command once it manages the screen.
    QTemporaryDir marks;
    // The folder, and the mark in it, are removed when Start returns, after the mark was seen.
    const QString started = marks.filePath(u"wm-started"_s);
    m_manager.setProcessEnvironment(Environment());
    // openbox gets DISPLAY through Environment(), so it manages this server; --startup runs touch
    // on the mark path once it has taken the screen.
    m_manager.start(u"openbox"_s, {u"--sm-disable"_s, u"--startup"_s, u"touch "_s + started});
    // Polls every 20 ms and gives up early if openbox exits.
    while (!QFile::exists(started) && !deadline.hasExpired() && m_manager.state() != QProcess::NotRunning)
        QThread::msleep(20);
    // Tests the file again rather than why the loop ended, so a mark made at the last poll still
    // counts.
    if (!QFile::exists(started)) {
        *error = u"the window manager did not start"_s;
        return false;
    }
    return true;
}

QProcessEnvironment VirtualDesktop::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    // With WAYLAND_DISPLAY gone, a program started with this environment sees only the X display.
    env.remove(u"WAYLAND_DISPLAY"_s);
    return env;
}

namespace OnDesktop {

Desktop HereOrRunAgain(const QString& testClass, const QString& function, QSize screen, int wholeMs,
                       QString* error)
{
    // Both must hold: the mark with another platform falls through and starts a desktop of its
    // own.
    if (qEnvironmentVariableIsSet(kMark) && QGuiApplication::platformName() == u"xcb"_s)
        return Desktop::Here;
    const QDeadlineTimer deadline(wholeMs);
    VirtualDesktop desktop;
    bool missing = false;
    // A missing program gives Cannot, so the caller skips; any other start failure gives RanAgain
    // with `error` set, so the macro fails the test.
    if (!desktop.Start(screen, deadline, error, &missing))
        return missing ? Desktop::Cannot : Desktop::RanAgain;
    QProcessEnvironment env = desktop.Environment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(QString::fromLatin1(kMark), u"1"_s);
    QProcess self;
    self.setProcessEnvironment(env);
    self.setProcessChannelMode(QProcess::ForwardedChannels);
    // A function "clickHits" with data tag "top" gives "clickHits:top", so QTest runs that row
    // only.
    QString row = function;
    if (const char* tag = QTest::currentDataTag())
        row += u':' + QString::fromUtf8(tag);
    // -class is taken by RunRegisteredTests, which then runs this class only.
    self.start(QCoreApplication::applicationFilePath(), {u"-class"_s, testClass, row});
    // Waits for whatever the deadline has left, but at least 1 s even when starting used it all.
    if (!self.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1000)))) {
        *error = u"the run on the desktop did not end in time"_s;
        Stop(self);
    } else if (self.exitStatus() != QProcess::NormalExit || self.exitCode() != 0) {
        *error = u"the run on the desktop failed"_s;
    }
    // Also on success, with `error` empty: the macro then returns without running the body here.
    return Desktop::RanAgain;
}

bool ClickAt(QPoint global)
{
    QProcess click;
    // xdotool inherits this process's environment, so DISPLAY must already name the desktop, as it
    // does in the repeated run; --sync waits until the pointer has moved before clicking.
    click.start(u"xdotool"_s, {u"mousemove"_s, u"--sync"_s, QString::number(global.x()), QString::number(global.y()),
                               u"click"_s, u"1"_s});
    return click.waitForFinished(5000) && click.exitStatus() == QProcess::NormalExit && click.exitCode() == 0;
}

} // namespace OnDesktop
