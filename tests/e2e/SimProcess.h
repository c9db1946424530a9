#pragma once

#include "SimReport.h"

#include <QList>
#include <QProcess>
#include <QString>

// The station simulator as a process of its own (corvane_stationsim): 16-channel
// stations on loopback ports, each logger holding `batches` full history
// batches, real-time replies numbered in their first word, everything handed
// out written to a report file. It outlives the program's runs, as stations
// outlive a host's restart.
class SimProcess
{
public:
    ~SimProcess();

    bool Start(int stations, int batches, const QString& reportPath);
    QList<quint16> Ports() const { return m_ports; }
    // Every station silent, its logger kept where it stands (or speaking again);
    // returns once the simulator acknowledged it.
    bool Hold(bool hold);
    SimReport Report() const { return SimReport::Read(m_reportPath, static_cast<int>(m_ports.size())); }
    QString Error() const { return m_error; }

private:
    QProcess m_process;
    QList<quint16> m_ports;
    QString m_reportPath;
    QString m_error;
};
