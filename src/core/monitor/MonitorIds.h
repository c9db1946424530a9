#pragma once

#include "core/acquisition/AcquisitionIds.h"
#include "core/registry/RegistryIds.h"

// The numbered strings of the live monitoring (res/corvane/strings/monitor.tsv
// and the shell's tables), and the dialog ids of its windows.
namespace MonitorIds {

// Dialogs
inline constexpr int kDlgHistoryPage = 322;   // the history download page
inline constexpr int kDlgXmlOut = 333;
inline constexpr int kDlgAlarmSettings = 338;
inline constexpr int kDlgAlarmPopup = 383;

inline constexpr unsigned kStrUpdateTime = 133;      // label of an empty curve point
inline constexpr unsigned kStrWeatherStation = 158;  // root of the XML snapshot
inline constexpr unsigned kStrBelowLimit = 173;
inline constexpr unsigned kStrAboveLimit = 174;
inline constexpr unsigned kStrMissed = 348;          // a missing value in the XML snapshot
inline constexpr unsigned kStrTime = 349;            // the time attribute of the XML snapshot
inline constexpr unsigned kStrStoreFailed = 9201;    // a record could not be stored
inline constexpr unsigned kStrNotConnected = 9202;   // the database was never opened
// A database that cannot store: its readings are kept until it can again.
inline constexpr unsigned kStrStoreWaiting = 20000;  // status: the store fails, readings wait
inline constexpr unsigned kStrKeptDropped = 20001;   // the oldest kept readings dropped (the bound)
inline constexpr unsigned kStrStoreBack = 20002;     // the store works again, kept readings written
inline constexpr unsigned kStrStoreFailing = 20004;  // log: the store fails, readings are kept
inline constexpr unsigned kStrKeptDroppedMore = 20005;   // ... more dropped since the last line (a long fault)
inline constexpr unsigned kStrKeptDroppedInAll = 20006;  // ... dropped in all while the database failed
inline constexpr unsigned kStrWaitingForOther = 20007;   // status: %1 readings wait for database %2, not in use
inline constexpr unsigned kStrStoreWaitingWhy = 20040;   // status: the above, the database, what fails
inline constexpr unsigned kStrStoreDraining = 20041;     // status: the databases store, %1 readings on their way
// The spool that keeps them on the disk, across an end of the program.
inline constexpr unsigned kStrSpoolFound = 22000;         // an earlier run's readings wait in the spool
inline constexpr unsigned kStrSpoolDrained = 22001;       // ... and are all stored now
inline constexpr unsigned kStrSpoolKeptAtEnd = 22002;     // the program ends: readings kept in the spool
inline constexpr unsigned kStrRealtimeLostAtEnd = 22003;  // ... real-time readings neither stored nor kept
inline constexpr unsigned kStrHistoryLostAtEnd = 22004;   // ... history records neither stored nor kept
inline constexpr unsigned kStrDownloadPaused = 22005;     // %1 station: no next batch could be kept
inline constexpr unsigned kStrDownloadGoesOn = 22006;     // %1 station: its batches can be kept again
inline constexpr unsigned kStrSpoolItemUnreadable = 22007;
inline constexpr unsigned kStrSpoolDamaged = 22008;       // %1 file, %2 bytes, %3 the name it is kept as
inline constexpr unsigned kStrSpoolGivenUp = 22009;       // %1 readings of file %2
inline constexpr unsigned kStrSpoolGivenUpUncounted = 22010;  // %1 readings and %2 items of file %3
inline constexpr unsigned kStrSpoolCutShort = 22011;      // %1 file: its last item, torn by a kill, cut off
inline constexpr unsigned kStrSpoolForOther = 22012;      // %1 readings kept for %2, a database not in use
inline constexpr unsigned kStrHistoryStillFailing = 22013;   // %1 database, %2 more, %3 in all, %4 the last error
inline constexpr unsigned kStrHistoryStoredAgain = 22014;    // %1 database, %2 failed attempts in all
inline constexpr unsigned kStrSpoolUnwritable = 22015;       // %1 database, %2 why
inline constexpr unsigned kStrSpoolStillUnwritable = 22016;  // %1 database, %2 more, %3 in all, %4 the last error
inline constexpr unsigned kStrSpoolWrittenAgain = 22017;     // %1 database, %2 failed writes in all
inline constexpr unsigned kStrSpoolUnread = 22018;           // %1 spool files the end left unread
// A station delete, carried out by the intake's writer.
inline constexpr unsigned kStrStationDeletedRows = 22800;  // %1 station, %2 its readings, %3 database: deleted
inline constexpr unsigned kStrStationDeletedKept = 22801;  // ... kept under number 0
inline constexpr unsigned kStrStationDeleteEnded = 22802;  // %1 station: the end came first, it is kept
inline constexpr unsigned kStrDeleteDataNotInUse = 22803;  // why the data database cannot say whether it took it
inline constexpr unsigned kStrDeleteRecordDamaged = 22804; // %1 the record's file, %2 why
inline constexpr unsigned kStrDeleteUnknown = 22810;       // %1 station, %2 database, %3 why: not known yet
inline constexpr unsigned kStrDeleteUnfinished = 22811;    // %1 station, %2 database, %3 why: still to take it
inline constexpr unsigned kStrDeleteFinished = 22812;      // %1 station: done in every database
inline constexpr unsigned kStrDeleteRefused = 22813;       // %1 station, %2 database, %3 why
inline constexpr unsigned kStrDeleteRefusedWaiting = 22814;   // %1 station, %2 readings, %3 database, %4 why
inline constexpr unsigned kStrDeleteRefusedForOther = 22815;  // %1 station, %2 readings, %3 database not in use
inline constexpr unsigned kStrDeleteHeldKept = 22816;      // %1 station, %2 readings kept for the next start
inline constexpr unsigned kStrDeleteHeldLost = 22817;      // %1 station, %2 readings, %3 why
inline constexpr unsigned kStrHeldUnreadable = 22818;      // %1 file, %2 why
inline constexpr unsigned kStrDeleteResumed = 22819;       // %1 station: the last run's delete goes on
inline constexpr unsigned kStrDeleteStateUnknown = 22820;  // status: %1 station, %2 database
inline constexpr unsigned kStrDeleteStateUnfinished = 22821;   // status: %1 station, %2 databases

// History storage and the history and alarm-settings windows.
inline constexpr unsigned kStrHistoryNotStored = 9951;  // a history batch could not be stored
inline constexpr unsigned kStrHistoryRowFailed = 9952;  // one history record was refused
using RegistryIds::kStrNotEmpty;
using AcquisitionIds::kStrDownloadHistory;
inline constexpr unsigned kStrLimitsReversed = 152;
inline constexpr unsigned kStrSelectOneItem = 167;
inline constexpr unsigned kStrSaveSucceeded = 168;
inline constexpr unsigned kStrSaveFailed = 169;
inline constexpr unsigned kStrWavFilter = 170;
inline constexpr unsigned kStrUpperLimit = 171;
inline constexpr unsigned kStrLowerLimit = 172;
inline constexpr unsigned kStrSetDownloadTiming = 346;
inline constexpr unsigned kStrSetCorrectTime = 347;
inline constexpr unsigned kStrHistoryCountZero = 362;
inline constexpr unsigned kStrHistoryCount = 363;
inline constexpr unsigned kStrBadSoundPath = 9953;      // a ';' in the sound file path
inline constexpr unsigned kStrCannotPlaySound = 20402;  // %s: the file (Audition)
inline constexpr unsigned kStrNoAudioOutput = 20403;
inline constexpr unsigned kStrAlarmSoundLog = 20404;    // %s: why (log, once per run)

// The alarm pop-up
inline constexpr unsigned kStrValueLine = 306;       // current/limit value with decimals and unit
inline constexpr unsigned kStrAboveSetValue = 307;   // %s: the element
inline constexpr unsigned kStrBelowSetValue = 308;   // %s: the element
inline constexpr unsigned kStrAlarmLine = 309;       // %s: the element
inline constexpr unsigned kStrTimeLine = 310;        // %s: the time

// The XML snapshot's settings
inline constexpr unsigned kStrChooseFolder = 330;
inline constexpr unsigned kStrInvalidFolder = 331;
inline constexpr unsigned kStrEmptyPath = 332;
inline constexpr unsigned kStrXmlWriteFailed = 20405;   // %s: why
// The snapshot's rebuilds, in the log.
inline constexpr unsigned kStrXmlUnwritable = 20410;       // %1 file, %2 why
inline constexpr unsigned kStrXmlStillUnwritable = 20411;  // %1 file, %2 more, %3 in all, %4 the last reason
inline constexpr unsigned kStrXmlWrittenAgain = 20412;     // %1 file, %2 failed rebuilds in all

// IDT_ALARM_SOUND: the timer whose expiry stops every alarm sound.
inline constexpr int IDT_ALARM_SOUND = 5000;

} // namespace MonitorIds
