#pragma once

#include "core/common/CommonIds.h"

// The numbered strings (module "corvane") of the analysis dialogs and the lists
// they export, print and back up.
namespace AnalysisIds {

inline constexpr int kDlgDataQuery = 371;

using CommonIds::kStrPrompt;
inline constexpr unsigned kStrExporting = 235;
inline constexpr unsigned kStrQueryTitle = 236;
inline constexpr unsigned kStrStatistically = 237;
inline constexpr unsigned kStrExportDone = 238;
inline constexpr unsigned kStrPrintTitle = 244;
inline constexpr unsigned kStrRecordTime = 258;
inline constexpr unsigned kStrStartAfterEnd = 259;
inline constexpr unsigned kStrQuerying = 260;
inline constexpr unsigned kStrRecordCount = 265;
inline constexpr unsigned kStrListEmpty = 266;
inline constexpr unsigned kStrDeleteQuestion = 267;
inline constexpr unsigned kStrDeleting = 268;
inline constexpr unsigned kStrDeleteDone = 269;
inline constexpr unsigned kStrNoFileName = 270;
inline constexpr unsigned kStrBackingUp = 273;
inline constexpr unsigned kStrBackupDone = 274;
inline constexpr unsigned kStrClearingDuplicates = 275;
inline constexpr unsigned kStrRealtimeData = 326;
inline constexpr unsigned kStrHistoryData = 327;
// Texts of this system's own
inline constexpr unsigned kStrFileExists = 9501;
inline constexpr unsigned kStrTooManyPages = 9502;
inline constexpr unsigned kStrDeleteFailed = 9503;
inline constexpr unsigned kStrBackupFailed = 9504;
inline constexpr unsigned kStrExportFailed = 9505;
inline constexpr unsigned kStrPrintedPdf = 9506;
// Station, table and span on every printed page: %1 … %4.
inline constexpr unsigned kStrPrintPageHeader = 20500;
inline constexpr unsigned kStrBackupDuplicateTimes = 20501;
inline constexpr unsigned kStrWritingPdf = 20502;
inline constexpr unsigned kStrCancel = 20503;

} // namespace AnalysisIds
