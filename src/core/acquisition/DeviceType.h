#pragma once

#include "core/acquisition/OneData.h"
#include "core/registry/ElementListRow.h"

#include <QByteArray>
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

    virtual bool FillElementList(const CStationRecord* station, QList<ElementListRow>* list) const = 0;
    virtual void BuildRealtimeRequest(QByteArray& out, int address) const = 0;
    virtual int RealtimeReplyLength() const = 0;
    // A real-time reply decoded into the caller's sample, which is written in
    // full on true and left as it was on false. The receiving side calls this
    // once per reply, so nothing here allocates past a station's first reply.
    virtual bool DecodeRealtime(QByteArray& reply, COneData& sample, int FacIndex,
                                ParseStatus* status = nullptr) const = 0;
    // The same as a list: emptied, then the one sample appended on true.
    bool ParseRealtime(QByteArray& reply, QList<COneData>& out, int FacIndex,
                       ParseStatus* status = nullptr) const
    {
        out.clear();
        COneData sample;
        if (!DecodeRealtime(reply, sample, FacIndex, status))
            return false;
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
