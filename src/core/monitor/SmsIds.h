#pragma once

// The numbered strings of the alarm SMS (res/corvane/strings/sms.tsv).
namespace SmsIds {

inline constexpr int kDlgSmsSettings = 336;

inline constexpr unsigned kStrCaption = 162;          // "SMS cat settings"
inline constexpr unsigned kStrMissingLibrary = 175;
inline constexpr unsigned kStrUser = 313;
inline constexpr unsigned kStrPhoneNumber = 314;
inline constexpr unsigned kStrMobileUser = 315;
inline constexpr unsigned kStrModuleFailed = 316;
inline constexpr unsigned kStrConnecting = 317;
inline constexpr unsigned kStrConnected = 318;        // %s: the modem's model
inline constexpr unsigned kStrConnectFailed = 319;
inline constexpr unsigned kStrDisconnected = 320;
inline constexpr unsigned kStrSaveFailed = 321;
inline constexpr unsigned kStrSaved = 324;
inline constexpr unsigned kStrSelectDelete = 325;
inline constexpr unsigned kStrSmsSent = 10001;        // %s: the number
inline constexpr unsigned kStrSmsFailed = 10002;      // %s: the number
inline constexpr unsigned kStrBadNumber = 10003;      // %s: the number
inline constexpr unsigned kStrNotSentUntilConnect = 20401;
inline constexpr unsigned kStrSmsDropped = 22100;     // %1: how many, %2: the numbers
inline constexpr unsigned kStrSmsLeftAtEnd = 22101;   // %1: how many, %2: the numbers
inline constexpr unsigned kStrSmsWaitsForConnect = 22102;   // %s: the number
inline constexpr unsigned kStrSmsUnconfirmed = 22103;       // %s: the number
inline constexpr unsigned kStrSmsStillWaiting = 22104;      // %1: how many, %2 hours, %3 minutes
inline constexpr unsigned kStrSmsRestored = 22105;          // %1: how many, %2: the numbers
inline constexpr unsigned kStrSmsNotKept = 22106;           // %1: the file, %2: why
inline constexpr unsigned kStrSmsKeptUnreadable = 22107;    // %1: the file, %2: why
inline constexpr unsigned kStrSmsLostAtEnd = 22108;         // %1: how many, %2: the numbers
inline constexpr unsigned kStrSmsRefused = 22109;           // %s: the number
inline constexpr unsigned kStrSmsKeptAside = 22110;         // %1: the file, %2: why, %3: where kept, %4: how many
inline constexpr unsigned kStrDisconnecting = 22111;
inline constexpr unsigned kStrSentBookNotSaved = 22112;     // %1: the file, %2: why
inline constexpr unsigned kStrSentBookUnreadable = 22113;   // %1: the file, %2: why
inline constexpr unsigned kStrSmsFailedMany = 22114;        // %1: how many, %2: the numbers
inline constexpr unsigned kStrSmsOlderKeptAtEnd = 22115;    // %1 how many, %2 the numbers, %3 the file, %4 how many it holds, %5 their numbers
inline constexpr unsigned kStrPortTried = 22130;            // %1: the port and its device

} // namespace SmsIds
