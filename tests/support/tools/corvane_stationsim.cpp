// Plays one or more weather stations over TCP or a pseudo-terminal until it
// is stopped. See --help.

#include "sim/SimPtyLink.h"
#include "sim/SimSocketLink.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Prints the message after the tool's name on standard error and ends the process with status 2,
// so no caller ever continues past a rejected option.
void Fail(const QString& message)
{
    std::fprintf(stderr, "corvane_stationsim: %s\n", message.toLocal8Bit().constData());
    std::exit(2);
}

// Reads the option in base 0, so 16 and 0x10 both give 16 and a leading 0 means octal; a value
// that does not parse or lies outside low to high ends the process through Fail.
int IntOption(const QCommandLineParser& parser, const QString& name, int low, int high)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok, 0);
    if (!ok || value < low || value > high)
        Fail(u"--%1 takes a number from %2 to %3"_s.arg(name).arg(low).arg(high));
    return value;
}

// Builds batch number batch of a station's history as records records one minute apart, continuing
// the clock where the earlier batches stopped. Word k of record i is 10*(k+1)+i, so with three
// words record 2 holds 12, 22, 32.
QList<SimRecord> MakeBatch(int batch, int records, int words)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    QList<SimRecord> out;
    for (int i = 0; i < records; ++i) {
        // Minute offset across all batches of this size: with 60 records per batch, batch 2 record
        // 5 is minute 125 after the start.
        const QDateTime t = start.addSecs(60LL * (batch * records + i));
        SimRecord r;
        r.year = t.date().year();
        r.month = t.date().month();
        r.day = t.date().day();
        r.hour = t.time().hour();
        r.minute = t.time().minute();
        for (int k = 0; k < words; ++k)
            r.words.append(static_cast<quint16>(10 * (k + 1) + i));
        out.append(r);
    }
    return out;
}

// main prints one such line per station, index, device type, address and transport, before the
// line "ready".
void Announce(int index, const SimStation* station, const QString& where)
{
    std::printf("station %d type %d address %d %s\n", index, station->Type(), station->Address(),
                where.toLocal8Bit().constData());
}

// Writes what the stations hand out, a line per reply, each written at once,
// so that a test can read it even after the host was killed; numbers the
// real-time replies in their first word when asked to; makes every station
// silent (its logger keeps its place) and lets it speak again. It looks at each
// request before the station answers it: the simulator reports a request,
// then answers it.
class Reporter : public QObject
{
public:
    // Indexes stations by address so a request frame can be tied to its station. With the empty
    // list main passes when no reporting option is given, no address resolves and every request is
    // ignored. Two stations with one address would leave the map pointing at the later one, which
    // is why StartReporting refuses duplicates.
    Reporter(StationSimulator& sim, const QList<SimStation*>& stations, bool countRealtime)
        : m_stations(stations)
        , m_countRealtime(countRealtime)
        , m_replies(stations.size(), 0)
        , m_batches(stations.size())
    {
        for (int i = 0; i < stations.size(); ++i)
            m_byAddress.insert(stations[i]->Address(), i);
        // Because the request is reported before the answer, OnRequest can rewrite a station's
        // first word in time for the reply about to be built.
        connect(&sim, &StationSimulator::requestReceived, this, &Reporter::OnRequest);
    }

