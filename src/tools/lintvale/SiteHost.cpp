/*
 * Builds the site server's command line and a local probe address from a SiteSetup, runs external
 * programs to their end for the hosts, and judges with one HEAD request whether a listener is the
 * site server. WaitUntilServing repeats that request over fresh connections until a reply matches
 * or the deadline passes. SiteProbe uses the same request and reply test without blocking.
 */
#include "tools/lintvale/SiteHost.h"

#include "core/common/ResStrings.h"
#include "tools/lintvale/LintvaleIds.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

using namespace Qt::StringLiterals;

QStringList SiteSetup::Arguments() const
{
    // The port goes out as decimal text, so the default gives "--port 8080".
    return {u"--home"_s, home, u"--bind"_s, bind, u"--port"_s, QString::number(port)};
}

QString SiteSetup::ProbeAddress() const
{
    // A host name gives a null QHostAddress, which matches no wildcard, so the bind text is
    // returned as it is.
    const QHostAddress address(bind);
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::Any)
        return u"127.0.0.1"_s;
    if (address == QHostAddress::AnyIPv6)
        return u"::1"_s;
    return bind;
}

CommandRunner::Result ProcessRunner::Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merged channels put standard error into the same output text that callers show when a
    // command fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Result r;
    // If the program cannot start within 5 seconds, started stays false and exitCode stays -1.
    if (!process.waitForStarted(5000)) {
        r.output = process.errorString();
        return r;
    }
    r.started = true;
    // After 30 seconds the process is killed. Its exit status is then not NormalExit, so exitCode
    // becomes -1.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return r;
}

QByteArray SiteProbeRequest()
{
    return "HEAD /weather/info.asp HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

bool IsSiteReply(const QByteArray& head)
{
    // The Server line must follow a CRLF, so it is matched as a whole header line and never as
    // part of the status line. The match is case-sensitive.
    return head.startsWith("HTTP/1.") && head.contains("\r\nServer: corvane-weathersite\r\n");
}

bool WaitUntilServing(const SiteSetup& setup, int timeoutMilliseconds, QString& error)
{
    const QDeadlineTimer deadline(timeoutMilliseconds);
    QString last;
    // The loop is a do-while, so one attempt is made even with a timeout of 0. The last attempt
    // can run past the deadline by its connect and read waits.
    do {
        QTcpSocket socket;
        socket.connectToHost(setup.ProbeAddress(), setup.port);
        if (socket.waitForConnected(500)) {
            socket.write(SiteProbeRequest());
            QByteArray reply;
            // Reading stops at the blank line that ends the head, or after a second with no data.
            while (!reply.contains("\r\n\r\n") && socket.waitForReadyRead(1000))
                reply += socket.readAll();
            if (IsSiteReply(reply))
                return true;
            last = LoadResString(LintvaleIds::kStrOtherAnswers).arg(setup.ProbeAddress()).arg(setup.port);
        } else {
            last = socket.errorString();
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    // Whole seconds only: 5000 ms reads as 5. The reason from the last attempt is appended.
    error = LoadResString(LintvaleIds::kStrNoAnswer).arg(timeoutMilliseconds / 1000) + u' ' + last;
    return false;
}
