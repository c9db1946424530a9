/*
 * Carries one outage test step by step against the simulator process and one program folder. The
 * steps depend on order. StartStations must come first, because UseHost sets the folder up with
 * the simulator's ports, and StartHost needs the HostProgram that UseHost creates. After that come
 * the waits, an end by SIGTERM or by a kill, the restart and drain, and finally Count or
 * StoredOnce. Each step reports failure through Fail, which keeps the reason for Error(). Whether
 * a kill happened, together with the restart moment, decides which readings Count excuses as lost
 * in flight.
 */
#include "OutageScenario.h"

#include "HostFolder.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStartMs = 60000;    // the first batches, after the start and the first tick
constexpr int kEndMs = 60000;      // an orderly end
constexpr int kDrainMs = 150000;   // the rest of the download and what waited
constexpr int kPollMs = 500;
// The drain loop stops once the summed stored history has kept the same count for this long.
constexpr int kStableMs = 4000;    // the stored history unchanged this long: nothing more waits

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

OutageScenario::OutageScenario(const QString& scratch, int batches) : m_scratch(scratch), m_batches(batches) {}

bool OutageScenario::Fail(const QString& why)
{
    m_error = why;
    return false;
}

bool OutageScenario::StartStations()
{
    // On success the || short-circuits; on failure Fail stores the simulator's reason and yields
    // false.
    return m_sim.Start(kStations, m_batches, m_scratch + u"/stations.txt"_s) || Fail(m_sim.Error());
}

bool OutageScenario::UseHost(const QString& home, const std::optional<DbConnectionSettings>& server)
{
    QString error;
    if (!SetUpHostFolder(home, Ports(), server, &error))
        return Fail(error);
    m_home = home;
    // Rows are later read from the server database when one is given, else from the folder's
    // SQLite file; the web copy is always looked up in the folder.
    m_data = server ? *server : LocalDataDb(home);
    m_host = std::make_unique<HostProgram>(home, m_scratch);
    return true;
}

bool OutageScenario::StartHost()
{
    return m_host->Start() || Fail(u"the program did not start"_s);
}

bool OutageScenario::AwaitDownload(int batches)
{
    // The report file is read again on each check; FewestBatchesAfter(0) counts every batch, so
    // the slowest station must reach `batches`.
    if (QTest::qWaitFor([&] { return m_sim.Report().FewestBatchesAfter(0) >= batches; }, kStartMs))
        return true;
    return Fail(u"the download did not get under way: "_s + m_sim.Report().Summary() + u'\n' + m_host->ErrorTail());
}

bool OutageScenario::StartDownload(const QString& home, const std::optional<DbConnectionSettings>& server)
{
    return StartStations() && UseHost(home, server) && StartHost() && AwaitDownload(3);
}

bool OutageScenario::EndQuietly(qint64* endMs)
{
    if (!m_sim.Hold(true))
        return Fail(m_sim.Error());
    QTest::qWait(kQuietMs);
    const bool ended = m_host->Terminate(kEndMs);
    if (endMs)
        *endMs = m_host->LastEndMs();
    if (!ended)
        return Fail(u"the program did not end by itself on SIGTERM\n"_s + m_host->ErrorTail());
    // The stations are released only after a successful end; when the end fails, they stay held.
    return m_sim.Hold(false) || Fail(m_sim.Error());
}

void OutageScenario::Kill()
{
    m_host->Kill();
    // With this set, Count treats each station's last batch and last reply before the restart as
    // in flight.
    m_killed = true;
}

qint64 OutageScenario::StoredHistory() const
{
    QString error;
    // The two tables' counts are summed and read errors are dropped, so an unreadable table counts
    // 0; the drain only needs a figure that changes while rows arrive.
    return HistoryKeys(m_data, &error).size() + HistoryKeys(WebCopyDb(m_home), &error).size();
}

bool OutageScenario::RestartAndDrain()
{
    // Nothing was asked of the stations since the end: what a kill left in
    // flight was handed out before this moment.
    m_restartMs = Now();
    return StartHost() && DrainAndEnd(m_restartMs);
}

bool OutageScenario::DrainAndEnd(qint64 sinceMs)
{
    // First waits, up to kDrainMs, until every station's logger has reported itself empty after
    // sinceMs.
    if (!QTest::qWaitFor([&] { return m_sim.Report().AllEndedAfter(sinceMs); }, kDrainMs))
        return Fail(u"the download did not come to its end\n"_s + m_host->ErrorTail());
    qint64 last = -1;
    qint64 since = Now();
    // The loop exits once the count has stood still for kStableMs, or once kDrainMs has passed in
    // all, without failing either way. Because last starts at -1, the first poll always counts as
    // a change. E.g. with changes seen at 2 s and 5 s, the loop leaves at about 9 s.
    for (const qint64 until = Now() + kDrainMs; Now() - since < kStableMs && Now() < until;) {
        QTest::qWait(kPollMs);
        if (const qint64 stored = StoredHistory(); stored != last) {
            last = stored;
            since = Now();
        }
    }
    return EndQuietly();
}

bool OutageScenario::StallsWithinBound()
{
    const qint64 stall = m_host->LongestStallMs();
    qInfo() << "longest stall of the program's event loop:" << stall << "ms";
    // A negative figure comes from LongestStallMs when some run wrote no stall figure.
    if (stall < 0)
        return Fail(u"the program noted no stall figure"_s);
    if (stall > HostProgram::kMaxStallMs)
        return Fail(u"the program's event loop stalled for %1 ms"_s.arg(stall));
    return true;
}

Tally OutageScenario::CountTable(const QString& name, const QHash<QString, bool>& handedOut, const QStringList& rows,
                                 const QString& error) const
{
    Tally t = Tally::Count(name, handedOut, rows);
    // An unreadable table yields no rows, so every reading shows as lost; the read error is put
    // first among the examples to explain why.
    if (!error.isEmpty())
        t.examples.prepend(u"not readable: "_s + error);
    qInfo().noquote() << t.Text();
    return t;
}

OutageScenario::Figures OutageScenario::Count() const
{
    const SimReport report = m_sim.Report();
    // Without a kill, the moment is 0, and LastBefore then marks nothing, so no loss is excused.
    const qint64 inFlightBefore = m_killed ? m_restartMs : 0;
    const QHash<QString, bool> history = HistoryReadings(report, inFlightBefore);
    const QHash<QString, bool> realtime = RealtimeReadings(report, inFlightBefore);
    Figures f;
    QString e[4];
    const DbConnectionSettings web = WebCopyDb(m_home);
    // Each table's read error goes to its own slot, so one table's error never appears against
    // another.
    f.history = CountTable(u"data dHistory"_s, history, HistoryKeys(m_data, &e[0]), e[0]);
    f.realtime = CountTable(u"data dCurrent"_s, realtime, RealtimeKeys(m_data, &e[1]), e[1]);
    f.webHistory = CountTable(u"web copy dHistory"_s, history, HistoryKeys(web, &e[2]), e[2]);
    f.webRealtime = CountTable(u"web copy dCurrent"_s, realtime, RealtimeKeys(web, &e[3]), e[3]);
    return f;
}

bool OutageScenario::StoredOnce()
{
    const Figures f = Count();
    // With nothing handed out, every tally would be trivially clean, so an empty report is a
    // failure in itself.
    if (f.history.handedOut == 0 || f.realtime.handedOut == 0)
        return Fail(u"the stations handed nothing out: "_s + m_sim.Report().Summary());
    for (const Tally& t : {f.history, f.realtime, f.webHistory, f.webRealtime}) {
        if (!t.Clean())
            return Fail(t.Text());
    }
    return true;
}