    bool OpenLog(const QString& path)
    {
        m_log.setFileName(path);
        // Append keeps lines already in the file; false comes back when it cannot be opened, and
        // Write then writes nothing.
        return m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

    // The batches station `index` was given, to tell which one a request takes.
    void AddBatch(int index, const QList<SimRecord>& records)
    {
        // Records beyond the station's history capacity are cut off, so the count and first time
        // logged match what one reply carries. One call adds one batch, so a batch's position in
        // the list is its batch number.
        m_batches[index].append(records.mid(0, m_stations[index]->HistoryCapacity()));
    }

    // Holding saves each station's behaviour only if none is saved yet, then sets silent; so a
    // second hold keeps the first copy and a later go restores the behaviour from before any hold,
    // not the silenced one. Go puts the saved copy back and forgets it; go without a hold changes
    // nothing but is still logged.
    void Hold(bool hold)
    {
        for (SimStation* station : std::as_const(m_stations)) {
            if (hold && !m_kept.contains(station))
                m_kept.insert(station, station->behaviour);
            else if (!hold && m_kept.contains(station))
                station->behaviour = m_kept.take(station);
            if (hold)
                station->behaviour.silent = true;
        }
        Write(hold ? "hold" : "go");
    }

    // "hold" and "go" lines on standard input, each acknowledged on standard output.
    void ListenForCommands()
    {
        // The notifier is a child of the reporter, so it is deleted with it.
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, &Reporter::ReadCommands);
    }

private:
    // Logs what a station is about to hand out for one request. A frame to an unknown address, or
    // to a station that is silent or drops the link, produces no line, since that station sends no
    // reply.
    void OnRequest(int address, const QByteArray& frame)
    {
        const int index = m_byAddress.value(address, -1);
        if (index < 0)
            return;
        SimStation* station = m_stations[index];
        if (station->behaviour.silent || station->behaviour.dropLink)
            return;
        const QByteArray who = QByteArray::number(index);
        // The running number counts every real-time request answered, with or without
        // --count-realtime; with it, word 0 is replaced by that number (an empty word list first
        // gets one word), so the third request is answered with first word 3.
        if (frame == station->RealtimeRequest()) {
            const int number = ++m_replies[index];
            if (m_countRealtime) {
                QList<quint16> words = station->Words();
                if (words.isEmpty())
                    words.append(0);
                words[0] = static_cast<quint16>(number);
                station->SetWords(words);
            }
            Write("realtime " + who + ' ' + QByteArray::number(number));
        } else if (frame == station->HistoryRequest() || frame == SimStation::RereadRequest()) {
            // The batch the reply will carry is the number given minus the number still pending:
            // with 3 given and 3 pending it is batch 0, with 1 pending batch 2. Nothing pending is
            // logged as "end"; a negative index, with more pending than recorded, is logged the
            // same way. The history request and the shared re-read frame are both logged by what
            // is pending.
            const int batch = static_cast<int>(m_batches[index].size()) - station->PendingBatches();
            if (station->PendingBatches() == 0 || batch < 0) {
                Write("history " + who + " end");
                return;
            }
            const QList<SimRecord>& records = m_batches[index][batch];
            // A batch made with --records 0 has no first record, so its time field is "-".
            if (records.isEmpty()) {
                Write("history " + who + ' ' + QByteArray::number(batch) + " 0 -");
                return;
            }
            const SimRecord& r = records.first();
            // The first record's minute, as UTC in yyyy-MM-ddTHH:mm, tells a reader which batch
            // went out by its start time.
            const QDateTime first(QDate(r.year, r.month, r.day), QTime(r.hour, r.minute), Qt::UTC);
            Write("history " + who + ' ' + QByteArray::number(batch) + ' ' + QByteArray::number(records.size())
                  + ' ' + first.toString(u"yyyy-MM-ddTHH:mm"_s).toLatin1());
        }
    }

    // Reads at most 256 bytes per call and handles each complete line; a partial line waits in
    // m_commands for the next call. End of input or a read error (n <= 0) disables the notifier so
    // it stops firing on that descriptor. Other lines are dropped without an answer; hold and go
    // are echoed on standard output only after they took effect.
    void ReadCommands()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_input->setEnabled(false);
            return;
        }
        m_commands.append(buffer, n);
        for (qsizetype end = m_commands.indexOf('\n'); end >= 0; end = m_commands.indexOf('\n')) {
            const QByteArray command = m_commands.left(end).trimmed();
            m_commands.remove(0, end + 1);
            if (command == "hold" || command == "go") {
                Hold(command == "hold");
                std::printf("%s\n", command.constData());
                std::fflush(stdout);
            }
        }
    }

    // The line, the time in ms since the epoch, a line end.
    void Write(const QByteArray& line)
    {
        // Nothing is written unless OpenLog succeeded, so --count-realtime or --control alone
        // still count and hold without a log.
        if (m_log.isOpen())
            m_log.write(line + ' ' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n');
    }

    QList<SimStation*> m_stations;
    bool m_countRealtime;
    // Real-time replies per station index, each starting at 0.
    QList<int> m_replies;
    // Per station, the batches it was given, in order; the position is the batch number.
    QList<QList<QList<SimRecord>>> m_batches;
    QHash<int, int> m_byAddress;
    // Behaviour saved by Hold for each held station; go removes the entry.
    QHash<SimStation*, SimBehaviour> m_kept;
    QFile m_log;
    QSocketNotifier* m_input = nullptr;
    // Bytes from standard input not yet ended by a newline.
    QByteArray m_commands;
};

