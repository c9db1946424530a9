/*
 * Builds each type's Layout from one of three frame-family tables and answers request frames and
 * expected reply lengths straight from the stored Layout. A type's constructor adjusts what
 * differs before handing the Layout over.
 */
#include "core/acquisition/devices/DeviceTypeBase.h"

#include "core/common/ModbusCrc.h"

#include <algorithm>

DeviceTypeBase::DeviceTypeBase(StationLookup* lookup, const Layout& layout)
    : m_lookup(lookup)
    , m_layout(layout)
{
}

DeviceTypeBase::Layout DeviceTypeBase::Family(const FamilyFrames& f, int words, int realtimeLength, int historyLength)
{
    Layout l;
    // Frame sizes must not exceed 5, the width of the Layout's arrays.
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
    // Every count starts at the family's word count; types narrow some, as the rain gauge narrows
    // all but recordWords to 1.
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
    // Real time: 4 header + 2 words × 2 + 2 CRC = 10 bytes.
    return Family(frames, 2, 10, 511);
}

DeviceTypeBase::Layout DeviceTypeBase::FamilyB()
{
    // Register reads; a two-byte record count.
    static constexpr FamilyFrames frames{"\x03\x00\x00", 3, "\x03\x00\x37", 3, 14, 8, 4, false, 2, 4};
    // 4 header + 16 × 2 + 2 CRC = 38 bytes; 70 is the longer full reply.
    Layout l = Family(frames, 16, 70, 1044);
    l.direction = DirectionRule::BaseCode109Or144;
    l.chooseElements = true;
    return l;
}

DeviceTypeBase::Layout DeviceTypeBase::FamilyC(int words, int historyLength)
{
    // The same two frames for every type; a 3-byte header in real time.
    static constexpr FamilyFrames frames{"\x03\x00\x00\x00\x04", 5, "\x03\x00\x08\x00\x00", 5, 13, 9, 3, false, 1, 3};
    // Header, words, CRC: 4 words give 3 + 8 + 2 = 13.
    return Family(frames, words, 3 + 2 * words + 2, historyLength);
}

void DeviceTypeBase::BuildRealtimeRequest(QByteArray& out, int address) const
{
    out.clear();
    // Only the address's low byte goes out: 257 is sent as 1.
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
    // A minimum: longer replies pass, and bytes past the words reach only DecodeRealtimeExtras.
    return size >= m_layout.realtimeLength;
}

void DeviceTypeBase::DecodeRealtimeExtras(const unsigned char*, qsizetype, COneData&) const
{
}

void DeviceTypeBase::DecodeRecordTime(const unsigned char* record, COneData& sample) const
{
    // The year byte counts from 2000; records carry no seconds, so second is 0.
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
    // A null status only skips the report; always false, so a caller returns the call directly.
    if (status)
        *status = why;
    return false;
}
