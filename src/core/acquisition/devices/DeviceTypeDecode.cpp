// The decode of every device type: a real-time reply into the station's
// sample, a history reply into one sample per record, both read by the
// type's Layout.

#include "core/acquisition/devices/DeviceTypeBase.h"

#include "core/acquisition/AcquisitionIds.h"
#include "core/common/CommonHelpers.h"
#include "core/common/ModbusCrc.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationLookup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using DirectionRule = DeviceTypeBase::DirectionRule;

constexpr qsizetype kRecordTimeBytes = 5;

// The common rule: the no-value word is no value; otherwise the signed word ×
// ratio + offset.
double ScaledWord(int raw, double ratio, double offset)
{
    if ((raw & 0xFFFF) == kMissingWord)
        return kMissingValue;
    return static_cast<qint16>(raw & 0xFFFF) * ratio + offset;
}

bool IsBearing(DirectionRule rule, const StationScaling& scaling, int ch)
{
    switch (rule) {
    case DirectionRule::None:
        return false;
    case DirectionRule::OwnCode109:
        return scaling.codes[ch] == 109;
    case DirectionRule::BaseCode109Or144:
        return scaling.baseCodes[ch] == 109 || scaling.baseCodes[ch] == 144;
    }
    return false;
}

// Reads the `words` words of each sample of a reply by the type's layout and
// the station's scaling.
class WordReader
{
public:
    WordReader(const DeviceTypeBase::Layout& layout, const StationScaling& scaling, int words)
        : m_scaling(scaling)
        , m_direction(layout.direction)
        , m_lowByteFirst(layout.lowByteFirst)
        , m_words(std::clamp(words, 0, 16))
        , m_valued(std::min(layout.channelsValued, m_words))
    {
    }

    // The reader's words from `pos` on, only from bytes before `end`, into
    // raw, the first channelsValued of them valued; words that do not fit are
    // not written. Answers how many were read.
    int Read(const unsigned char* data, qsizetype end, qsizetype pos, COneData& sample) const
    {
        const int count = static_cast<int>(std::clamp<qsizetype>((end - pos) / 2, 0, m_words));
        const int valued = std::min(m_valued, count);
        for (int w = 0; w < count; ++w) {
            const unsigned char* p = data + pos + 2 * w;
            const int raw = m_lowByteFirst ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
            sample.raw[w] = raw;
            if (w < valued)
                sample.value[w] = Value(raw, w);
        }
        return count;
    }

private:
    // A word by the common rule and the type's direction rule. No value stays
    // the no-value mark, whether the word said so or the channel has no
    // element (which scales every word to it): folding 32767 into 0 … 359
    // would turn it into a plausible bearing. The fold works on doubles, so no
    // ratio can overflow an integer conversion.
    double Value(int raw, int ch) const
    {
        const double value = ScaledWord(raw, m_scaling.ratio[ch], m_scaling.offset[ch]);
        if (!IsBearing(m_direction, m_scaling, ch) || IsMissingValue(value))
            return value;
        return std::fmod(std::trunc(value), 360.0);
    }

    const StationScaling& m_scaling;
    const DirectionRule m_direction;
    const bool m_lowByteFirst;
    const int m_words;
    const int m_valued;
};

// How many of a history reply's `count` records start within its `size` bytes.
qsizetype RecordsInReply(const DeviceTypeBase::Layout& layout, qsizetype size, int count)
{
    const qsizetype first = 4 + layout.countBytes;
    const qsizetype recordSize = kRecordTimeBytes + 2 * layout.recordWords;
    // A record starts before the last historyTail bytes, and one whose time
    // bytes would run past the reply is not a record.
    const qsizetype startEnd = std::min(size - layout.historyTail, size - kRecordTimeBytes + 1);
    const qsizetype fit = startEnd > first ? (startEnd - first + recordSize - 1) / recordSize : 0;
    return std::min<qsizetype>(count, fit);
}

// The station's decimals as a history sample takes them: those of the first
// historyDotsChannels channels, none after them.
std::array<int, 16> HistoryDots(const DeviceTypeBase::Layout& layout, const StationScaling& scaling)
{
    std::array<int, 16> dots{};
    const int channels = std::clamp(layout.historyDotsChannels, 0, 16);
    std::copy_n(scaling.dots, channels, dots.begin());
    return dots;
}

} // namespace

bool DeviceTypeBase::CheckFrame(QByteArrayView reply, int FacIndex, ParseStatus* status) const
{
    if (CheckModbusCrc(reply.data(), reply.size()))
        return true;
    m_lookup->SetStationStatusText(LoadResString(AcquisitionIds::kStrDownloadRealtime) + u'-'
                                       + LoadResString(AcquisitionIds::kStrCheckError),
                                   FacIndex);
    return Refuse(status, ParseStatus::CrcError);
}

bool DeviceTypeBase::DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex,
                                    ParseStatus* status) const
{
    if (!m_lookup)
        return Refuse(status, ParseStatus::NoLookup);
    if (!AcceptsRealtimeLength(reply.size()))
        return Refuse(status, ParseStatus::WrongLength);
    if (!CheckFrame(reply, FacIndex, status))
        return false;

    const StationScaling* scaling = m_lookup->GetStationScaling(FacIndex);
    if (!scaling)
        return Refuse(status, ParseStatus::NoStation);

    const auto* data = reinterpret_cast<const unsigned char*>(reply.data());
    const qsizetype size = reply.size();
    std::memcpy(sample.dots.data(), scaling->dots, sizeof scaling->dots);
    sample.valid = 1;
    const int words =
        WordReader(m_layout, *scaling, m_layout.wordsDecoded).Read(data, size - 2, m_layout.realtimeHeader, sample);
    // The length tests leave room for every word; should one not fit, it is
    // no value rather than what an earlier reply left.
    for (int ch = words; ch < std::min(std::max(m_layout.wordsDecoded, m_layout.channelsValued), 16); ++ch) {
        sample.raw[ch] = kMissingWord;
        sample.value[ch] = kMissingValue;
    }
    DecodeRealtimeExtras(data, size, sample);
    ValueExtraChannels(sample, *scaling);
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
    if (!CheckFrame(reply, FacIndex, status)) {
        reply.clear();
        return false;
    }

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

    const std::array<int, 16> dots = HistoryDots(m_layout, *scaling);
    const qsizetype records = RecordsInReply(m_layout, size, count);
    const qsizetype recordSize = kRecordTimeBytes + 2 * m_layout.recordWords;
    const WordReader reader(m_layout, *scaling, std::min(m_layout.wordsDecoded, m_layout.recordWords));
    // Each record's time and words into a fresh sample; words cut off by the
    // CRC stay without value.
    out.reserve(records);
    for (qsizetype n = 0, pos = 4 + m_layout.countBytes; n < records; ++n, pos += recordSize) {
        COneData& sample = out.emplace_back(dots);
        sample.valid = 1;
        DecodeRecordTime(data + pos, sample);
        reader.Read(data, size - 2, pos + kRecordTimeBytes, sample);
        ValueExtraChannels(sample, *scaling);
    }
    if (status)
        *status = ParseStatus::Decoded;
    return true;
}
