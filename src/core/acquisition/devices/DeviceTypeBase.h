#pragma once

#include "core/acquisition/DeviceType.h"

#include <array>
#include <vector>

class StationLookup;
struct StationScaling;

// The decode pipeline every device type shares: length test, CRC, header,
// words, station look-up, scaling and the direction rule. A type is described
// by its Layout; the few things that do not fit a table are virtual hooks.
// Every byte read is checked against the received size, so no reply, however
// short, long or garbled, is read past its end.
class DeviceTypeBase : public ICDeviceType
{
public:
    bool FillElementList(const CStationRecord* station, QList<ElementListRow>* list) const override;
    void BuildRealtimeRequest(QByteArray& out, int address) const override;
    int RealtimeReplyLength() const override;
    bool DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex,
                        ParseStatus* status = nullptr) const override;
    // The real-time decode driven by the Layout alone: what DecodeRealtime
    // does unless a type decodes its fixed reply shape with DecodeRealtimeAs.
    bool DecodeRealtimeByLayout(QByteArrayView reply, COneData& sample, int FacIndex,
                                ParseStatus* status = nullptr) const;
    void BuildHistoryRequest(QByteArray& out, int address) const override;
    int HistoryReplyLength() const override;
    bool ParseHistory(QByteArray& reply, QList<COneData>& out, int FacIndex,
                      ParseStatus* status = nullptr) const override;
    // The history parse with every record decoded by the Layout alone: what
    // ParseHistory does unless a type set a record shape (UseHistoryShape).
    bool ParseHistoryByLayout(QByteArray& reply, QList<COneData>& out, int FacIndex,
                              ParseStatus* status = nullptr) const;
    int ReadParamReplyLength() const override;
    int WriteParamReplyLength() const override;

protected:
    enum class DirectionRule
    {
        None,
        OwnCode109,       // the channel's own code is 109
        BaseCode109Or144, // the channel's code mapped to its parent is 109 or 144
    };

    struct Layout
    {
        // Request frames: the bytes after the address, before the CRC.
        std::array<char, 5> realtimeRequest{};
        int realtimeRequestSize = 0;
        std::array<char, 5> historyRequest{};
        int historyRequestSize = 0;

        int realtimeLength = 0;
        int historyLength = 0;
        int readParamLength = 0;
        int writeParamLength = 0;

        int realtimeHeader = 4;     // bytes before the first real-time word
        bool lowByteFirst = false;  // word byte order
        int countBytes = 1;         // width of the history record count at byte 4
        int historyTail = 3;        // a record must start before the last this-many bytes
        int recordWords = 0;        // words per history record (record size 5 + 2 × this)
        int wordsDecoded = 0;       // words per sample that go to raw
        int channelsValued = 0;     // channels 1 … this are valued by the common rule
        int historyDotsChannels = 0; // channels 1 … this get decimals in a history sample
        DirectionRule direction = DirectionRule::None;

        // Which real-time hooks the type overrides; the others are not called,
        // as a short reply decodes in little more than the time of a call.
        bool ownRealtimeLengths = false; // AcceptsRealtimeLength
        bool realtimeExtras = false;     // DecodeRealtimeExtras
        bool extraChannels = false;      // ValueExtraChannels
        bool ownRecordTime = false;      // DecodeRecordTime

        // Element rows: a fixed table, or the station's own codes when null.
        const int* fixedCodes = nullptr;
        int rows = 0;
        bool chooseElements = false; // rows are drop-downs, looked up by code range
    };

    // What a frame family fixes besides the words of its types.
    struct FamilyFrames
    {
        const char* realtimeRequest;
        int realtimeRequestSize;
        const char* historyRequest;
        int historyRequestSize;
        int readParamLength;
        int writeParamLength;
        int realtimeHeader;
        bool lowByteFirst;
        int countBytes;
        int historyTail;
    };
    static Layout Family(const FamilyFrames& frames, int words, int realtimeLength, int historyLength);

    // The three frame families; each type adjusts what differs.
    static Layout FamilyA();
    static Layout FamilyB();
    static Layout FamilyC(int words, int historyLength);

    DeviceTypeBase(StationLookup* lookup, const Layout& layout);

    // The real-time decode of a type whose reply shape is known when compiling:
    // a least length, a fixed number of words (all there once the length is),
    // the first Valued of them valued by the common rule (the Layout's extra
    // channels after them), no extra bytes. A short reply's decode is
    // mostly per-frame work, which then folds into straight-line code that
    // writes only the words of the reply and the decimals. It answers
    // exactly what DecodeRealtimeByLayout answers for the matching Layout; the
    // instances a type may use are listed in DeviceTypeRealtime.cpp.
    template <int Length, int Words, int Header, bool LowByteFirst, DirectionRule Direction, int Valued = Words>
    bool DecodeRealtimeAs(QByteArrayView reply, COneData& sample, int FacIndex, ParseStatus* status) const;

    // History records whose words all lie in the reply decoded by a shape
    // known when compiling, as DecodeRealtimeAs does for a real-time reply:
    // Words words of each record read, the first Valued valued by the common
    // rule. It answers exactly what the Layout answers; a type sets it in its
    // constructor, and the instances are listed in DeviceTypeHistory.cpp.
    template <int Words, bool LowByteFirst, DirectionRule Direction, int Valued = Words>
    void UseHistoryShape();

    // Whether a real-time reply of this size is decoded at all.
    virtual bool AcceptsRealtimeLength(qsizetype size) const;
    // Bytes of a real-time reply beyond the channel words (the reply passed
    // the length test), written whatever the reply holds: the sample is reused.
    virtual void DecodeRealtimeExtras(const unsigned char* reply, qsizetype size, COneData& sample) const;
    // Year … minute from the five leading bytes of a history record.
    virtual void DecodeRecordTime(const unsigned char* record, COneData& sample) const;
    // Values of channels past channelsValued, from raw.
    virtual void ValueExtraChannels(COneData& sample, const StationScaling& scaling) const;

    // The common rule: 0x7FFF is no value; otherwise the signed word × ratio + offset.
    static double ScaledWord(int raw, double ratio, double offset)
    {
        if ((raw & 0xFFFF) == 0x7FFF)
            return 32767.0;
        return static_cast<qint16>(raw & 0xFFFF) * ratio + offset;
    }

