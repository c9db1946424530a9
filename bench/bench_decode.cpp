// Decoding speed of the device drivers: a complete reply per iteration, CRC
// check, parse and scaling included.

#include "FakeStationLookup.h"
#include "sim/SimStation.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/DeviceTypeSet.h"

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

void DecodeRealtime(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    DeviceTypeSet set(&Lookup());
    const ICDeviceType* device = set.SelectDeviceType(type);
    QByteArray reply = SimStation(type, 1).RealtimeReply();
    QList<COneData> out;
    if (!device->ParseRealtime(reply, out, kStation)) {
        state.SkipWithError("the reply does not decode");
        return;
    }
    for (auto _ : state) {
        const bool ok = device->ParseRealtime(reply, out, kStation);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetItemsProcessed(state.iterations());
}

void DecodeHistory(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    DeviceTypeSet set(&Lookup());
    const ICDeviceType* device = set.SelectDeviceType(type);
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
    QByteArray reply = station.TakeHistoryReply();
    QList<COneData> out;
    if (!device->ParseHistory(reply, out, kStation) || out.size() != batch.size()) {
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

BENCHMARK(DecodeRealtime)->ArgName("type")->DenseRange(1, 9);
// Family B, a full 1,044-byte reply of 28 records.
BENCHMARK(DecodeHistory)->ArgName("type")->Arg(2)->Arg(9);
