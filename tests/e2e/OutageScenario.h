#pragma once

#include "HostProgram.h"
#include "SimProcess.h"
#include "Tally.h"

#include "core/storage/DbConnectionSettings.h"

#include <QString>

#include <memory>
#include <optional>

// The steps every outage test takes with the real program and the simulated
// stations: start, wait for the history download to be under way, end the
// program (quietly or by a kill), start it again and let it finish the
// download, then hold the stored rows against what the stations handed out.
// Each step returns false with Error() saying why.
class OutageScenario
{
public:
    static constexpr int kStations = 3;
    static constexpr int kBatches = 60;
    // Silence before a SIGTERM: any reply on the wire has arrived.
    static constexpr int kQuietMs = 1500;

    // What the data database and its web copy hold, against what was handed out.
    struct Figures
    {
        Tally history, realtime, webHistory, webRealtime;
    };

    // `batches`: what each station's logger holds at the start.
    explicit OutageScenario(const QString& scratch, int batches = kBatches);

    bool StartStations();
    QList<quint16> Ports() const { return m_sim.Ports(); }
    // Sets the folder up for the stations (SetUpHostFolder) and takes it as
    // the program's, its data database on the server when one is given, else
    // the folder's SQLite file.
    bool UseHost(const QString& home, const std::optional<DbConnectionSettings>& server);
    bool StartHost();
    // The program of UseHost, before StartHost.
    HostProgram* Host() { return m_host.get(); }

    // Until every station has handed out this many batches.
    bool AwaitDownload(int batches);
    // The stations, the program on `home` (UseHost) and the download under
    // way: three batches from every station.
    bool StartDownload(const QString& home, const std::optional<DbConnectionSettings>& server);
    // The stations fall silent, keeping their loggers, so that nothing is on
    // the wire; then SIGTERM, and the program must end by itself. `endMs`
    // (when given) receives how long the end took from the signal on.
    bool EndQuietly(qint64* endMs = nullptr);
    // SIGKILL: each station's last batch and last reply are in flight.
    void Kill();
    // Starts the program again and lets it run until every station's logger is
    // empty and the stored history stopped growing, then ends it quietly.
    bool RestartAndDrain();
    // The same for the program that runs: until the loggers are empty (after
    // the moment `sinceMs`, ms since 1970) and the history stored stopped
    // growing, then ends it quietly.
    bool DrainAndEnd(qint64 sinceMs);

    // The longest stall of the program's event loop over its runs so far,
    // logged; false when a run noted none or it exceeds the bound.
    bool StallsWithinBound();

    SimReport Report() const { return m_sim.Report(); }
    // What the program's last run wrote to standard error.
    QString HostErrors() const { return m_host->ErrorText(); }
    // The figures, each also logged.
    Figures Count() const;
    // Whether the stations handed out history and real-time readings, and
    // every table holds them clean (Tally::Clean); else false with Error().
    bool StoredOnce();
    QString Error() const { return m_error; }

private:
    bool Fail(const QString& why);
    qint64 StoredHistory() const;
    Tally CountTable(const QString& name, const QHash<QString, bool>& handedOut, const QStringList& rows,
                     const QString& error) const;

    QString m_scratch;
    int m_batches;
    SimProcess m_sim;
    QString m_home;
    DbConnectionSettings m_data;
    std::unique_ptr<HostProgram> m_host;
    bool m_killed = false;
    qint64 m_restartMs = 0;
    QString m_error;
};
