#include "core/acquisition/devices/DeviceTypeBase.h"

#include "core/registry/StationLookup.h"
#include "core/common/ModbusCrc.h"
#include "core/common/ModbusCrcClmul.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNoValueWord = 0x7FFF;
constexpr int kRecordTimeBytes = 5;

// Reads up to `count` words starting at `pos`, only from bytes before `end`;
// words that do not fit keep what raw held (0x7FFF). Answers how many were read.
inline int ReadWords(const unsigned char* data, qsizetype end, qsizetype pos, int count, bool lowByteFirst,
                     std::array<int, 16>& raw)
{
    count = static_cast<int>(std::clamp<qsizetype>((end - pos) / 2, 0, std::min(count, 16)));
    const unsigned char* p = data + pos;
    if (lowByteFirst) {
        for (int w = 0; w < count; ++w, p += 2)
            raw[w] = p[0] | (p[1] << 8);
    } else {
        for (int w = 0; w < count; ++w, p += 2)
            raw[w] = (p[0] << 8) | p[1];
    }
    return count;
}

// Whether FoldSmallBearing takes the value: it fits an integer.
inline bool FitsFold(double v)
{
    return std::fabs(v) < 9.0e15;
}

// fmod(trunc(v), 360), the sign of a zero result included, without the
// library's call (a third of a decode), for a value that FitsFold.
inline double FoldSmallBearing(double v)
{
    const long long folded = static_cast<long long>(v) % 360;
    return folded == 0 ? std::copysign(0.0, v) : static_cast<double>(folded);
}

inline double FoldBearing(double v)
{
    return FitsFold(v) ? FoldSmallBearing(v) : std::fmod(std::trunc(v), 360.0);
}

// The bearings of the lanes in `lanes` too large for FoldSmallBearing, folded
// in place. Out of line and after the sample is written, so the decode itself
// makes no call and needs no stack frame for a case no station sends.
[[gnu::noinline, gnu::cold]] void FoldLargeBearings(COneData& s, unsigned lanes)
{
    for (int ch = 0; lanes != 0; ++ch, lanes >>= 1) {
        if (lanes & 1u)
            s.value[ch] = std::fmod(std::trunc(s.value[ch]), 360.0);
    }
}

// Sixteen bytes, stored in one instruction wherever they land.
using Lanes = int __attribute__((vector_size(16)));
using DoubleLanes = double __attribute__((vector_size(16)));

template <typename V>
[[gnu::always_inline]] inline void Store16(void* to, V v)
{
    static_assert(sizeof v == 16);
    __builtin_memcpy(to, &v, 16);
}

// The fields after the arrays, in two 16-byte stores and one of 4: no status
// bits, valid, 2000-01-01 00:00:00. The padding bytes between them are written
// as zero; nothing reads them.
[[gnu::always_inline]] inline void FreshTail(COneData& s)
{
    static_assert(std::is_standard_layout_v<COneData>);
    static_assert(offsetof(COneData, status) % 16 == 0 && sizeof s.status == 8);
    static_assert(offsetof(COneData, valid) == offsetof(COneData, status) + 8);
    static_assert(offsetof(COneData, year) == offsetof(COneData, status) + 12);
    static_assert(offsetof(COneData, month) == offsetof(COneData, year) + 4
                  && offsetof(COneData, day) == offsetof(COneData, year) + 8
                  && offsetof(COneData, hour) == offsetof(COneData, year) + 12
                  && offsetof(COneData, minute) == offsetof(COneData, year) + 16
                  && offsetof(COneData, second) == offsetof(COneData, year) + 20);
    auto* tail = reinterpret_cast<char*>(&s) + offsetof(COneData, status);
    // Little-endian lanes: the valid byte is the low byte of the third.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    Store16(tail, Lanes{0, 0, 1, 2000});
    Store16(tail + 16, Lanes{1, 1, 0, 0});
    s.second = 0;
}

