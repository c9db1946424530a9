// The history parse: whole records by a compiled-in shape, the rest by the Layout.

#include "core/acquisition/devices/DeviceTypeBase.h"

#include "core/acquisition/devices/DeviceTypeDecode.h"

#include <algorithm>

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
    if (m_layout.ownRecordTime)
        DecodeRecordTime(record, sample);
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

template <int Words, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction, int Valued>
void DeviceTypeBase::DecodeShapedRecords(const DeviceTypeBase& type, const unsigned char* record, qsizetype count,
                                         const StationScaling& scaling, COneData* sample)
{
    const qsizetype recordSize = kRecordTimeBytes + 2 * type.m_layout.recordWords;
    // A copy of the station's table that no sample can overlap, so its
    // ratios stay in registers from one record to the next.
    StationScaling own = scaling;
    type.HistoryDots(scaling, own.dots);
    for (qsizetype n = 0; n < count; ++n, record += recordSize, ++sample) {
        type.RecordCommon(record, own.dots, *sample);
        ShapedWords<Words, LowByteFirst, Direction, Valued>(record + kRecordTimeBytes, own, *sample);
        if constexpr (Valued < Words) {
            if (type.m_layout.extraChannels)
                type.ValueExtraChannels(*sample, own);
        }
    }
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

    const qsizetype recordSize = kRecordTimeBytes + 2 * m_layout.recordWords;
    const qsizetype first = 4 + m_layout.countBytes;
    const int words = std::min(m_layout.wordsDecoded, m_layout.recordWords);
    // A record starts before the last historyTail bytes, and one whose time
    // bytes would run past the reply is not a record.
    const qsizetype startEnd = std::min(size - m_layout.historyTail, size - kRecordTimeBytes + 1);
    const qsizetype fit = startEnd > first ? (startEnd - first + recordSize - 1) / recordSize : 0;
    const qsizetype records = std::min<qsizetype>(count, fit);
    // Records whose words all lie before the CRC; the rest have some cut off.
    const qsizetype wholeEnd = size - 2 - kRecordTimeBytes - 2 * words;
    const qsizetype whole = shaped && wholeEnd >= first ? std::min(records, (wholeEnd - first) / recordSize + 1) : 0;

    // Every record's fresh sample made at once (stores of constants only),
    // where appending them one by one, or copying one prepared sample into
    // each, cost more than decoding them.
    out.resize(records);
    COneData* sample = out.data();
    if (whole > 0)
        shaped(*this, data + first, whole, *scaling, sample);
    int dots[16];
    HistoryDots(*scaling, dots);
    qsizetype pos = first + whole * recordSize;
    for (qsizetype n = whole; n < records; ++n, pos += recordSize) {
        RecordCommon(data + pos, dots, sample[n]);
        const int read = ReadWords(data, size - 2, pos + kRecordTimeBytes, words, m_layout.lowByteFirst, sample[n].raw);
        ValueChannels(sample[n], *scaling, read);
    }
    if (status)
        *status = ParseStatus::Decoded;
    return true;
}
