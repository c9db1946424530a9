// The history parse: whole records by a compiled-in shape, the rest by the Layout.

#include "core/acquisition/devices/DeviceTypeBase.h"

#include "core/acquisition/devices/DeviceTypeDecode.h"

#include <algorithm>
#include <iterator>

using namespace DeviceDecode;

bool DeviceTypeBase::ParseHistory(QByteArray& reply, QList<COneData>& out, int FacIndex,
                                  ParseStatus* status) const
{
    return ParseHistoryWith(m_shapedRecords, reply, out, FacIndex, status);
}

bool DeviceTypeBase::ParseHistoryByLayout(QByteArray& reply, QList<COneData>& out, int FacIndex,
                                          ParseStatus* status) const
{
    return ParseHistoryWith(nullptr, reply, out, FacIndex, status);
}

[[gnu::always_inline]] inline void DeviceTypeBase::RecordCommon(const unsigned char* record, const int (&dots)[16],
                                                                COneData& sample) const
{
    sample.valid = 1;
    std::memcpy(sample.dots.data(), dots, sizeof dots);
    if (m_layout.ownRecordTime) {
        // A type's own reading may leave a field as a fresh sample has it.
        sample.ClearTime();
        DecodeRecordTime(record, sample);
    }
    else
        RecordTime(record, sample);
}

// The station's decimals as a history sample takes them: those of the first
// historyDotsChannels channels, none after them.
void DeviceTypeBase::HistoryDots(const StationScaling& scaling, int (&dots)[16]) const
{
    const int channels = std::clamp(m_layout.historyDotsChannels, 0, 16);
    for (int ch = 0; ch < 16; ++ch)
        dots[ch] = ch < channels ? scaling.dots[ch] : 0;
}

namespace {

// Record numbers whose samples are made as they are read: a list built from
// such a range constructs each record's sample once, where the list keeps
// it. Making every fresh sample first (resize) and writing the decode over it
// touched each one twice, and appending one by one cost a call per record.
template <class Make>
class MadeSamples
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = COneData;
    using difference_type = qsizetype;
    using pointer = const COneData*;
    using reference = COneData;

    MadeSamples(const Make& make, qsizetype n)
        : m_make(&make)
        , m_n(n)
    {
    }
    COneData operator*() const { return (*m_make)(m_n); }
    MadeSamples& operator++()
    {
        ++m_n;
        return *this;
    }
    MadeSamples operator++(int)
    {
        MadeSamples old = *this;
        ++m_n;
        return old;
    }
    bool operator==(const MadeSamples& other) const { return m_n == other.m_n; }

private:
    const Make* m_make;
    qsizetype m_n;
};

template <class Make>
QList<COneData> MakeSamples(const Make& make, qsizetype count)
{
    return QList<COneData>(MadeSamples<Make>(make, 0), MadeSamples<Make>(make, count));
}

} // namespace

void DeviceTypeBase::LayoutRecord(const RecordSpan& span, qsizetype n, const StationScaling& scaling,
                                  const int (&dots)[16], COneData& sample) const
{
    const qsizetype pos = span.first + n * span.recordSize;
    RecordCommon(span.data + pos, dots, sample);
    const int read = ReadWords(span.data, span.size - 2, pos + kRecordTimeBytes, span.words, m_layout.lowByteFirst,
                               sample.raw);
    ValueChannels(sample, scaling, read);
}

void DeviceTypeBase::DecodeLayoutRecords(const DeviceTypeBase& type, const RecordSpan& span,
                                         const StationScaling& scaling, QList<COneData>& out)
{
    int dots[16];
    type.HistoryDots(scaling, dots);
    out = MakeSamples(
        [&](qsizetype n) {
            COneData sample;
            type.LayoutRecord(span, n, scaling, dots, sample);
            return sample;
        },
        span.records);
}

namespace {

// The channels a record's words leave as a fresh sample has them: raw past
// the words, values past the valued ones. Spelled out store by store: as a
// loop over all sixteen it was a fifth of a short record's decode, and the
// words' channels were written twice.
template <int Words, int Valued>
[[gnu::always_inline]] inline void ClearUnwrittenChannels(COneData& sample)
{
    [&]<int... C>(std::integer_sequence<int, C...>) {
        ((sample.value[Valued + C] = 32767.0), ...);
    }(std::make_integer_sequence<int, 16 - Valued>{});
    [&]<int... C>(std::integer_sequence<int, C...>) {
        ((sample.raw[Words + C] = kNoValueWord), ...);
    }(std::make_integer_sequence<int, 16 - Words>{});
}

} // namespace