// The station's decimals and no extras or flags: what every real-time sample
// holds. Array by array: the processor commits two stores a cycle only while
// they fall in one cache line.
[[gnu::always_inline]] inline void FreshDecimals(COneData& s, const int (&dots)[16])
{
    const Lanes zero = {0, 0, 0, 0};
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4) {
        Lanes d;
        __builtin_memcpy(&d, &dots[i], 16);
        Store16(&s.dots[i], d);
    }
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4)
        Store16(&s.extra[i], zero);
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4)
        Store16(&s.flags[i], zero);
}

// What Reset and then copying the station's decimals leave, each field
// written once in 16-byte stores: Reset's loops of small stores (and the
// library's call for the status bytes) cost a short reply half its decode.
// Comparing first and writing only what differs was slower still: the loads
// wait for the stores of the decode before.
[[gnu::always_inline]] inline void FreshSample(COneData& s, const int (&dots)[16])
{
    static_assert(std::is_trivially_copyable_v<COneData>);
    const Lanes none = {kNoValueWord, kNoValueWord, kNoValueWord, kNoValueWord};
    const DoubleLanes noValue = {32767.0, 32767.0};
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4)
        Store16(&s.raw[i], none);
#pragma GCC unroll 8
    for (int i = 0; i < 16; i += 2)
        Store16(&s.value[i], noValue);
    FreshDecimals(s, dots);
    FreshTail(s);
}

// A whole real-time sample from the first Words words and their values: the
// words' lanes are built in registers, so nothing is stored twice or read back.
template <int Words>
[[gnu::always_inline]] inline void ShapedSample(COneData& s, const int (&words)[16], const double (&values)[16],
                                                const int (&dots)[16])
{
    static_assert(Words >= 1 && Words <= 16);
    auto word = [&words](int i) { return i < Words ? words[i] : kNoValueWord; };
    auto value = [&values](int i) { return i < Words ? values[i] : 32767.0; };
#pragma GCC unroll 8
    for (int i = 0; i < 16; i += 2)
        Store16(&s.value[i], DoubleLanes{value(i), value(i + 1)});
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4)
        Store16(&s.raw[i], Lanes{word(i), word(i + 1), word(i + 2), word(i + 3)});
    FreshDecimals(s, dots);
    FreshTail(s);
}

// One 32-byte piece built whole in a register and stored in one instruction.
// Left to itself the compiler stores received lanes apart from constant ones:
// more stores, and one across two cache lines. For AVX2 code only (a register
// of 32 bytes); not forced inline, which would need every caller on the way
// compiled for AVX2: the AVX2 decode takes it in once the calls between are.
template <typename V>
[[gnu::target("avx2")]] inline void StoreWhole32(void* to, const V& lanes)
{
    static_assert(sizeof lanes == 32);
    V v = lanes;
    asm("" : "+x"(v));
    __builtin_memcpy(to, &v, 32);
}

// The same sample in 32-byte pieces (the caller is compiled for AVX2): with
// half the stores, a short reply's decode waits less on them when the core is
// busy.
template <int Words>
[[gnu::always_inline]] inline void WideSample(COneData& s, const int (&words)[16], const double (&values)[16],
                                              const int (&dots)[16])
{
    static_assert(Words >= 1 && Words <= 16);
    using WideLanes = int __attribute__((vector_size(32)));
    using WideDoubles = double __attribute__((vector_size(32)));
    auto store = [](void* to, const auto& lanes) { StoreWhole32(to, lanes); };
    // The received lanes go into a constant piece one by one: built lane by
    // lane, the constant lanes cost an instruction each.
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4) {
        WideDoubles v = {32767.0, 32767.0, 32767.0, 32767.0};
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            if (i + k < Words)
                v[k] = values[i + k];
        }
        store(&s.value[i], v);
    }
#pragma GCC unroll 2
    for (int i = 0; i < 16; i += 8) {
        WideLanes r = {kNoValueWord, kNoValueWord, kNoValueWord, kNoValueWord,
                       kNoValueWord, kNoValueWord, kNoValueWord, kNoValueWord};
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            if (i + k < Words)
                r[k] = words[i + k];
        }
        store(&s.raw[i], r);
    }
    const WideLanes zero = {};
