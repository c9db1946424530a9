// The heartbeat filter against a plain memcpy of the same bytes: 64 MiB of a
// peer's junk mixed with heartbeats, whole ones back to back, broken ones, and
// ones split around another (two mixes, below). Both copy from the same input into a destination
// of the same size made once; the filter's output is checked against a
// reference before it is timed. HeartbeatAgainstMemcpy times both in turns
// and reports filter time / memcpy time as "ratio".

#include "core/acquisition/channels/HeartbeatFilter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>

namespace {

constexpr qsizetype kBytes = 64 * 1024 * 1024;
const QByteArray kText = QByteArrayLiteral("heartbeat!");

// Two mixes of a peer's junk (random bytes) and heartbeats, now and then a
// broken one or one that closes up when a heartbeat inside it goes; about
// half the bytes are heartbeats in both:
//   Runs (0): the flood as it comes, runs of junk up to 4 KiB and runs of up
//             to 400 heartbeats back to back. The target mix.
//   Dense (1): the worst case for the filter, a short run of junk and a few
//             heartbeats every 128 bytes on average, where every piece costs
//             a branch that cannot be foreseen. Shown beside the target.
enum Mix { Runs = 0, Dense = 1 };

QByteArray MakeInput(Mix mix)
{
    std::mt19937 random(20100 + mix);
    const int maxJunk = mix == Runs ? 4096 : 160;
    const int maxBeats = mix == Runs ? 400 : 8;
    QByteArray bytes;
    bytes.reserve(kBytes + 8192);
    while (bytes.size() < kBytes) {
        const int junk = int(random() % unsigned(maxJunk));
        for (int i = 0; i < junk; ++i)
            bytes.append(char(random()));
        const int beats = 1 + int(random() % unsigned(maxBeats));
        for (int i = 0; i < beats; ++i)
            bytes.append(kText);
        switch (random() % 8) {
        case 0: bytes.append("heartbe"); break;
        case 1: bytes.append("hearheartbeat!tbeat!"); break;
        default: break;
        }
    }
    bytes.truncate(kBytes);
    return bytes;
}

const QByteArray& Input(Mix mix)
{
    static const QByteArray runs = MakeInput(Runs);
    static const QByteArray dense = MakeInput(Dense);
    return mix == Runs ? runs : dense;
}

// What the filter must leave: removal repeated until no heartbeat is left.
QByteArray Reference(QByteArray bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : std::as_const(bytes)) {
        out.append(c);
        if (out.endsWith(kText))
            out.chop(kText.size());
    }
    return out;
}

// The destination, its pages touched before any timing: neither side pays
// for the first write to fresh memory.
struct Buffers
{
    Buffers() : out(kBytes, '\0') {}
    QByteArray out;
};

qsizetype FilterOnce(const HeartbeatFilter& filter, const QByteArray& in, QByteArray& out)
{
    qsizetype taken = 0;
    return filter.Filter(in.constData(), in.size(), out.data(), 0, out.size(), taken);
}

void MemcpyOnce(const QByteArray& in, QByteArray& out)
{
    std::memcpy(out.data(), in.constData(), size_t(in.size()));
}

bool Checked(benchmark::State& state, const HeartbeatFilter& filter, Buffers& buffers, Mix mix)
{
    const qsizetype size = FilterOnce(filter, Input(mix), buffers.out);
    if (QByteArray(buffers.out.constData(), size) != Reference(Input(mix))) {
        state.SkipWithError("the filter's output differs from the reference");
        return false;
    }
    return true;
}

void BM_HeartbeatFilter(benchmark::State& state)
{
    const HeartbeatFilter filter(kText);
    Buffers buffers;
    const Mix mix = Mix(state.range(0));
    if (!Checked(state, filter, buffers, mix))
        return;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FilterOnce(filter, Input(mix), buffers.out));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_HeartbeatFilter)->ArgName("dense")->Arg(Runs)->Arg(Dense)->Unit(benchmark::kMillisecond);

void BM_HeartbeatMemcpyBaseline(benchmark::State& state)
{
    const Mix mix = Mix(state.range(0));
    Buffers buffers;
    Input(mix);
    for (auto _ : state) {
        MemcpyOnce(Input(mix), buffers.out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_HeartbeatMemcpyBaseline)->ArgName("dense")->Arg(Runs)->Arg(Dense)->Unit(benchmark::kMillisecond);

// Both in turns within each iteration, so that a busy machine weighs on both alike.
void BM_HeartbeatAgainstMemcpy(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const HeartbeatFilter filter(kText);
    Buffers buffers;
    const Mix mix = Mix(state.range(0));
    if (!Checked(state, filter, buffers, mix))
        return;
    Clock::duration filterTime {};
    Clock::duration copyTime {};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(FilterOnce(filter, Input(mix), buffers.out));
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        MemcpyOnce(Input(mix), buffers.out);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        filterTime += t1 - t0;
        copyTime += t2 - t1;
    }
    state.counters["ratio"] = double(filterTime.count()) / double(std::max<Clock::rep>(1, copyTime.count()));
}
BENCHMARK(BM_HeartbeatAgainstMemcpy)->ArgName("dense")->Arg(Runs)->Arg(Dense)->Unit(benchmark::kMillisecond);

} // namespace