// Record n's sample, each field written once: the record's own fields, the
// rest as a fresh sample has them.
template <int Words, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, int Valued>
[[gnu::always_inline]] inline COneData DeviceTypeBase::ShapedSample(const RecordSpan& span, qsizetype n,
                                                                    const StationScaling& own) const
{
    COneData sample{COneData::Unset{}};
    if (n >= span.whole) [[unlikely]] {
        sample.Reset();
        LayoutRecord(span, n, own, own.dots, sample);
        return sample;
    }
    const unsigned char* record = span.data + span.first + n * span.recordSize;
    ClearUnwrittenChannels<Words, Valued>(sample);
    sample.ClearExtras();
    RecordCommon(record, own.dots, sample);
    ShapedWords<Words, LowByteFirst, Direction, Valued>(record + kRecordTimeBytes, own, sample);
    if constexpr (Valued < Words) {
        if (m_layout.extraChannels)
            ValueExtraChannels(sample, own);
    }
    return sample;
}

template <int Words, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, int Valued>
void DeviceTypeBase::DecodeShapedRecords(const DeviceTypeBase& type, const RecordSpan& span,
                                         const StationScaling& scaling, QList<COneData>& out)
{
    // A copy of the station's table that no sample can overlap, so its
    // ratios stay in registers from one record to the next.
    StationScaling own = scaling;
    type.HistoryDots(scaling, own.dots);
    out = MakeSamples(
        // Inlined into the list's construction: a call per record was a tenth of a short record's time.
        [&](qsizetype n) __attribute__((always_inline)) {
            return type.ShapedSample<Words, LowByteFirst, Direction, Valued>(span, n, own);
        },
        span.records);
}

template <int Words, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, int Valued>
void DeviceTypeBase::UseHistoryShape()
{
    m_shapedRecords = &DecodeShapedRecords<Words, LowByteFirst, Direction, Valued>;
}

// The record shapes the device types decode by.
template void DeviceTypeBase::UseHistoryShape<2, true, DeviceTypeBase::DirectionRule::OwnCode109>();
template void DeviceTypeBase::UseHistoryShape<1, true, DeviceTypeBase::DirectionRule::None>();
template void DeviceTypeBase::UseHistoryShape<2, true, DeviceTypeBase::DirectionRule::BaseCode109Or144>();
template void DeviceTypeBase::UseHistoryShape<16, false, DeviceTypeBase::DirectionRule::BaseCode109Or144>();
template void DeviceTypeBase::UseHistoryShape<4, false, DeviceTypeBase::DirectionRule::None>();
template void DeviceTypeBase::UseHistoryShape<13, false, DeviceTypeBase::DirectionRule::OwnCode109, 7>();
template void DeviceTypeBase::UseHistoryShape<8, false, DeviceTypeBase::DirectionRule::OwnCode109>();
template void DeviceTypeBase::UseHistoryShape<2, false, DeviceTypeBase::DirectionRule::None>();

bool DeviceTypeBase::ParseHistoryWith(RecordDecoder shaped, QByteArray& reply, QList<COneData>& out, int FacIndex,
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

    RecordSpan span{data, size, 4 + m_layout.countBytes, kRecordTimeBytes + 2 * m_layout.recordWords, 0, 0,
                    std::min(m_layout.wordsDecoded, m_layout.recordWords)};
    // A record starts before the last historyTail bytes, and one whose time
    // bytes would run past the reply is not a record.
    const qsizetype startEnd = std::min(size - m_layout.historyTail, size - kRecordTimeBytes + 1);
    const qsizetype fit = startEnd > span.first ? (startEnd - span.first + span.recordSize - 1) / span.recordSize : 0;
    span.records = std::min<qsizetype>(count, fit);
    // Records whose words all lie before the CRC; the rest have some cut off.
    const qsizetype wholeEnd = size - 2 - kRecordTimeBytes - 2 * span.words;
    if (shaped && wholeEnd >= span.first)
        span.whole = std::min(span.records, (wholeEnd - span.first) / span.recordSize + 1);
    (shaped ? shaped : &DecodeLayoutRecords)(*this, span, *scaling, out);
    if (status)
        *status = ParseStatus::Decoded;
    return true;
}