#pragma GCC unroll 2
    for (int i = 0; i < 16; i += 8) {
        WideLanes d;
        __builtin_memcpy(&d, &dots[i], 32);
        __builtin_memcpy(&s.dots[i], &d, 32);
    }
#pragma GCC unroll 2
    for (int i = 0; i < 16; i += 8)
        __builtin_memcpy(&s.extra[i], &zero, 32);
#pragma GCC unroll 2
    for (int i = 0; i < 16; i += 8)
        __builtin_memcpy(&s.flags[i], &zero, 32);
    // The fields after the arrays as FreshTail writes them, to the end of the
    // sample: the second piece holds the second and the padding.
    static_assert(offsetof(COneData, second) == offsetof(COneData, status) + 32
                  && sizeof s == offsetof(COneData, second) + 32);
    auto* tail = reinterpret_cast<char*>(&s) + offsetof(COneData, status);
    store(tail, WideLanes{0, 0, 1, 2000, 1, 1, 0, 0});
    store(tail + 32, zero);
}

// Whether a whole reply of Length bytes carries its CRC. Wide, the short
// replies take the carry-less CRC (a reply is at least eight bytes long).
template <int Length, bool Wide>
[[gnu::always_inline]] inline bool CheckReplyCrc(const char* bytes)
{
    if constexpr (Wide && Length - 2 <= 8) {
        static_assert(Length >= 8);
        std::uint16_t sent;
        std::memcpy(&sent, bytes + Length - 2, sizeof sent);
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        return ModbusCrc16Clmul(bytes, Length - 2) == sent;
    } else {
        return CheckModbusCrc(bytes, Length);
    }
}

// Whether shaped decodes take the wide path (32-byte stores, the carry-less
// CRC): where the processor and the system support AVX2 and PCLMUL, unless a
// test asks for the narrow one.
bool SupportsWideStores()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && SupportsModbusCrc16Clmul();
}
bool g_wideStores = SupportsWideStores();

// A fresh sample at the end of the list, built in place.
inline COneData& AppendSample(QList<COneData>& out)
{
    out.resize(out.size() + 1);
    return out.back();
}

} // namespace

DeviceTypeBase::DeviceTypeBase(StationLookup* lookup, const Layout& layout)
    : m_lookup(lookup)
    , m_layout(layout)
{
}

DeviceTypeBase::Layout DeviceTypeBase::Family(const FamilyFrames& f, int words, int realtimeLength, int historyLength)
{
    Layout l;
    std::copy_n(f.realtimeRequest, f.realtimeRequestSize, l.realtimeRequest.begin());
    l.realtimeRequestSize = f.realtimeRequestSize;
    std::copy_n(f.historyRequest, f.historyRequestSize, l.historyRequest.begin());
    l.historyRequestSize = f.historyRequestSize;
    l.realtimeLength = realtimeLength;
    l.historyLength = historyLength;
    l.readParamLength = f.readParamLength;
    l.writeParamLength = f.writeParamLength;
    l.realtimeHeader = f.realtimeHeader;
    l.lowByteFirst = f.lowByteFirst;
    l.countBytes = f.countBytes;
    l.historyTail = f.historyTail;
    l.recordWords = words;
    l.wordsDecoded = words;
    l.channelsValued = words;
    l.historyDotsChannels = words;
    l.rows = words;
    return l;
}

DeviceTypeBase::Layout DeviceTypeBase::FamilyA()
{
    // Address, function, CRC; words low byte first behind a 4-byte header.
    static constexpr FamilyFrames frames{"\x01", 1, "\x03", 1, 15, 6, 4, true, 1, 3};
    return Family(frames, 2, 10, 511);
}

DeviceTypeBase::Layout DeviceTypeBase::FamilyB()
{
    // Register reads; a two-byte record count.
    static constexpr FamilyFrames frames{"\x03\x00\x00", 3, "\x03\x00\x37", 3, 14, 8, 4, false, 2, 4};
    Layout l = Family(frames, 16, 70, 1044);
    l.direction = DirectionRule::BaseCode109Or144;
    l.chooseElements = true;
    return l;
}