private:
    template <int Length, int Words, int Header, bool LowByteFirst, DirectionRule Direction, int Valued>
    bool DecodeRealtimeAsChecked(QByteArrayView reply, COneData& sample, int FacIndex, ParseStatus* status) const;
    template <int Length, int Words, int Header, bool LowByteFirst, DirectionRule Direction, int Valued>
    bool DecodeRealtimeFast(QByteArrayView reply, COneData& sample, int FacIndex, ParseStatus* status) const;
    template <int Words, int Header, bool LowByteFirst, DirectionRule Direction, int Valued>
    void DecodeShaped(const char* reply, const StationScaling& scaling, COneData& sample) const;
    template <int Words, bool LowByteFirst, DirectionRule Direction, int Valued>
    static void ShapedWords(const unsigned char* p, const StationScaling& scaling, COneData& sample);

    // Where a history reply's records lie: `records` records of `recordSize`
    // bytes from `first` on, the first `whole` of them with all their words
    // before the CRC, `words` words read of each.
    struct RecordSpan
    {
        const unsigned char* data;
        qsizetype size;
        qsizetype first;
        qsizetype recordSize;
        qsizetype records;
        qsizetype whole;
        int words;
    };
    // Makes `out` the samples of every record of `span`.
    using RecordDecoder = void (*)(const DeviceTypeBase& type, const RecordSpan& span, const StationScaling& scaling,
                                   QList<COneData>& out);
    template <int Words, bool LowByteFirst, DirectionRule Direction, int Valued>
    static void DecodeShapedRecords(const DeviceTypeBase& type, const RecordSpan& span, const StationScaling& scaling,
                                    QList<COneData>& out);
    template <int Words, bool LowByteFirst, DirectionRule Direction, int Valued>
    COneData ShapedSample(const RecordSpan& span, qsizetype n, const StationScaling& own) const;
    static void DecodeLayoutRecords(const DeviceTypeBase& type, const RecordSpan& span, const StationScaling& scaling,
                                    QList<COneData>& out);
    bool ParseHistoryWith(RecordDecoder shaped, QByteArray& reply, QList<COneData>& out, int FacIndex,
                          ParseStatus* status) const;
    // A record's time, decimals and valid: what every history sample takes besides its words.
    void RecordCommon(const unsigned char* record, const int (&dots)[16], COneData& sample) const;
    // Record n of the span decoded by the Layout alone (words cut off by the CRC left without value).
    void LayoutRecord(const RecordSpan& span, qsizetype n, const StationScaling& scaling, const int (&dots)[16],
                      COneData& sample) const;
    void HistoryDots(const StationScaling& scaling, int (&dots)[16]) const;

    // The table of a station kept from an earlier reply, or null.
    const StationScaling* KeptScaling(int FacIndex) const;
    void KeepScaling(int FacIndex, const StationScaling* scaling) const;

    bool Refuse(ParseStatus* status, ParseStatus why) const;
    bool CheckFrame(QByteArrayView reply, int FacIndex, ParseStatus* status) const;
    bool RefuseCrc(int FacIndex, ParseStatus* status) const;
    void ValueChannels(COneData& sample, const StationScaling& scaling, int wordsRead) const;
    void FillRowElement(ElementListRow& row, int FacIndex) const;

    StationLookup* m_lookup;
    Layout m_layout;
    RecordDecoder m_shapedRecords = nullptr;
    // The look-up's tables by station number, while its stamp is m_keptStamp.
    mutable std::vector<const StationScaling*> m_kept;
    mutable quint64 m_keptStamp = 0;
};
