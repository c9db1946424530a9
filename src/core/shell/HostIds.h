#pragma once

#include "core/common/CommonIds.h"
#include "core/registry/RegistryIds.h"
#include "core/storage/StorageIds.h"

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
inline constexpr int kDlgDataBkp = 366;      // backup list
inline constexpr int kDlgDataBkp1 = 367;     // backup/restore progress
inline constexpr int kDlgBkpName = 368;      // backup name
inline constexpr int kDlgDataRcy = 369;      // restore mode

// Commands
inline constexpr int kCmdDeviceConfig = 32772;
inline constexpr int kCmdCreateDevice = 32774;
inline constexpr int kCmdDeleteDevice = 32776;
inline constexpr int kCmdStartComm = 32779;
inline constexpr int kCmdCloseComm = 32780;
inline constexpr int kCmdAccess = 32805;
inline constexpr int kCmdXmlOut = 32811;
// alarm SMS
inline constexpr int kCmdSmsSettings = 32819;
inline constexpr int kCmdSqlServer = 32807;
inline constexpr int kCmdDataQuery = 32799;
inline constexpr int kCmdDataStatistics = 32800;
inline constexpr int kCmdWindRose = 32802;
inline constexpr int kCmdAutoRun = 32823;
inline constexpr int kCmdShowMain = 32835;
inline constexpr int kCmdBalloons = 32837;
inline constexpr int kCmdExit = 32841;
inline constexpr int kCmdImportHistory = 32846;
inline constexpr int kCmdConnectServer = 32850;   // start the client channel
inline constexpr int kCmdStartServer = 32851;     // start the host channel
inline constexpr int kCmdLanguage = 32867;
inline constexpr int kCmdAlarmSettings = 32817;   // the alarm settings window
// Data, Tools and Help menus
inline constexpr int kCmdDataReport = 32803;      // the monthly report program
inline constexpr int kCmdWebServer = 32809;       // the web-site setup tool
inline constexpr int kCmdSerialTerminal = 32786;
inline constexpr int kCmdPortMonitor = 32830;
inline constexpr int kCmdDiskFormat = 32813;      // the logger-disk format tool
inline constexpr int kCmdDataBackup = 32848;
inline constexpr int kCmdHelp = 32827;
inline constexpr int kCmdAbout = 57664;
// Data menu: the element curve and the month curve sheet
inline constexpr int kCmdDataWaveform = 32801;
inline constexpr int kCmdWeatherChart = 32856;