DeviceTypeBase::Layout DeviceTypeBase::FamilyC(int words, int historyLength)
{
    // The same two frames for every type; a 3-byte header in real time.
    static constexpr FamilyFrames frames{"\x03\x00\x00\x00\x04", 5, "\x03\x00\x08\x00\x00", 5, 13, 9, 3, false, 1, 3};
    return Family(frames, words, 3 + 2 * words + 2, historyLength);
}

void DeviceTypeBase::BuildRealtimeRequest(QByteArray& out, int address) const
{
    out.clear();
    out.append(static_cast<char>(address & 0xFF));
    out.append(m_layout.realtimeRequest.data(), m_layout.realtimeRequestSize);
    AppendModbusCrc(out);
}

void DeviceTypeBase::BuildHistoryRequest(QByteArray& out, int address) const
{
    out.clear();
    out.append(static_cast<char>(address & 0xFF));
    out.append(m_layout.historyRequest.data(), m_layout.historyRequestSize);
    AppendModbusCrc(out);
}

int DeviceTypeBase::RealtimeReplyLength() const
{
    return m_layout.realtimeLength;
}

int DeviceTypeBase::HistoryReplyLength() const
{
    return m_layout.historyLength;
}

int DeviceTypeBase::ReadParamReplyLength() const
{
    return m_layout.readParamLength;
}

int DeviceTypeBase::WriteParamReplyLength() const
{
    return m_layout.writeParamLength;
}

bool DeviceTypeBase::AcceptsRealtimeLength(qsizetype size) const
{
    return size >= m_layout.realtimeLength;
}

void DeviceTypeBase::DecodeRealtimeExtras(const unsigned char*, qsizetype, COneData&) const
{
}

void DeviceTypeBase::DecodeRecordTime(const unsigned char* record, COneData& sample) const
{
    sample.year = 2000 + record[0];
    sample.month = record[1];
    sample.day = record[2];
    sample.hour = record[3];
    sample.minute = record[4];
    sample.second = 0;
}

void DeviceTypeBase::ValueExtraChannels(COneData&, const StationScaling&) const
{
}

bool DeviceTypeBase::Refuse(ParseStatus* status, ParseStatus why) const
{
    if (status)
        *status = why;
    return false;
}

[[gnu::always_inline]] inline bool DeviceTypeBase::CheckFrame(QByteArray& reply, int FacIndex, ParseStatus* status) const
{
    return CheckModbusCrc(reply) || RefuseCrc(reply, FacIndex, status);
}

// Out of line: the status text is the rare path of every decode.
bool DeviceTypeBase::RefuseCrc(QByteArray& reply, int FacIndex, ParseStatus* status) const
{
    m_lookup->SetStationStatusText(LoadResString(146) + u'-' + LoadResString(148), FacIndex);
    reply.clear();
    return Refuse(status, ParseStatus::CrcError);
}

// Inlined into both decodes: as a call it cost a short reply a fifth of its time.
[[gnu::always_inline]] inline void DeviceTypeBase::ValueChannels(COneData& sample, const StationScaling& scaling,
                                                                 int wordsRead) const
{
    // Channels past the words read hold no value already.
    const int channels = std::min({m_layout.channelsValued, 16, wordsRead});
    for (int ch = 0; ch < channels; ++ch)
        sample.value[ch] = ScaledWord(sample.raw[ch], scaling.ratio[ch], scaling.offset[ch]);
    // A missing reading stays the no-value mark; folding 32767 into 0 … 359
    // would turn it into a plausible bearing. The fold takes an integer only
    // for values that fit one, so no ratio can overflow the conversion.
    auto fold = [&sample](int ch) {
        if ((sample.raw[ch] & 0xFFFF) != kNoValueWord)
            sample.value[ch] = FoldBearing(sample.value[ch]);
    };
    switch (m_layout.direction) {
    case DirectionRule::None:
        break;
    case DirectionRule::OwnCode109:
        for (int ch = 0; ch < channels; ++ch) {
            if (scaling.codes[ch] == 109)
                fold(ch);
        }
        break;
    case DirectionRule::BaseCode109Or144:
        for (int ch = 0; ch < channels; ++ch) {
            if (scaling.baseCodes[ch] == 109 || scaling.baseCodes[ch] == 144)
                fold(ch);
        }
        break;
    }
    if (m_layout.extraChannels)
        ValueExtraChannels(sample, scaling);
}

