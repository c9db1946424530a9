/*
 * Starts the station simulator and talks to it over its standard input and output. Start reads one
 * line per station, takes each port from after the line's last colon, and stops at "ready". Hold
 * writes a command and waits for the same word to be echoed back. The simulator's standard error
 * goes straight to the test's own.
 */
#include "SimProcess.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// Each wait for output may last this long, so a silent simulator makes a step fail after 15 s.
constexpr int kWaitMs = 15000;

} // namespace

SimProcess::~SimProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
}

bool SimProcess::Start(int stations, int batches, const QString& reportPath)
{
    m_reportPath = reportPath;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The ports are not chosen here; they are read back from the lines the simulator prints.
    m_process.start(QCoreApplication::applicationDirPath() + u"/corvane_stationsim"_s,
                    {u"--tcp-server"_s, u"0"_s, u"--type"_s, u"2"_s, u"--count"_s, QString::number(stations),
                     u"--address"_s, u"1"_s, u"--address-step"_s, u"1"_s, u"--batches"_s, QString::number(batches),
                     u"--report"_s, reportPath, u"--count-realtime"_s, u"--control"_s});
    // "station I type T address A tcp-server HOST:PORT" per station, then "ready".
    while (m_process.waitForReadyRead(kWaitMs) || m_process.canReadLine()) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            // A "ready" that comes after more or fewer port lines than stations counts as a failed
            // start.
            if (line == "ready")
                return m_ports.size() == stations;
            m_ports.append(static_cast<quint16>(line.mid(line.lastIndexOf(':') + 1).toUInt()));
        }
    }
    m_error = u"the simulator did not start: "_s + m_process.errorString();
    return false;
}

bool SimProcess::Hold(bool hold)
{
    const QByteArray command = hold ? "hold" : "go";
    m_process.write(command + '\n');
    // canReadLine keeps draining lines already buffered after a wait times out or the process has
    // ended.
    while (m_process.waitForReadyRead(kWaitMs) || m_process.canReadLine()) {
        while (m_process.canReadLine()) {
            if (m_process.readLine().trimmed() == command)
                return true;
        }
    }
    m_error = u"the simulator did not acknowledge "_s + QString::fromLatin1(command);
    return false;
}