// Numbered strings
inline constexpr unsigned kStrWelcome = 101;
inline constexpr unsigned kStrClock = 102;
using CommonIds::kStrPrompt;
inline constexpr unsigned kStrRealtimeTab = 132;
inline constexpr unsigned kStrClose = 135;
inline constexpr unsigned kStrFirstLineLabel = 136;   // 136 … 142: the seven status lines
inline constexpr unsigned kStrMinute = 143;
inline constexpr unsigned kStrSecond = 144;
inline constexpr unsigned kStrOpen = 145;      // a timed download that is on
inline constexpr unsigned kStrOff = 22501;     // … off (135 is the Close button's)
using RegistryIds::kStrTip;
inline constexpr unsigned kStrQuit = 176;
inline constexpr unsigned kStrPromptChanged = 215;
inline constexpr unsigned kStrLanguage = 229;
inline constexpr unsigned kStrHistoryTab = 322;
inline constexpr unsigned kStrParamTab = 323;
inline constexpr unsigned kStrAcquisitionMode = 366;
inline constexpr unsigned kStrHostMode = 367;
inline constexpr unsigned kStrClientMode = 368;
using RegistryIds::kStrWeatherStation;
inline constexpr unsigned kStrTitle = 57344;
// Frame commands
using RegistryIds::kStrDeviceSheet;
inline constexpr unsigned kStrCannotOpen = 153;
inline constexpr unsigned kStrToolNotSet = 20910;     // %1: the [Tools] key
inline constexpr unsigned kStrToolNotFound = 20911;   // %1: the command, %2: the [Tools] key
inline constexpr unsigned kStrNoHelpViewer = 22500;   // %1: the help document
inline constexpr unsigned kStrOpeningHelp = 22507;
inline constexpr unsigned kStrChangeDb = 156;
inline constexpr unsigned kStrAfterRestart = 157;
inline constexpr unsigned kStrCancelAutoRun = 163;
inline constexpr unsigned kStrAutoRunFailed = 164;
inline constexpr unsigned kStrSetAutoRun = 165;
inline constexpr unsigned kStrShutdownFailed = 166;
inline constexpr unsigned kStrShutdownSkipped = 20604;  // %1: the time, %2: now
// Station operations
inline constexpr unsigned kStrDeleteStationData = 149;
inline constexpr unsigned kStrDeleteStation = 20601;    // %1: the station
// A station delete that did not go through, and one under way.
inline constexpr unsigned kStrDeleteKeptWaiting = 22805;   // %1 station, %2 readings, %3 database
inline constexpr unsigned kStrDeleteKeptRefused = 22806;   // %1 station, %2 database
inline constexpr unsigned kStrDeletePartly = 22807;        // %1 station, %2 database
inline constexpr unsigned kStrDeleteUnderWay = 22808;      // %1 station
inline constexpr unsigned kStrWaitForDelete = 22809;
inline constexpr unsigned kStrDeleteUnknown = 22822;       // %1 station, %2 database
inline constexpr unsigned kStrWaitForDeleteWhy = 22823;    // %1 what it waits for
inline constexpr unsigned kStrNeedSuperuser = 9301;
// Backup and restore
inline constexpr unsigned kStrBkpFileName = 220;
inline constexpr unsigned kStrBkpTime = 221;
inline constexpr unsigned kStrSelectOne = 276;
inline constexpr unsigned kStrSelectDelete = 277;
inline constexpr unsigned kStrConfirmDelete = 278;
inline constexpr unsigned kStrBackingUp = 454;
inline constexpr unsigned kStrRestoring = 455;
inline constexpr unsigned kStrBackupDone = 456;
using StorageIds::kStrBkpBadName;
using StorageIds::kStrBkpExists;
inline constexpr unsigned kStrBackupFailed = 9213;
inline constexpr unsigned kStrRestoreFailed = 9214;
inline constexpr unsigned kStrRestoreDone = 20602;
using StorageIds::kStrBkpUnusable;
using StorageIds::kStrSettingsNotSaved;
using CommonIds::kStrButtonOk;
using CommonIds::kStrButtonNo;
inline constexpr unsigned kStrPasswordError = 9101;
inline constexpr unsigned kStrFolderFailed = 9102;
inline constexpr unsigned kStrAlreadyRunningRaised = 20300;
inline constexpr unsigned kStrAlreadyRunning = 20301;
inline constexpr unsigned kStrDamagedDatabase = 20302;
inline constexpr unsigned kStrDamagedNotMoved = 20303;
inline constexpr unsigned kStrRewritingProgress = 21400;  // %1 of %2 rows
inline constexpr unsigned kStrLocalFallback = 22201;      // status pane: the local file stands in for the server
inline constexpr unsigned kStrLocalFallbackWhy = 22202;   // its tool tip and log line

// The settings dialogs and the monitoring panel
inline constexpr int kDlgDbSetting = 331;
inline constexpr int kDlgShutDown = 337;
inline constexpr int kDlgUserManage = 349;
inline constexpr int kDlgTipsPanel = 358;
inline constexpr int kDlgWorkMode = 364;
inline constexpr int kCmdUserManage = 32781;
inline constexpr int kCmdShutDown = 32825;
inline constexpr int kCmdMonitorPanel = 32839;
inline constexpr int kCmdWorkMode = 32844;
using RegistryIds::kStrElement;
inline constexpr unsigned kStrDbSettings = 155;
inline constexpr unsigned kStrCurrentValue = 179;
using RegistryIds::kStrElementUnit;
inline constexpr unsigned kStrUserName = 196;     // the user list's headings
inline constexpr unsigned kStrPermission = 197;
inline constexpr unsigned kStrCreationTime = 198;
inline constexpr unsigned kStrAdministrators = 199;
inline constexpr unsigned kStrAverageUser = 200;
inline constexpr unsigned kStrDeleteUserQuestion = 201;
inline constexpr unsigned kStrDuplicateUser = 202;
inline constexpr unsigned kStrUserFieldEmpty = 204;
inline constexpr unsigned kStrPasswordMismatch = 205;
inline constexpr unsigned kStrUserModified = 206;
inline constexpr unsigned kStrEnterServer = 288;
inline constexpr unsigned kStrEnterDatabase = 289;
inline constexpr unsigned kStrEnterUser = 290;
inline constexpr unsigned kStrEnterPassword = 291;
inline constexpr unsigned kStrDbFailed = 292;
inline constexpr unsigned kStrDbConnected = 293;
inline constexpr unsigned kStrSaved = 324;
inline constexpr unsigned kStrRestartMode = 365;
inline constexpr unsigned kStrNotPermitted = 9111;
inline constexpr unsigned kStrBadPort = 9112;
inline constexpr unsigned kStrBadAddress = 9113;
inline constexpr unsigned kStrDbTimedOut = 9114;

} // namespace HostIds