bool DeviceTypeBase::DecodeRealtime(QByteArray& reply, COneData& sample, int FacIndex,
                                    ParseStatus* status) const
{
    return DecodeRealtimeByLayout(reply, sample, FacIndex, status);
}

template <int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, bool Wide>
[[gnu::always_inline]] inline void DeviceTypeBase::DecodeShaped(const char* reply, const StationScaling& scaling,
                                                                COneData& sample)
{
    const auto* p = reinterpret_cast<const unsigned char*>(reply) + Header;
    int words[16];
    double values[16];
    unsigned large = 0;
#pragma GCC unroll 16
    for (int w = 0; w < Words; ++w, p += 2) {
        const int raw = LowByteFirst ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
        double v = ScaledWord(raw, scaling.ratio[w], scaling.offset[w]);
        bool bearing = false;
        if constexpr (Direction == DirectionRule::OwnCode109)
            bearing = scaling.codes[w] == 109;
        else if constexpr (Direction == DirectionRule::BaseCode109Or144)
            bearing = scaling.baseCodes[w] == 109 || scaling.baseCodes[w] == 144;
        if (bearing && raw != kNoValueWord) {
            if (FitsFold(v))
                v = FoldSmallBearing(v);
            else
                large |= 1u << w;
        }
        words[w] = raw;
        values[w] = v;
    }
    if constexpr (Wide)
        WideSample<Words>(sample, words, values, scaling.dots);
    else
        ShapedSample<Words>(sample, words, values, scaling.dots);
    if (large != 0) [[unlikely]]
        FoldLargeBearings(sample, large);
}

[[gnu::always_inline]] inline const StationScaling* DeviceTypeBase::KeptScaling(int FacIndex) const
{
    const quint64 stamp = m_lookup->ScalingStamp();
    if (stamp == 0 || stamp != m_keptStamp || static_cast<std::size_t>(FacIndex) >= m_kept.size())
        return nullptr;
    return m_kept[static_cast<std::size_t>(FacIndex)];
}

template <int Length, int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction>
bool DeviceTypeBase::DecodeRealtimeAs(QByteArray& reply, COneData& sample, int FacIndex,
                                      ParseStatus* status) const
{
    static_assert(Length >= Header + 2 * Words + 2);
    return g_wideStores
        ? DecodeRealtimeWide<Length, Words, Header, LowByteFirst, Direction>(reply, sample, FacIndex, status)
        : DecodeRealtimeFast<Length, Words, Header, LowByteFirst, Direction, false>(reply, sample, FacIndex, status);
}

template <int Length, int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction>
[[gnu::target("avx2,pclmul")]] bool DeviceTypeBase::DecodeRealtimeWide(QByteArray& reply, COneData& sample, int FacIndex,
                                                                ParseStatus* status) const
{
    return DecodeRealtimeFast<Length, Words, Header, LowByteFirst, Direction, true>(reply, sample, FacIndex, status);
}

// The usual reply: the exact length, a station seen before, an intact CRC.
// This path makes no call, so it keeps everything in registers.
template <int Length, int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, bool Wide>
[[gnu::always_inline]] inline bool DeviceTypeBase::DecodeRealtimeFast(QByteArray& reply, COneData& sample,
                                                                      int FacIndex, ParseStatus* status) const
{
    if (reply.size() == Length && m_lookup) {
        const char* bytes = reply.constData();
        const StationScaling* scaling = KeptScaling(FacIndex);
        if (scaling && CheckReplyCrc<Length, Wide>(bytes)) {
            DecodeShaped<Words, Header, LowByteFirst, Direction, Wide>(bytes, *scaling, sample);
            if (status)
                *status = ParseStatus::Decoded;
            return true;
        }
    }
    return DecodeRealtimeAsChecked<Length, Words, Header, LowByteFirst, Direction>(reply, sample, FacIndex, status);
}

