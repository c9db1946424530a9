#pragma once

// The numbered strings (module "corvane") of the connections, the start-up
// database check, the data file's rewrite and the backups.
namespace StorageIds {

inline constexpr unsigned kStrFallbackBecause = 387;   // %s: why the server cannot be used
inline constexpr unsigned kStrDbConnectFailed = 388;   // caption
inline constexpr unsigned kStrFallbackToLocal = 389;
inline constexpr unsigned kStrDeviceTypeFile = 461;    // "Lang/fac.ini" by language
inline constexpr unsigned kStrElementFile = 462;       // "Lang/elepro.ini" by language
inline constexpr unsigned kStrBkpBadName = 9211;
inline constexpr unsigned kStrBkpExists = 9212;
inline constexpr unsigned kStrBkpUnusable = 9216;
inline constexpr unsigned kStrChangedSinceBackup = 21700;
inline constexpr unsigned kStrDbFileMissing = 9401;    // %s: the file
inline constexpr unsigned kStrNoPostgresDriver = 9402;
inline constexpr unsigned kStrDbNotOpen = 9403;
inline constexpr unsigned kStrNoAnswer = 9420;         // %1: seconds a statement waited for the server
inline constexpr unsigned kStrBadSslMode = 20310;      // %s: the mode
inline constexpr unsigned kStrBadSslRootCert = 20311;  // %s: the file name
inline constexpr unsigned kStrRewriteNeedsSpace = 21401;
inline constexpr unsigned kStrRewriteFailed = 21402;
inline constexpr unsigned kStrPwdUnreadable = 22200;   // the server's stored password, another user's key
inline constexpr unsigned kStrSettingsNotSaved = 22300; // %1 the settings file, %2 why
inline constexpr unsigned kStrDatabaseFile = 22301;    // %1 a database file's path

} // namespace StorageIds
