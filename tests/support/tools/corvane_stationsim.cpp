// Plays one or more weather stations over TCP or a pseudo-terminal until it
// is stopped. See --help.

#include "sim/SimPtyLink.h"
#include "sim/SimSocketLink.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void Fail(const QString& message)
{
    std::fprintf(stderr, "corvane_stationsim: %s\n", message.toLocal8Bit().constData());
    std::exit(2);
}

int IntOption(const QCommandLineParser& parser, const QString& name, int low, int high)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok, 0);
    if (!ok || value < low || value > high)
        Fail(u"--%1 takes a number from %2 to %3"_s.arg(name).arg(low).arg(high));
    return value;
}

QList<SimRecord> MakeBatch(int batch, int records, int words)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    QList<SimRecord> out;
    for (int i = 0; i < records; ++i) {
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

void Announce(int index, const SimStation* station, const QString& where)
{
    std::printf("station %d type %d address %d %s\n", index, station->Type(), station->Address(),
                where.toLocal8Bit().constData());
}

} // namespace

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
        "  --pty                  one pseudo-terminal carrying all stations (a serial bus)"_s);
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
    };
    parser.addOptions(options);
    parser.process(app);

    const int transports = int(parser.isSet(u"tcp-server"_s)) + int(parser.isSet(u"tcp-client"_s))
                         + int(parser.isSet(u"pty"_s));
    if (transports != 1)
        Fail(u"give exactly one of --tcp-server, --tcp-client, --pty"_s);

    const int type = IntOption(parser, u"type"_s, 1, 9);
    const int address = IntOption(parser, u"address"_s, 0, 255);
    const int count = IntOption(parser, u"count"_s, 1, 10000);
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
    for (int i = 0; i < count; ++i) {
        SimStation* station = sim.AddStation(type, (address + i * step) & 0xFF);
        if (!words.isEmpty())
            station->SetWords(words);
        station->behaviour = behaviour;
        const int records = parser.isSet(u"records"_s)
                              ? IntOption(parser, u"records"_s, 0, station->HistoryCapacity())
                              : station->HistoryCapacity();
        for (int b = 0; b < batches; ++b)
            station->AddHistoryBatch(MakeBatch(b, records, station->WordCount()));
        stations.append(station);
    }

    if (parser.isSet(u"pty"_s)) {
        SimPtyLink* link = sim.OpenPty(stations);
        if (!link)
            Fail(u"no pseudo-terminal could be opened"_s);
        for (int i = 0; i < count; ++i)
            Announce(i, stations[i], u"pty "_s + link->SlavePath());
    } else if (parser.isSet(u"tcp-server"_s)) {
        const QHostAddress bind(parser.value(u"bind"_s));
        if (bind.isNull())
            Fail(u"--bind takes an IP address"_s);
        const int first = IntOption(parser, u"tcp-server"_s, 0, 65535);
        if (first != 0 && first + count - 1 > 65535)
            Fail(u"the ports run past 65535"_s);
        for (int i = 0; i < count; ++i) {
            const quint16 port = sim.ListenTcp(first == 0 ? 0 : static_cast<quint16>(first + i), {stations[i]}, bind);
            if (port == 0)
                Fail(u"cannot listen on port %1"_s.arg(first == 0 ? 0 : first + i));
            Announce(i, stations[i], u"tcp-server %1:%2"_s.arg(bind.toString()).arg(port));
        }
    } else {
        const QString target = parser.value(u"tcp-client"_s);
        const qsizetype colon = target.lastIndexOf(u':');
        const QHostAddress host(target.left(colon));
        bool ok = false;
        const int first = target.mid(colon + 1).toInt(&ok);
        if (colon < 0 || host.isNull() || !ok || first < 1 || first + count - 1 > 65535)
            Fail(u"--tcp-client takes HOST:PORT with an IP address"_s);
        const int reconnect = IntOption(parser, u"reconnect"_s, 0, 3600000);
        for (int i = 0; i < count; ++i) {
            sim.ConnectTcp(host, static_cast<quint16>(first + i), {stations[i]}, reconnect);
            Announce(i, stations[i], u"tcp-client %1:%2"_s.arg(host.toString()).arg(first + i));
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