// Every other reply, by the rules of DecodeRealtimeByLayout.
template <int Length, int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction>
[[gnu::noinline]] bool DeviceTypeBase::DecodeRealtimeAsChecked(QByteArray& reply, COneData& sample, int FacIndex,
                                                               ParseStatus* status) const
{
    if (!m_lookup)
        return Refuse(status, ParseStatus::NoLookup);
    const qsizetype size = reply.size();
    if (size < Length)
        return Refuse(status, ParseStatus::WrongLength);
    const char* bytes = reply.constData();
    if (!CheckModbusCrc(bytes, size))
        return RefuseCrc(reply, FacIndex, status);

    const StationScaling* scaling = m_lookup->GetStationScaling(FacIndex);
    if (!scaling) {
        reply.clear();
        return Refuse(status, ParseStatus::NoStation);
    }
    KeepScaling(FacIndex, scaling);
    // The length test leaves room for every word before the CRC.
    DecodeShaped<Words, Header, LowByteFirst, Direction, false>(bytes, *scaling, sample);
    if (status)
        *status = ParseStatus::Decoded;
    return true;
}

bool DeviceTypeBase::UseWideStores(bool wide)
{
    static const bool supported = SupportsWideStores();
    g_wideStores = wide && supported;
    return g_wideStores;
}

void DeviceTypeBase::KeepScaling(int FacIndex, const StationScaling* scaling) const
{
    // Station numbers run from 1 to a few hundred; a larger one is looked up every time.
    constexpr int kKeptStations = 4096;
    const quint64 stamp = m_lookup->ScalingStamp();
    if (stamp == 0 || FacIndex < 0 || FacIndex >= kKeptStations)
        return;
    if (stamp != m_keptStamp) {
        std::fill(m_kept.begin(), m_kept.end(), nullptr);
        m_keptStamp = stamp;
    }
    const auto slot = static_cast<std::size_t>(FacIndex);
    if (slot >= m_kept.size())
        m_kept.resize(slot + 1, nullptr);
    m_kept[slot] = scaling;
}

