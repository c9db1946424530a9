#pragma once

// The ids of the Corvane program's resources that its code names: menus,
// dialogs, commands and numbered strings (res/corvane). The program's own
// logic below the windows uses them too, so they live beside it.
namespace HostIds {

// Menus
inline constexpr int kMenuMain = 128;     // the frame's menu bar
inline constexpr int kMenuPopups = 328;   // sub-menu 0 the tree's pop-up, 1 the tray's

// Dialogs
inline constexpr int kDlgAbout = 100;
inline constexpr int kDlgLogin = 352;
inline constexpr int kDlgStart = 374;

// Commands
inline constexpr int kCmdDeviceConfig = 32772;
inline constexpr int kCmdCreateDevice = 32774;
inline constexpr int kCmdDeleteDevice = 32776;
inline constexpr int kCmdStartComm = 32779;
inline constexpr int kCmdCloseComm = 32780;
inline constexpr int kCmdAccess = 32805;
inline constexpr int kCmdSqlServer = 32807;
inline constexpr int kCmdDataQuery = 32799;
inline constexpr int kCmdDataStatistics = 32800;
inline constexpr int kCmdWindRose = 32802;
inline constexpr int kCmdAutoRun = 32823;
inline constexpr int kCmdShowMain = 32835;
inline constexpr int kCmdBalloons = 32837;
inline constexpr int kCmdExit = 32841;
inline constexpr int kCmdConnectServer = 32850;   // start the client channel
inline constexpr int kCmdStartServer = 32851;     // start the host channel
inline constexpr int kCmdLanguage = 32867;
inline constexpr int kCmdAbout = 57664;

// Numbered strings
inline constexpr unsigned kStrWelcome = 101;
inline constexpr unsigned kStrClock = 102;
inline constexpr unsigned kStrPrompt = 120;
inline constexpr unsigned kStrRealtimeTab = 132;
inline constexpr unsigned kStrClose = 135;
inline constexpr unsigned kStrFirstLineLabel = 136;   // 136 … 142: the seven status lines
inline constexpr unsigned kStrMinute = 143;
inline constexpr unsigned kStrSecond = 144;
inline constexpr unsigned kStrOpen = 145;
inline constexpr unsigned kStrTip = 158;
inline constexpr unsigned kStrQuit = 176;
inline constexpr unsigned kStrPromptChanged = 215;
inline constexpr unsigned kStrLanguage = 229;
inline constexpr unsigned kStrHistoryTab = 322;
inline constexpr unsigned kStrParamTab = 323;
inline constexpr unsigned kStrAcquisitionMode = 366;
inline constexpr unsigned kStrHostMode = 367;
inline constexpr unsigned kStrClientMode = 368;
inline constexpr unsigned kStrWeatherStation = 386;
inline constexpr unsigned kStrTitle = 57344;
inline constexpr unsigned kStrButtonOk = 9001;        // 9001 … 9007: the message box's buttons
inline constexpr unsigned kStrButtonNo = 9007;
inline constexpr unsigned kStrPasswordError = 9101;
inline constexpr unsigned kStrFolderFailed = 9102;

} // namespace HostIds
