#pragma once

#include "core/registry/StationRecord.h"
#include "core/registry/UserDefEle.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class ElementCatalogue;
class StationSheetModel;

// The station configuration file (.jwb): one station with its user elements,
// for copying a station to another installation. Written in GBK with CRLF
// line ends, as existing installations read it; read as UTF-8 or GBK. A file
// is outside input: every value is checked before anything is stored.
class StationFile
{
public:
    // "<name>_<y><m><d><h><min><s>", each number without leading zeros.
    static QString ProposedName(const QString& facName, const QDateTime& now);

    // The file's bytes for the record and the station's user elements (501 …
    // in order). False (with the offending key in `badKey`) when a text cannot
    // be written in GBK.
    static bool Encode(const CStationRecord& record, const QList<CUserDefEle>& elements, QByteArray& out,
                       QString& badKey);

    struct Contents
    {
        CStationRecord record;           // FacIndex left at 0
        QList<CUserDefEle> elements;     // parent code in `code`, UserEle = the section
    };
    // Reads and checks a file; false with a message text naming the key that is
    // out of range or too long.
    static bool Parse(const QString& path, const ElementCatalogue& catalogue, Contents& out, QString& error);

    // The File page's two operations on the sheet (path already chosen; an
    // empty one shows its message). They show their messages.
    static bool Save(StationSheetModel& sheet, const QString& path);
    static bool Load(StationSheetModel& sheet, const QString& path);

    // Longest value the reader takes (its buffer less the terminator).
    static constexpr int kValueCap = 1023;
};
