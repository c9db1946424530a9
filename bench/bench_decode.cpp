// Decoding speed of the device drivers: a complete reply per iteration, CRC
// check, parse and scaling included. Each decode has its baseline next to it:
// a bare CRC-16 pass over the same reply bytes (CrcRealtime/CrcHistory with
// the same type), so the ratio CRC time / decode time reads off per type.

#include "FakeStationLookup.h"
#include "sim/SimStation.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/common/ModbusCrc.h"

#include <benchmark/benchmark.h>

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

// The textbook CRC-16 loop, one table look-up per byte.
std::uint16_t BytewiseCrc16(const char* data, qsizetype length)
{
    unsigned crc = 0xFFFF;
    for (qsizetype i = 0; i < length; ++i)
        crc = (crc >> 8) ^ ModbusCrcDetail::kTables[0][(crc ^ static_cast<unsigned char>(data[i])) & 0xFFu];
    return static_cast<std::uint16_t>(crc);
}

// The bytes a CRC check reads of a whole reply: all but the CRC itself.
template <std::uint16_t (*Crc)(const char*, qsizetype)>
void CrcPass(benchmark::State& state, const QByteArray& reply)
{
    if (Crc(reply.constData(), reply.size() - 2) != ModbusCrc16(reply.constData(), reply.size() - 2)) {
        state.SkipWithError("the CRC loops disagree");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(reply.constData());
        const std::uint16_t crc = Crc(reply.constData(), reply.size() - 2);
        benchmark::DoNotOptimize(crc);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(reply.size());
}

// Baselines: the program's CRC, and the textbook loop.
void CrcRealtime(benchmark::State& state)
{
    CrcPass<ModbusCrc16>(state, SimStation(static_cast<int>(state.range(0)), 1).RealtimeReply());
}

void CrcBytewiseRealtime(benchmark::State& state)
{
    CrcPass<BytewiseCrc16>(state, SimStation(static_cast<int>(state.range(0)), 1).RealtimeReply());
}

void DecodeRealtime(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    DeviceTypeSet set(&Lookup());
    const ICDeviceType* device = set.SelectDeviceType(type);
    QByteArray reply = SimStation(type, 1).RealtimeReply();
    // The receiving side's call: one sample per reply.
    COneData sample;
    if (!device->DecodeRealtime(reply, sample, kStation)) {
        state.SkipWithError("the reply does not decode");
        return;
    }
    for (auto _ : state) {
        const bool ok = device->DecodeRealtime(reply, sample, kStation);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(&sample);
    }
    state.SetItemsProcessed(state.iterations());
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

void CrcHistory(benchmark::State& state)
{
    qsizetype records = 0;
    CrcPass<ModbusCrc16>(state, FullHistoryReply(static_cast<int>(state.range(0)), records));
}

void CrcBytewiseHistory(benchmark::State& state)
{
    qsizetype records = 0;
    CrcPass<BytewiseCrc16>(state, FullHistoryReply(static_cast<int>(state.range(0)), records));
}

void DecodeHistory(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    DeviceTypeSet set(&Lookup());
    const ICDeviceType* device = set.SelectDeviceType(type);
    qsizetype records = 0;
    QByteArray reply = FullHistoryReply(type, records);
    QList<COneData> out;
    if (!device->ParseHistory(reply, out, kStation) || out.size() != records) {
        state.SkipWithError("the reply does not decode");
        return;
    }
    for (auto _ : state) {
        const bool ok = device->ParseHistory(reply, out, kStation);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(reply.size());
    state.counters["records"] = static_cast<double>(out.size());
}

} // namespace

BENCHMARK(CrcRealtime)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(CrcBytewiseRealtime)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(DecodeRealtime)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(CrcHistory)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(CrcBytewiseHistory)->ArgName("type")->DenseRange(1, 9);
BENCHMARK(DecodeHistory)->ArgName("type")->DenseRange(1, 9);
