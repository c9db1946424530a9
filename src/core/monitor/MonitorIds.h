#pragma once

// The numbered strings of the live monitoring (res/corvane/strings/monitor.tsv
// and the shell's tables).
namespace MonitorIds {

inline constexpr unsigned kStrUpdateTime = 133;      // label of an empty curve point
inline constexpr unsigned kStrWeatherStation = 158;  // root of the XML snapshot
inline constexpr unsigned kStrBelowLimit = 173;
inline constexpr unsigned kStrAboveLimit = 174;
inline constexpr unsigned kStrMissed = 348;          // a missing value in the XML snapshot
inline constexpr unsigned kStrTime = 349;            // the time attribute of the XML snapshot
inline constexpr unsigned kStrStoreFailed = 9201;    // a record could not be stored
inline constexpr unsigned kStrNotConnected = 9202;   // the database was never opened

// IDT_ALARM_SOUND: the timer whose expiry stops every alarm sound.
inline constexpr int IDT_ALARM_SOUND = 5000;

} // namespace MonitorIds
