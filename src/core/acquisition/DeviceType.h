#pragma once

#include "core/acquisition/OneData.h"
#include "core/registry/ElementListRow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class CStationRecord;

// Why a parse operation answered false. The bool stays what callers branch on;
// this lets the history download tell a refused reply from the end of the
// stored data, which both used to look like an empty batch.
enum class ParseStatus
{
    Decoded,     // true: samples appended
    NoLookup,    // no station list to decode against; the reply is untouched
    WrongLength, // too short (or not a length the type sends); the reply is untouched
    CrcError,    // checksum mismatch: the station's status text was set, the reply emptied
    NoStation,   // no station with that number; the reply emptied
    NoRecords,   // a history reply with record count 0, the end of a download; the reply emptied
};

// Everything that depends on a station's device type. The nine implementations
// hold no data of their own besides the look-up they decode against.
class ICDeviceType
{
public:
    virtual ~ICDeviceType() = default;

    // The rows of a station's channels as its Elements page shows them, each
    // with the code the station stored; without a station, the codes a
    // station of this type starts with (the type's own, or no element).
    virtual bool FillElementList(const CStationRecord* station, QList<ElementListRow>* list) const = 0;
    virtual void BuildRealtimeRequest(QByteArray& out, int address) const = 0;
    virtual int RealtimeReplyLength() const = 0;
    // A real-time reply decoded into the station's sample. On true it writes
    // what a reply of this type carries: the raw words and values of its
    // channels, its extras where it has them, every channel's decimals and
    // `valid`. The rest (channels the type has not, the status bits, the
    // time, which the receiving side stamps) keeps what it held, so the sample
    // is a fresh one or one this type filled before: the receiving side keeps
    // one per station and makes it afresh when the station's type changes.
    // On false nothing is written. The reply is only read, never kept.
    virtual bool DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex,
                                ParseStatus* status = nullptr) const = 0;
    // A fresh sample as a list: emptied, then the one sample appended on true.
    // A reply refused as damaged or for no station is emptied, as the history
    // parse does.
    bool ParseRealtime(QByteArray& reply, QList<COneData>& out, int FacIndex,
                       ParseStatus* status = nullptr) const
    {
        out.clear();
        COneData sample;
        ParseStatus why = ParseStatus::Decoded;
        const bool decoded = DecodeRealtime(reply, sample, FacIndex, &why);
        if (status)
            *status = why;
        if (!decoded) {
            if (why == ParseStatus::CrcError || why == ParseStatus::NoStation)
                reply.clear();
            return false;
        }
        out.append(sample);
        return true;
    }
    virtual void BuildHistoryRequest(QByteArray& out, int address) const = 0;
    virtual int HistoryReplyLength() const = 0;
    virtual bool ParseHistory(QByteArray& reply, QList<COneData>& out, int FacIndex,
                              ParseStatus* status = nullptr) const = 0;
    virtual int ReadParamReplyLength() const = 0;
    virtual int WriteParamReplyLength() const = 0;
};
