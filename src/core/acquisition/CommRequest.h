#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// What a command asks of a station; it decides how the reply is handled.
namespace CmdType {
inline constexpr int None = -1;             // the empty command
inline constexpr int RealtimeData = 1;      // one real-time record
inline constexpr int History = 2;           // one batch of stored records
inline constexpr int ReadParams = 3;        // device parameters, reply to the requester
inline constexpr int WriteParams = 4;
inline constexpr int ResetAcquisition = 5;  // written without awaiting a reply
inline constexpr int RawStream = 6;         // handled on reply, sent by nobody
inline constexpr int WriteConfig = 7;       // 7 … 11: handled on reply, sent by nobody
inline constexpr int ManualMode = 8;
inline constexpr int AutoMode = 9;
inline constexpr int DataReturn = 10;
inline constexpr int DataReturnAlt = 11;
inline constexpr int RereadAllHistory = 12; // the device sends all its stored history again
} // namespace CmdType

// What a caller hands to a station's communication object. The caller owns it;
// the communication object copies what it needs into the command.
struct tagCommRequest
{
    int type = CmdType::None;
    QPointer<QObject> requester;  // receives parameter and raw replies; null once deleted
    QString caption;              // e.g. "Download real-time data"
};
