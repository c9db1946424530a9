#include "core/acquisition/devices/DeviceTypeBase.h"

#include "core/registry/StationLookup.h"
#include "core/common/ModbusCrc.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// The fields after the arrays of a fresh real-time sample: no status bits,
// valid, 2000-01-01 00:00:00.
inline void FreshTail(COneData& s)
{
    s.status.fill(0);
    s.valid = 1;
    s.year = 2000;
    s.month = 1;
    s.day = 1;
    s.hour = 0;
    s.minute = 0;
    s.second = 0;
}

// The station's decimals and no extras or flags: what every real-time sample holds.
inline void FreshDecimals(COneData& s, const int (&dots)[16])
{
    std::memcpy(s.dots.data(), dots, sizeof dots);
    s.extra.fill(0);
    s.flags.fill(0);
}

// What Reset and then copying the station's decimals leave, each field written once.
inline void FreshSample(COneData& s, const int (&dots)[16])
{
    s.raw.fill(kNoValueWord);
    s.value.fill(32767.0);
    FreshDecimals(s, dots);
    FreshTail(s);
}

// A whole real-time sample from the first Words words and their values. With
// Words known when compiling, the loops unfold into plain stores that the
// compiler merges as wide as the processor allows.
template <int Words>
inline void ShapedSample(COneData& s, const int (&words)[16], const double (&values)[16], const int (&dots)[16])
{
    static_assert(Words >= 1 && Words <= 16);
    for (int i = 0; i < 16; ++i)
        s.value[i] = i < Words ? values[i] : 32767.0;
    for (int i = 0; i < 16; ++i)
        s.raw[i] = i < Words ? words[i] : kNoValueWord;
    FreshDecimals(s, dots);
    FreshTail(s);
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

template <int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction>
[[gnu::always_inline]] inline void DeviceTypeBase::DecodeShaped(const char* reply, const StationScaling& scaling,
                                                                COneData& sample)
{
    const auto* p = reinterpret_cast<const unsigned char*>(reply) + Header;
    int words[16];
    double values[16];
    unsigned large = 0;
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
    return DecodeRealtimeFast<Length, Words, Header, LowByteFirst, Direction>(reply, sample, FacIndex, status);
}

// The usual reply: the exact length, a station seen before, an intact CRC.
// This path makes no call, so it keeps everything in registers.
template <int Length, int Words, int Header, bool LowByteFirst, DeviceTypeBase::DirectionRule Direction>
[[gnu::always_inline]] inline bool DeviceTypeBase::DecodeRealtimeFast(QByteArray& reply, COneData& sample,
                                                                      int FacIndex, ParseStatus* status) const
{
    if (reply.size() == Length && m_lookup) {
        const char* bytes = reply.constData();
        const StationScaling* scaling = KeptScaling(FacIndex);
        if (scaling && CheckModbusCrc(bytes, Length)) {
            DecodeShaped<Words, Header, LowByteFirst, Direction>(bytes, *scaling, sample);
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
    DecodeShaped<Words, Header, LowByteFirst, Direction>(bytes, *scaling, sample);
    if (status)
        *status = ParseStatus::Decoded;
    return true;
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
    // A record starts before the last historyTail bytes, and one whose time
    // bytes would run past the reply is not a record.
    const qsizetype startEnd = std::min(startLimit, size - kRecordTimeBytes + 1);
    const qsizetype fit = startEnd > first ? (startEnd - first + recordSize - 1) / recordSize : 0;
    const qsizetype records = std::min<qsizetype>(count, fit);

    // Every record's fresh sample made at once (stores of constants only),
    // where appending them one by one cost as much as decoding them.
    out.resize(records);
    COneData* sample = out.data();

    qsizetype pos = first;
    for (qsizetype n = 0; n < records; ++n, pos += recordSize, ++sample) {
        sample->valid = 1;
        std::copy_n(std::begin(scaling->dots), dotsChannels, sample->dots.begin());
        DecodeRecordTime(data + pos, *sample);
        const int read = ReadWords(data, size - 2, pos + kRecordTimeBytes, words, m_layout.lowByteFirst, sample->raw);
        ValueChannels(*sample, *scaling, read);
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