// The shapes the device types decode by.
template bool DeviceTypeBase::DecodeRealtimeAs<10, 1, 4, true, DeviceTypeBase::DirectionRule::None>(
    QByteArray&, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<10, 2, 4, true, DeviceTypeBase::DirectionRule::OwnCode109>(
    QByteArray&, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<10, 2, 4, true, DeviceTypeBase::DirectionRule::BaseCode109Or144>(
    QByteArray&, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<9, 2, 3, false, DeviceTypeBase::DirectionRule::None>(
    QByteArray&, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<13, 4, 3, false, DeviceTypeBase::DirectionRule::None>(
    QByteArray&, COneData&, int, ParseStatus*) const;
template bool DeviceTypeBase::DecodeRealtimeAs<21, 8, 3, false, DeviceTypeBase::DirectionRule::OwnCode109>(
    QByteArray&, COneData&, int, ParseStatus*) const;

bool DeviceTypeBase::DecodeRealtimeByLayout(QByteArray& reply, COneData& sample, int FacIndex,
                                            ParseStatus* status) const
{
    if (!m_lookup)
        return Refuse(status, ParseStatus::NoLookup);
    if (m_layout.ownRealtimeLengths ? !AcceptsRealtimeLength(reply.size()) : reply.size() < m_layout.realtimeLength)
        return Refuse(status, ParseStatus::WrongLength);
    if (!CheckFrame(reply, FacIndex, status))
        return false;

    const StationScaling* scaling = m_lookup->GetStationScaling(FacIndex);
    if (!scaling) {
        reply.clear();
        return Refuse(status, ParseStatus::NoStation);
    }

    const auto* data = reinterpret_cast<const unsigned char*>(reply.constData());
    const qsizetype size = reply.size();
    FreshSample(sample, scaling->dots);
    const int words = ReadWords(data, size - 2, m_layout.realtimeHeader, m_layout.wordsDecoded,
                                m_layout.lowByteFirst, sample.raw);
    if (m_layout.realtimeExtras)
        DecodeRealtimeExtras(data, size, sample);
    ValueChannels(sample, *scaling, words);
    if (status)
        *status = ParseStatus::Decoded;
    return true;
}

bool DeviceTypeBase::ParseHistory(QByteArray& reply, QList<COneData>& out, int FacIndex,
                                  ParseStatus* status) const
{
    out.clear();
    if (!m_lookup)
        return Refuse(status, ParseStatus::NoLookup);
    if (reply.size() < m_layout.historyLength)
        return Refuse(status, ParseStatus::WrongLength);
    if (!CheckFrame(reply, FacIndex, status))
        return false;

    const auto* data = reinterpret_cast<const unsigned char*>(reply.constData());
    const qsizetype size = reply.size();
    // The length test guarantees the count bytes are there.
    const int count = m_layout.countBytes == 2 ? ((data[4] << 8) | data[5]) : data[4];
    if (count == 0) {
        reply.clear();
        return Refuse(status, ParseStatus::NoRecords);
    }

    const StationScaling* scaling = m_lookup->GetStationScaling(FacIndex);
    if (!scaling) {
        reply.clear();
        return Refuse(status, ParseStatus::NoStation);
    }

    const qsizetype recordSize = kRecordTimeBytes + 2 * m_layout.recordWords;
    const qsizetype first = 4 + m_layout.countBytes;
    const qsizetype startLimit = size - m_layout.historyTail;
    const int words = std::min(m_layout.wordsDecoded, m_layout.recordWords);
    const int dotsChannels = std::min(m_layout.historyDotsChannels, 16);
    out.reserve(std::min<qsizetype>(count, (size - first) / recordSize + 1));

    qsizetype pos = first;
    // A record whose time bytes would run past the reply is not a record.
    for (int n = 0; n < count && pos < startLimit && pos + kRecordTimeBytes <= size; ++n, pos += recordSize) {
        COneData& sample = AppendSample(out);
        sample.valid = 1;
        DecodeRecordTime(data + pos, sample);
        const int read = ReadWords(data, size - 2, pos + kRecordTimeBytes, words, m_layout.lowByteFirst, sample.raw);
        std::copy_n(std::begin(scaling->dots), dotsChannels, sample.dots.begin());
        ValueChannels(sample, *scaling, read);
    }
    if (status)
        *status = ParseStatus::Decoded;
    return true;
}

bool DeviceTypeBase::FillElementList(const CStationRecord* station, QList<ElementListRow>* list) const
{
    if (!list)
        return false;
    list->clear();

    int stationCodes[16];
    const int* codes = m_layout.fixedCodes;
    if (!codes) {
        std::fill(std::begin(stationCodes), std::end(stationCodes), 100);
        if (station)
            station->GetChannelElements(stationCodes, 16);
        codes = stationCodes;
    }
    const int FacIndex = station ? station->FacIndex : 0;
    const QString label = LoadResString(114);
    const int rows = std::min(m_layout.rows, 16);
    list->reserve(rows);
    for (int i = 0; i < rows; ++i) {
        ElementListRow row;
        row.label = label + (i + 1 < 10 ? u"0"_s : QString()) + QString::number(i + 1);
        row.code = codes[i];
        row.dropDown = m_layout.chooseElements;
        if (m_lookup)
            FillRowElement(row, FacIndex);
        list->append(row);
    }
    return true;
}

void DeviceTypeBase::FillRowElement(ElementListRow& row, int FacIndex) const
{
    auto fill = [&row](const CEleProInfo& element, const QString& name) { SetElementTexts(row, element, name); };
    const int code = row.code;
    if (m_layout.chooseElements) {
        if (code >= 101 && code <= 499) {
            CEleProInfo element;
            if (m_lookup->FindBaseElement(code, element))
                fill(element, element.name);
        } else if (code >= 501) {
            CUserDefEle element;
            if (m_lookup->FindUserElement(code, FacIndex, element))
                fill(element, element.UserDefName);
        }
        return;
    }
    CEleProInfo element;
    if (m_lookup->FindBaseElement(code, element))
        fill(element, element.name);
}
