/*
 * Declares the numbers that select the tool's texts. Text looks up a string by Id, and Dialog
 * looks up a control's text by a dialog number and a control number, both always in kLanguage.
 * Control numbers only need to be unique within their dialog, which is why kDeviceLabel and
 * kVersionText can share a value. Both functions return a QString by value, so callers can use
 * arg() on the result directly.
 */
#pragma once

#include <QString>

// The format tool's texts: it speaks Chinese whatever the host's language.
namespace BrenmoorTexts {

inline constexpr int kLanguage = 0;
inline constexpr int kMainDialog = 102;
inline constexpr int kAboutDialog = 100;

// The main dialog's controls (control 0 is a dialog's caption).
inline constexpr int kDeviceLabel = 2000;
inline constexpr int kFormatDisk = 1001;
inline constexpr int kCreateFiles = 1002;
inline constexpr int kAbout = 1003;
inline constexpr int kProgressText = 1004;
// The About box's
inline constexpr int kVersionText = 2000;

// Each Id selects one string from the module's string table; some of them are format strings
// filled in with arg().
enum Id : unsigned {
    IDS_DRIVE_ITEM = 1,
    IDS_NO_DISK = 2,
    IDS_ERROR = 3,
    IDS_FORMAT_QUESTION = 4,
    IDS_PROMPT = 5,
    IDS_CFG_FAILED = 6,
    IDS_DATA_FAILED = 7,
    IDS_DONE = 8,
    IDS_PROGRESS = 9,
    IDS_ABOUTBOX = 10,
    IDS_FORMAT_DETAILS = 11,
    IDS_CANNOT_FORMAT = 12,
    IDS_REASON_GONE = 13,
    IDS_REASON_NOT_VOLUME = 14,
    IDS_REASON_NOT_REMOVABLE = 15,
    IDS_REASON_SYSTEM = 16,
    IDS_REASON_READ_ONLY = 17,
    IDS_DEVICE_CHANGED = 18,
    IDS_FORMAT_FAILED = 19,
    IDS_FORMAT_DONE = 20,
    IDS_HOLDS_RECORDS = 21,
    IDS_BUSY = 22,
    IDS_LENGTH_FAILED = 23,
    IDS_SYNC_FAILED = 24,
    IDS_FORMATTING = 25,
    IDS_NONE = 26,
    IDS_NOT_FOUND = 27,
    IDS_TIMED_OUT = 28,
    IDS_CHOOSE_DISK = 29,
    IDS_HOLDS_UNREADABLE = 30,
};

QString Text(unsigned id);
QString Dialog(int dialog, int control);

} // namespace BrenmoorTexts