// The reporter's log and the hold and go lines of standard input.
void StartReporting(const QCommandLineParser& parser, Reporter& reporter, const QList<SimStation*>& stations,
                    const QList<QList<QList<SimRecord>>>& given)
{
    // Requests are tied to stations by address alone, and without --address-step TCP stations get
    // step 0 and so one shared address; such a setup cannot be reported on and ends here.
    QSet<int> addresses;
    for (const SimStation* station : stations)
        addresses.insert(station->Address());
    if (addresses.size() != stations.size())
        Fail(u"--report, --count-realtime and --control need an address per station (see --address-step)"_s);
    // The reporter gets the same batches, in the same order, that main gave each station, so its
    // batch numbers match the station's pending count.
    for (int i = 0; i < stations.size(); ++i) {
        for (const QList<SimRecord>& batch : given[i])
            reporter.AddBatch(i, batch);
    }
    if (parser.isSet(u"report"_s) && !reporter.OpenLog(parser.value(u"report"_s)))
        Fail(u"cannot write %1"_s.arg(parser.value(u"report"_s)));
    // Without --control standard input is never read.
    if (!parser.isSet(u"control"_s))
        return;
    reporter.ListenForCommands();
}

} // namespace

// Checks the options, builds count stations of one type with one behaviour and the same history,
// attaches the reporter when asked, then opens the chosen transport, prints where each station is
// served and "ready", and runs the event loop until stopped.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Plays weather stations of the nine device types: answers real-time and history requests "
        "(and the re-read frame 00 03 00 38 F1 F6) like the devices do.\n"
        "One line per station tells where it is served, then a line \"ready\"; it runs until stopped.\n\n"
        "Transports (exactly one):\n"
        "  --tcp-server PORT      station i listens on PORT + i (the host connects, as a TCP client channel)\n"
        "  --tcp-client HOST:PORT station i connects to HOST:PORT + i (as a data unit dialling in to a\n"
        "                         TCP server channel) and reconnects after a loss\n"
        "  --pty                  one pseudo-terminal carrying all stations (a serial bus)\n\n"
        "With --report FILE every reply is a line of FILE, written at once: \"realtime I N MS\" (station I's\n"
        "N-th real-time reply), \"history I B R FIRST MS\" (station I hands out its batch B, R records a minute\n"
        "apart from FIRST, yyyy-MM-ddTHH:mm UTC), \"history I end MS\" (nothing left); MS is the time in ms\n"
        "since 1970. With --control the lines \"hold\" and \"go\" on standard input make every station silent\n"
        "(its logger keeps its place) and let it answer again; each is acknowledged on standard output."_s);
    parser.addHelpOption();
    const QList<QCommandLineOption> options = {
        {u"type"_s, u"Device type 1 … 9 (default 2)."_s, u"N"_s, u"2"_s},
        {u"address"_s, u"Device address of the first station (default 1)."_s, u"A"_s, u"1"_s},
        {u"address-step"_s, u"Address step between stations (default 1 with --pty, 0 otherwise)."_s, u"S"_s},
        {u"count"_s, u"Number of stations (default 1)."_s, u"K"_s, u"1"_s},
        {u"tcp-server"_s, u"Serve on ports PORT … PORT + K - 1 (0: any free ports)."_s, u"PORT"_s},
        {u"tcp-client"_s, u"Connect to HOST:PORT … HOST:PORT + K - 1."_s, u"HOST:PORT"_s},
        {u"pty"_s, u"Serve all stations on one pseudo-terminal."_s},
        {u"bind"_s, u"Address to listen on with --tcp-server (default 127.0.0.1)."_s, u"ADDR"_s, u"127.0.0.1"_s},
        {u"words"_s, u"Real-time words, comma-separated, decimal or 0x hex (default 10, 20, 30 …)."_s, u"LIST"_s},
        {u"batches"_s, u"History batches per station before the empty one (default 1)."_s, u"B"_s, u"1"_s},
        {u"records"_s, u"Records per batch (default: as many as a full reply holds)."_s, u"R"_s},
        {u"delay"_s, u"Wait this long before each reply."_s, u"MS"_s, u"0"_s},
        {u"chunk"_s, u"Write each reply in pieces of N bytes."_s, u"N"_s, u"0"_s},
        {u"chunk-gap"_s, u"Pause between pieces."_s, u"MS"_s, u"0"_s},
        {u"corrupt-crc"_s, u"Send every reply with a wrong CRC."_s},
        {u"heartbeat"_s, u"Add \"heartbeat!\" before, inside or after each reply."_s, u"WHERE"_s},
        {u"silent"_s, u"Answer nothing."_s},
        {u"drop-link"_s, u"Close the connection instead of answering."_s},
        {u"reconnect"_s, u"With --tcp-client: wait this long before reconnecting (default 1000)."_s, u"MS"_s,
         u"1000"_s},
        {u"report"_s, u"Write every reply handed out to this file (the stations need addresses of their own)."_s,
         u"FILE"_s},
        {u"count-realtime"_s, u"Put the real-time reply's running number (1, 2, …) in its first word."_s},
        {u"control"_s, u"Read \"hold\" and \"go\" lines on standard input."_s},
    };
    parser.addOptions(options);
    parser.process(app);

    // Summing the flags as ints counts the transports given; none or more than one both fail.
    const int transports = int(parser.isSet(u"tcp-server"_s)) + int(parser.isSet(u"tcp-client"_s))
                         + int(parser.isSet(u"pty"_s));
    if (transports != 1)
        Fail(u"give exactly one of --tcp-server, --tcp-client, --pty"_s);

    const int type = IntOption(parser, u"type"_s, 1, 9);
    const int address = IntOption(parser, u"address"_s, 0, 255);
    const int count = IntOption(parser, u"count"_s, 1, 10000);
    // An explicit --address-step wins; otherwise stations on one pty bus get consecutive addresses
    // from the first, and TCP stations, each on its own port, all get the first address.
    const int step = parser.isSet(u"address-step"_s) ? IntOption(parser, u"address-step"_s, 0, 255)
                                                      : (parser.isSet(u"pty"_s) ? 1 : 0);
    const int batches = IntOption(parser, u"batches"_s, 0, 1000000);

    SimBehaviour behaviour;
    behaviour.delayMs = IntOption(parser, u"delay"_s, 0, 3600000);
    behaviour.chunkSize = IntOption(parser, u"chunk"_s, 0, 65536);
    behaviour.chunkGapMs = IntOption(parser, u"chunk-gap"_s, 0, 3600000);
    behaviour.corruptCrc = parser.isSet(u"corrupt-crc"_s);
    behaviour.silent = parser.isSet(u"silent"_s);
    behaviour.dropLink = parser.isSet(u"drop-link"_s);
    if (parser.isSet(u"heartbeat"_s)) {
        const QString where = parser.value(u"heartbeat"_s);
        if (where == u"before"_s)
            behaviour.heartbeat = SimBehaviour::Heartbeat::Before;
        else if (where == u"inside"_s)
            behaviour.heartbeat = SimBehaviour::Heartbeat::Inside;
        else if (where == u"after"_s)
            behaviour.heartbeat = SimBehaviour::Heartbeat::After;
        else
            Fail(u"--heartbeat takes before, inside or after"_s);
    }

    QList<quint16> words;
    if (parser.isSet(u"words"_s)) {
        // Empty items between commas are skipped and each item is trimmed and read in base 0, so
        // "10, 0x14,30" gives 10, 20, 30; anything unreadable or above 65535 ends the tool.
        for (const QString& text : parser.value(u"words"_s).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const uint word = text.trimmed().toUInt(&ok, 0);
            if (!ok || word > 0xFFFF)
                Fail(u"--words takes numbers from 0 to 65535"_s);
            words.append(static_cast<quint16>(word));
        }
    }

    StationSimulator sim;
    QList<SimStation*> stations;
    QList<QList<QList<SimRecord>>> given;
    for (int i = 0; i < count; ++i) {
        // Addresses wrap at 256: first address 250 with step 10 gives 250, 4, 14 and so on.
        SimStation* station = sim.AddStation(type, (address + i * step) & 0xFF);
        if (!words.isEmpty())
            station->SetWords(words);
        // Each station holds its own copy, which Hold saves, silences and restores per station.
        station->behaviour = behaviour;
        // A given --records is checked against each station's capacity; the default fills a whole
        // reply.
        const int records = parser.isSet(u"records"_s)
                              ? IntOption(parser, u"records"_s, 0, station->HistoryCapacity())
                              : station->HistoryCapacity();
        // given mirrors, batch by batch, what each station receives, so StartReporting can pass
        // the reporter the same lists.
        given.emplaceBack();
        for (int b = 0; b < batches; ++b) {
            given.last().append(MakeBatch(b, records, station->WordCount()));
            station->AddHistoryBatch(given.last().last());
        }
        stations.append(station);
    }
    // Any of these three needs requests tracked; without them the reporter gets no stations,
    // matches no address and stays idle.
    const bool reporting = parser.isSet(u"report"_s) || parser.isSet(u"count-realtime"_s) || parser.isSet(u"control"_s);
    Reporter reporter(sim, reporting ? stations : QList<SimStation*>(), parser.isSet(u"count-realtime"_s));
    if (reporting)
        StartReporting(parser, reporter, stations, given);

    if (parser.isSet(u"pty"_s)) {
        // All stations share one pseudo-terminal, so every announce line names the same device.
        SimPtyLink* link = sim.OpenPty(stations);
        if (!link)
            Fail(u"no pseudo-terminal could be opened"_s);
        for (int i = 0; i < count; ++i)
            Announce(i, stations[i], u"pty "_s + link->SlavePath());
    } else if (parser.isSet(u"tcp-server"_s)) {
        const QHostAddress bind(parser.value(u"bind"_s));
        if (bind.isNull())
            Fail(u"--bind takes an IP address"_s);
        // Port 0 lets each station take any free port, and the port actually bound is printed;
        // otherwise station i takes first+i and the range must end by 65535, so first 65534 with
        // count 3 fails.
        const int first = IntOption(parser, u"tcp-server"_s, 0, 65535);
        if (first != 0 && first + count - 1 > 65535)
            Fail(u"the ports run past 65535"_s);
        for (int i = 0; i < count; ++i) {
            // A returned port of 0 means listening failed.
            const quint16 port = sim.ListenTcp(first == 0 ? 0 : static_cast<quint16>(first + i), {stations[i]}, bind);
            if (port == 0)
                Fail(u"cannot listen on port %1"_s.arg(first == 0 ? 0 : first + i));
            Announce(i, stations[i], u"tcp-server %1:%2"_s.arg(bind.toString()).arg(port));
        }
    } else {
        const QString target = parser.value(u"tcp-client"_s);
        // Splitting at the last colon lets an IPv6 host through: "::1:5000" gives host ::1 and
        // port 5000. QHostAddress parses only literal addresses, so a host name is refused, as are
        // a missing colon, a port below 1 and a range past 65535.
        const qsizetype colon = target.lastIndexOf(u':');
        const QHostAddress host(target.left(colon));
        bool ok = false;
        const int first = target.mid(colon + 1).toInt(&ok);
        if (colon < 0 || host.isNull() || !ok || first < 1 || first + count - 1 > 65535)
            Fail(u"--tcp-client takes HOST:PORT with an IP address"_s);
        const int reconnect = IntOption(parser, u"reconnect"_s, 0, 3600000);
        for (int i = 0; i < count; ++i) {
            // Station i dials port first+i; reconnect is the wait in ms handed over for retrying
            // after a loss.
            sim.ConnectTcp(host, static_cast<quint16>(first + i), {stations[i]}, reconnect);
            Announce(i, stations[i], u"tcp-client %1:%2"_s.arg(host.toString()).arg(first + i));
        }
    }
    // "ready" follows every station line and is flushed at once, so a reader on a pipe sees it
    // before the event loop runs.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
