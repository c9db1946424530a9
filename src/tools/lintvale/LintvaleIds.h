#pragma once

// The web-site setup tool's numbered strings (res/lintvale/strings), and its
// dialogs and their controls (res/lintvale/ui; control 0 is a dialog's caption).
namespace LintvaleIds {

inline constexpr int kDlgMain = 1;
inline constexpr int kDlgStarted = 2;        // the service has started: its address
inline constexpr int kDlgAddress = 3;        // the address for browsers
// kDlgMain: three commands, each beside the text that says what it does
inline constexpr int kStartService = 1;
inline constexpr int kStopService = 2;
inline constexpr int kBrowseAddress = 3;
inline constexpr int kStartText = 2000;
inline constexpr int kStopText = 2001;
inline constexpr int kBrowseText = 2002;
// kDlgStarted and kDlgAddress (their button 1 is OK)
inline constexpr int kOpenLink = 2;
inline constexpr int kAddressLabel = 2000;

inline constexpr unsigned kStrServiceMissing = 1;
inline constexpr unsigned kStrNoBrowserAccess = 2;
inline constexpr unsigned kStrServiceError = 3;       // caption
inline constexpr unsigned kStrOperationFailed = 4;
inline constexpr unsigned kStrServiceStopped = 5;
inline constexpr unsigned kStrWebService = 6;         // caption
inline constexpr unsigned kStrForeignUnit = 8;        // %1: the unit or file
inline constexpr unsigned kStrNoAnswer = 9;           // %1: seconds
inline constexpr unsigned kStrCommandFailed = 10;     // %1: the command, %2: its output
inline constexpr unsigned kStrCannotWrite = 11;       // %1: the file, %2: why
inline constexpr unsigned kStrEndedAtStart = 12;
inline constexpr unsigned kStrProcessNotEnded = 13;   // %1: the process id
inline constexpr unsigned kStrNoLogin = 14;
inline constexpr unsigned kStrListening = 15;         // %1: the address, %2: the port
inline constexpr unsigned kStrEveryInterface = 16;
inline constexpr unsigned kStrPrivilegedPort = 17;
inline constexpr unsigned kStrSystemdService = 18;    // %1: the unit
inline constexpr unsigned kStrBackgroundProcess = 19; // %1: the pid file
inline constexpr unsigned kStrCannotStart = 21;       // %1: the program
inline constexpr unsigned kStrOtherAnswers = 22;      // %1: the address, %2: the port
inline constexpr unsigned kStrSetUpNotRunning = 23;   // %1: the address, %2: the port
inline constexpr unsigned kStrNotRunning = 24;        // %1: the address, %2: the port
inline constexpr unsigned kStrChecking = 25;          // %1: the address, %2: the port
inline constexpr unsigned kStrManagerErrorCaption = 117;
inline constexpr unsigned kStrNoServiceManager = 120; // %1: why
inline constexpr unsigned kStrNoServerProgram = 121;  // %1: the program

} // namespace LintvaleIds
