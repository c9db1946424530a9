// Decoding speed of the device drivers: a complete reply per iteration, CRC
// check, parse and scaling included, decoded as the station's communication
// object does it: a real-time reply read where the channel delivered it, into
// the station's own sample (made fresh once, as the station object makes it;
// a decode writes what the reply carries), a history reply into a new list of
// samples every time. Each decode has its baseline next to it:
// the program's own CRC-16 routine over the same reply bytes
// (CrcRealtime/CrcHistory with the same type). RealtimeAgainstCrc and
// HistoryAgainstCrc measure both in turns and report decode time / CRC time
// as "ratio".

#include "FakeStationLookup.h"
#include "sim/SimStation.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/common/ModbusCrc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

constexpr int kStation = 1;

// A station as an installation sets one up: scaled channels, one direction.
FakeStationLookup& Lookup()
{
    static FakeStationLookup lookup = [] {
        FakeStationLookup l;
        StationScaling s = FakeStationLookup::Scaling({101, 102, 109, 108, 129, 130, 127, 131, 132, 133, 104, 105,
                                                       106, 107, 110, 111});
        for (int ch = 0; ch < 16; ++ch) {
            s.ratio[ch] = 0.1;
            s.offset[ch] = 0.5;
            s.dots[ch] = 1;
        }
        l.AddStation(kStation, s);
        return l;
    }();
    return lookup;
}

// The bytes a CRC check reads of a whole reply: all but the CRC itself.
void CrcPass(benchmark::State& state, const QByteArray& reply)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(reply.constData());
        const std::uint16_t crc = ModbusCrc16(reply.constData(), reply.size() - 2);
        benchmark::DoNotOptimize(crc);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(reply.size());
}

// The baseline: the program's own CRC routine.
void CrcRealtime(benchmark::State& state)
{
    CrcPass(state, SimStation(static_cast<int>(state.range(0)), 1).RealtimeReply());
}

// A full history reply: as many records as the type's frame holds.
QByteArray FullHistoryReply(int type, qsizetype& records)
{
    SimStation station(type, 1);
    QList<SimRecord> batch;
    for (int i = 0; i < station.HistoryCapacity(); ++i) {
        SimRecord r;
        r.minute = i;
        for (int k = 0; k < station.WordCount(); ++k)
            r.words.append(static_cast<quint16>(100 * k + i));
        batch.append(r);
    }
    station.AddHistoryBatch(batch);
    records = batch.size();
    return station.TakeHistoryReply();
}

// One decode of a type's real-time reply, as the receiving side calls it:
// the reply's bytes as delivered, the station's sample.
class RealtimeDecode
{
public:
    explicit RealtimeDecode(int type)
        : m_set(&Lookup())
        , m_device(m_set.SelectDeviceType(type))
        , m_reply(SimStation(type, 1).RealtimeReply())
    {
    }
    const QByteArray& Reply() const { return m_reply; }
    bool operator()()
    {
        const bool ok = m_device->DecodeRealtime(QByteArrayView(m_reply), m_sample, kStation);
        benchmark::DoNotOptimize(&m_sample);
        return ok;
    }

private:
    DeviceTypeSet m_set;
    const ICDeviceType* m_device;
    QByteArray m_reply;
    COneData m_sample;
};

// One decode of a type's full history reply, every record of it.
class HistoryDecode
{
public:
    explicit HistoryDecode(int type)
        : m_set(&Lookup())
        , m_device(m_set.SelectDeviceType(type))
        , m_reply(FullHistoryReply(type, m_records))
    {
    }
    const QByteArray& Reply() const { return m_reply; }
    qsizetype Records() const { return m_records; }
    bool operator()()
    {
        QByteArray reply = m_reply;
        QList<COneData> out;
        const bool ok = m_device->ParseHistory(reply, out, kStation) && out.size() == m_records;
        benchmark::DoNotOptimize(out.constData());
        return ok;
    }

private:
    DeviceTypeSet m_set;
    const ICDeviceType* m_device;
    qsizetype m_records = 0;
    QByteArray m_reply;
};

template <typename Decode>
void DecodeLoop(benchmark::State& state, Decode& decode)
{
    if (!decode()) {
        state.SkipWithError("the reply does not decode");
        return;
    }
    for (auto _ : state) {
        const bool ok = decode();
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(decode.Reply().size());
}

void DecodeRealtime(benchmark::State& state)
{
    RealtimeDecode decode(static_cast<int>(state.range(0)));
    DecodeLoop(state, decode);
}

void CrcHistory(benchmark::State& state)
{
    qsizetype records = 0;
    CrcPass(state, FullHistoryReply(static_cast<int>(state.range(0)), records));
}

void DecodeHistory(benchmark::State& state)
{
    HistoryDecode decode(static_cast<int>(state.range(0)));
    DecodeLoop(state, decode);
    state.counters["records"] = static_cast<double>(decode.Records());
}

// A decode and its baseline in one run: a round of bare CRC passes and a
// round of decodes of the same reply, alternating. Run seconds apart, as the
// benchmarks above are, the two drift apart by up to twice on a shared machine
// (the processor's clock and its neighbours' load change in between);
// alternated every few microseconds, both see the same machine. `ratio` is
// the decode's time over the CRC pass's, the figure the target names.
template <typename Decode>
void AgainstCrc(benchmark::State& state, Decode& decode)
{
    const QByteArray& reply = decode.Reply();
    using Clock = std::chrono::steady_clock;
    constexpr int kRound = 256;
    if (!decode()) {
        state.SkipWithError("the reply does not decode");
        return;
    }
    Clock::duration crcTime{};
    Clock::duration decodeTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kRound; ++i) {
            benchmark::DoNotOptimize(reply.constData());
            const std::uint16_t crc = ModbusCrc16(reply.constData(), reply.size() - 2);
            benchmark::DoNotOptimize(crc);
        }
        const auto middle = Clock::now();
        for (int i = 0; i < kRound; ++i) {
            const bool ok = decode();
            benchmark::DoNotOptimize(ok);
        }
        const auto end = Clock::now();
        crcTime += middle - start;
        decodeTime += end - middle;
    }
    const double passes = static_cast<double>(state.iterations()) * kRound;
    const double crcNs = std::chrono::duration<double, std::nano>(crcTime).count();
    const double decodeNs = std::chrono::duration<double, std::nano>(decodeTime).count();
    state.SetItemsProcessed(static_cast<std::int64_t>(passes));
    state.counters["bytes"] = static_cast<double>(reply.size());
    state.counters["crc_ns"] = crcNs / passes;
    state.counters["decode_ns"] = decodeNs / passes;
    state.counters["ratio"] = crcNs > 0 ? decodeNs / crcNs : 0.0;
}

void RealtimeAgainstCrc(benchmark::State& state)
{
    RealtimeDecode decode(static_cast<int>(state.range(0)));
    AgainstCrc(state, decode);
}

void HistoryAgainstCrc(benchmark::State& state)
{
    HistoryDecode decode(static_cast<int>(state.range(0)));
    AgainstCrc(state, decode);
}

} // namespace

BENCHMARK(CrcRealtime)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(DecodeRealtime)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(RealtimeAgainstCrc)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(CrcHistory)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(DecodeHistory)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(HistoryAgainstCrc)->ArgName("type")->DenseRange(1, 9);
