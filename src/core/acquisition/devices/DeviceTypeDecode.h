#pragma once

// What the real-time and the history decode share: word reading, the
// bearing fold, the fields every sample takes, and the members both inline.
// Only the decode's own files include it.

#include "core/acquisition/devices/DeviceTypeBase.h"
#include "core/common/CommonHelpers.h"
#include "core/common/ModbusCrc.h"
#include "core/registry/StationLookup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace DeviceDecode {

constexpr int kNoValueWord = 0x7FFF;
constexpr int kRecordTimeBytes = 5;

// Reads up to `count` words starting at `pos`, only from bytes before `end`;
// words that do not fit are not written. Answers how many were read.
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
[[gnu::noinline, gnu::cold]] inline void FoldLargeBearings(COneData& s, unsigned lanes)
{
    for (int ch = 0; lanes != 0; ++ch, lanes >>= 1) {
        if (lanes & 1u)
            s.value[ch] = std::fmod(std::trunc(s.value[ch]), 360.0);
    }
}

// What every decoded real-time sample holds besides its channels: the
// station's decimals (all sixteen, as a fresh sample takes them) and valid.
inline void RealtimeCommon(COneData& s, const int (&dots)[16])
{
    std::memcpy(s.dots.data(), dots, sizeof dots);
    s.valid = 1;
}

// Year … minute from the five leading bytes of a history record, as most types send them.
inline void RecordTime(const unsigned char* record, COneData& sample)
{
    sample.year = 2000 + record[0];
    sample.month = record[1];
    sample.day = record[2];
    sample.hour = record[3];
    sample.minute = record[4];
    sample.second = 0;
}

// Channels from..to-1 of a reply too short for them: no value.
inline void NoValues(COneData& s, int from, int to)
{
    for (int ch = std::max(from, 0); ch < std::min(to, 16); ++ch) {
        s.raw[ch] = kNoValueWord;
        s.value[ch] = 32767.0;
    }
}

} // namespace DeviceDecode

[[gnu::always_inline]] inline bool DeviceTypeBase::CheckFrame(QByteArrayView reply, int FacIndex,
                                                              ParseStatus* status) const
{
    return CheckModbusCrc(reply.data(), reply.size()) || RefuseCrc(FacIndex, status);
}

// Inlined into both decodes: as a call it cost a short reply a fifth of its time.
[[gnu::always_inline]] inline void DeviceTypeBase::ValueChannels(COneData& sample, const StationScaling& scaling,
                                                                 int wordsRead) const
{
    // Channels past the words read hold no value already.
    const int channels = std::min({m_layout.channelsValued, 16, wordsRead});
    for (int ch = 0; ch < channels; ++ch)
        sample.value[ch] = ScaledWord(sample.raw[ch], scaling.ratio[ch], scaling.offset[ch]);
    // No value stays the no-value mark, whether the word said so or the
    // channel has no element (which scales every word to it): folding 32767
    // into 0 … 359 would turn it into a plausible bearing. The fold takes an
    // integer only for values that fit one, so no ratio can overflow the
    // conversion.
    auto fold = [&sample](int ch) {
        if (!IsMissingValue(sample.value[ch]))
            sample.value[ch] = DeviceDecode::FoldBearing(sample.value[ch]);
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

// The words of a reply or record, from its first word on. Words known when
// compiling: every word's step is spelled out (an index pack, not a loop the
// compiler may keep), so the words' conversions overlap and all stores go to
// fixed places.
template <int Words, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, int Valued>
[[gnu::always_inline]] inline void DeviceTypeBase::ShapedWords(const unsigned char* p, const StationScaling& scaling,
                                                               COneData& sample)
{
    static_assert(Words >= 1 && Words <= 16 && Valued >= 0 && Valued <= Words);
    unsigned large = 0;
    auto word = [&](auto index) {
        constexpr int w = decltype(index)::value;
        const unsigned char* b = p + 2 * w;
        const int raw = LowByteFirst ? b[0] | (b[1] << 8) : (b[0] << 8) | b[1];
        sample.raw[w] = raw;
        if constexpr (w < Valued) {
            double v = ScaledWord(raw, scaling.ratio[w], scaling.offset[w]);
            bool bearing = false;
            if constexpr (Direction == DirectionRule::OwnCode109)
                bearing = scaling.codes[w] == 109;
            else if constexpr (Direction == DirectionRule::BaseCode109Or144)
                bearing = scaling.baseCodes[w] == 109 || scaling.baseCodes[w] == 144;
            if (bearing && !IsMissingValue(v)) {
                if (DeviceDecode::FitsFold(v))
                    v = DeviceDecode::FoldSmallBearing(v);
                else
                    large |= 1u << w;
            }
            sample.value[w] = v;
        }
    };
    [&]<int... W>(std::integer_sequence<int, W...>) {
        (word(std::integral_constant<int, W>{}), ...);
    }(std::make_integer_sequence<int, Words>{});
    if (large != 0) [[unlikely]]
        DeviceDecode::FoldLargeBearings(sample, large);
}
