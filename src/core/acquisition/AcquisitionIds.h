#pragma once

// The numbered strings (module "corvane") of the station communication: the
// channels' status lines, the station objects, the device parameter pages, the
// work-mode relay and the logger-disk import; and the dialog ids of the
// parameter pages and the import.
namespace AcquisitionIds {

// Dialogs
inline constexpr int kDlgParamForm = 323;         // the frame of the parameter pages
inline constexpr int kDlgParamsAws16 = 355;       // 16-channel and evaporation stations
inline constexpr int kDlgParamsWind = 356;        // wind speed and direction sensor
inline constexpr int kDlgParamsHandheld = 357;    // handheld, portable and soil
inline constexpr int kDlgParamsRain = 362;        // rain gauge and two-channel device
inline constexpr int kDlgImportHistory = 365;

// Commands and their outcome
inline constexpr unsigned kStrDownloadRealtime = 146;
inline constexpr unsigned kStrDownloadHistory = 147;
inline constexpr unsigned kStrCheckError = 148;
inline constexpr unsigned kStrDownloadFinished = 151;
inline constexpr unsigned kStrReadParams = 210;
inline constexpr unsigned kStrWriteParams = 211;
inline constexpr unsigned kStrSetDone = 212;
inline constexpr unsigned kStrResetAcquisition = 218;
inline constexpr unsigned kStrRereadAllHistory = 228;
inline constexpr unsigned kStrConfigWritten = 435;
inline constexpr unsigned kStrManualMode = 436;
inline constexpr unsigned kStrAutomaticMode = 437;
inline constexpr unsigned kStrDataReturned = 438;
inline constexpr unsigned kStrNextHistoryBatch = 22503;   // %1: the station
// A station's status line, %1 the station, %2 what happened; the Chinese of
// some paths has a blank after the bracket
inline constexpr unsigned kStrStationLine = 22504;
inline constexpr unsigned kStrStationLineBlank = 22505;
inline constexpr unsigned kStrDownloadOutcome = 22506;    // %1: the command, %2: its outcome

// Logger-disk import
inline constexpr unsigned kStrRemovableDisk = 303;       // %s: label, %s: folder
inline constexpr unsigned kStrNothingToImport = 304;
inline constexpr unsigned kStrFileOpenError = 305;       // %s: the file and why

// Work-mode relay
inline constexpr unsigned kStrClientSocketFailed = 370;  // %s: why
inline constexpr unsigned kStrClientConnecting = 371;
inline constexpr unsigned kStrClientConnectFailed = 372; // %s: why
inline constexpr unsigned kStrClientConnected = 373;
inline constexpr unsigned kStrServerDisconnected = 374;
inline constexpr unsigned kStrClientReceiveFailed = 375; // %s: why
inline constexpr unsigned kStrHostSocketFailed = 378;    // %s: why
inline constexpr unsigned kStrHostBindFailed = 379;      // %s: why
inline constexpr unsigned kStrHostListenFailed = 380;    // %s: why
inline constexpr unsigned kStrHostStarted = 381;
inline constexpr unsigned kStrHostWaitFailed = 382;      // %s: why
inline constexpr unsigned kStrRestartHostMode = 383;
inline constexpr unsigned kStrRelayDownloadDone = 384;
inline constexpr unsigned kStrRelayCommunicating = 385;

// Channel status lines: %s the command's caption, %d the port, %s the address
inline constexpr unsigned kStrReplyTimeout = 403;
inline constexpr unsigned kStrNoSerialControl = 404;
inline constexpr unsigned kStrSerialCommunicating = 405;
inline constexpr unsigned kStrSerialSendFailed = 406;
inline constexpr unsigned kStrUnknownError = 407;
inline constexpr unsigned kStrTcpClientDisconnected = 409;
inline constexpr unsigned kStrCommandSent = 410;
inline constexpr unsigned kStrTcpCommunicating = 411;
inline constexpr unsigned kStrTcpClientSendFailed = 412;
inline constexpr unsigned kStrTcpClientConnecting = 415;
inline constexpr unsigned kStrTcpClientConnectFailed = 416;
inline constexpr unsigned kStrTcpClientConnected = 417;
inline constexpr unsigned kStrTcpClientLinkLost = 418;
inline constexpr unsigned kStrTcpClientDataError = 419;
inline constexpr unsigned kStrReplyTimeoutReread = 420;
inline constexpr unsigned kStrHistoryRereadCount = 421;
inline constexpr unsigned kStrHistoryRereadTimeout = 422;
inline constexpr unsigned kStrTcpServerClosed = 424;
inline constexpr unsigned kStrTcpServerSendFailed = 425;
inline constexpr unsigned kStrTcpServerBindFailed = 428;
inline constexpr unsigned kStrTcpServerWaiting = 430;
inline constexpr unsigned kStrTcpServerConnected = 432;
inline constexpr unsigned kStrTcpServerPeerGone = 433;
inline constexpr unsigned kStrTcpServerDataError = 434;

// Texts of this system's own
inline constexpr unsigned kStrBadDeviceClock = 9601;     // %1: the command
inline constexpr unsigned kStrFolderItem = 9602;         // %1: the folder
inline constexpr unsigned kStrChooseDiskFolder = 9603;
inline constexpr unsigned kStrFilesNotOpened = 9604;     // %1: the files
inline constexpr unsigned kStrTooManyFiles = 9605;
inline constexpr unsigned kStrImportFinished = 9606;     // %1 stored, %2 already stored, %3 invalid
inline constexpr unsigned kStrImportCancelled = 9607;    // %1 stored
inline constexpr unsigned kStrImportFailed = 9608;       // %1: why
inline constexpr unsigned kStrNoDiskRecords = 9609;
inline constexpr unsigned kStrNoOneAndHalfStopBits = 9751;
inline constexpr unsigned kStrBadDataBits = 9752;        // %d: the data bits
inline constexpr unsigned kStrCommandResult = 20600;     // %1: the command, %2: its outcome
inline constexpr unsigned kStrImportReadError = 20700;   // %1: the file and why, %2 stored
inline constexpr unsigned kStrImportUnsettled = 20701;   // %1: rows the server has not said it stored

} // namespace AcquisitionIds
