#pragma once

#include "core/common/CommonIds.h"

// The numbered strings (module "corvane") of the analysis dialogs and the lists
// they export, print and back up, and those dialogs' ids.
namespace AnalysisIds {

inline constexpr int kDlgDataQuery = 371;
inline constexpr int kDlgWaveChart = 360;          // the element curve
inline constexpr int kDlgEvaporation = 375;        // pan evaporation: the water added
inline constexpr int kDlgWaterAddition = 376;      // … one addition
inline constexpr int kDlgSpecialElements = 377;    // the station and element of the two sheets
inline constexpr int kDlgRainSheet = 378;
inline constexpr int kDlgEvaporationSheet = 379;
inline constexpr int kDlgDayCurves = 380;          // the month curve sheet
inline constexpr int kDlgDayCurveChoice = 382;     // … its station, element, table and month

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
// The server has not said whether a delete committed: it is asked again.
inline constexpr unsigned kStrDeleteUnknown = 20504;

// The daily rainfall and evaporation sheets
inline constexpr unsigned kStrMonthPickerFormat = 224;
inline constexpr unsigned kStrSelectColumn = 294;
inline constexpr unsigned kStrSecondPickerFormat = 295;
inline constexpr unsigned kStrBadWaterAmount = 296;
inline constexpr unsigned kStrDatePickerFormat = 333;
inline constexpr unsigned kStrSheetDate = 334;
inline constexpr unsigned kStrRainTotalHeading = 335;   // %02d: the day's first and last hour
inline constexpr unsigned kStrRainCounting = 336;
inline constexpr unsigned kStrRainItems = 337;          // %d items
inline constexpr unsigned kStrRainTitle = 338;          // %d items
inline constexpr unsigned kStrHourHeading = 339;
inline constexpr unsigned kStrWaterAddedHeading = 342;
inline constexpr unsigned kStrEvaporationHeading = 343;
inline constexpr unsigned kStrEarlierLevelHeading = 344;
inline constexpr unsigned kStrLaterLevelHeading = 345;
inline constexpr unsigned kStrWaterTime = 442;
inline constexpr unsigned kStrAddedWater = 443;
inline constexpr unsigned kStrEvaporationTitle = 457;   // %d items

// The element curves and the month curve sheet
inline constexpr unsigned kStrDefaultCurveElement = 279;
inline constexpr unsigned kStrMonthItem = 280;
inline constexpr unsigned kStrCurveDayLabel = 281;
inline constexpr unsigned kStrCurveSaved = 282;
inline constexpr unsigned kStrCurveTitle = 283;         // %s: the element
inline constexpr unsigned kStrStationNumberTitle = 284;
inline constexpr unsigned kStrMonthTitle = 285;
inline constexpr unsigned kStrSiteNameTitle = 286;
inline constexpr unsigned kStrDayWaveLabel = 287;
inline constexpr unsigned kStrWaveFailed = 328;
inline constexpr unsigned kStrWaveSaved = 329;
inline constexpr unsigned kStrCurveDate = 452;
inline constexpr unsigned kStrCurveData = 453;
inline constexpr unsigned kStrPictureSaveFailed = 10151;   // %s: why

} // namespace AnalysisIds
