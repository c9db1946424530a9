#pragma once

#include "core/acquisition/DeviceType.h"

#include <array>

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
    void BuildHistoryRequest(QByteArray& out, int address) const override;
    int HistoryReplyLength() const override;
    bool ParseHistory(QByteArray& reply, QList<COneData>& out, int FacIndex,
                      ParseStatus* status = nullptr) const override;
    int ReadParamReplyLength() const override;
    int WriteParamReplyLength() const override;

    // What a device type is, as a table: its frames and how its words map to channels.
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

        // Element rows: a fixed table, or the station's own codes when null.
        const int* fixedCodes = nullptr;
        int rows = 0;
        bool chooseElements = false; // rows are drop-downs, looked up by code range
    };

protected:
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

    // Whether a real-time reply of this size is decoded at all.
    virtual bool AcceptsRealtimeLength(qsizetype size) const;
    // Bytes of a real-time reply beyond the channel words (the reply passed
    // the length test), written whatever the reply holds: the sample is reused.
    virtual void DecodeRealtimeExtras(const unsigned char* reply, qsizetype size, COneData& sample) const;
    // Year … minute from the five leading bytes of a history record.
    virtual void DecodeRecordTime(const unsigned char* record, COneData& sample) const;
    // Values of channels past channelsValued, from raw.
    virtual void ValueExtraChannels(COneData& sample, const StationScaling& scaling) const;

private:
    bool Refuse(ParseStatus* status, ParseStatus why) const;
    bool CheckFrame(QByteArrayView reply, int FacIndex, ParseStatus* status) const;
    void FillRowElement(ElementListRow& row, int FacIndex) const;

    StationLookup* m_lookup;
    Layout m_layout;
};
