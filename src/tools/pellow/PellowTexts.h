#pragma once

#include <QString>

// The configuration tool's texts: it speaks Chinese whatever the host's language.
namespace PellowTexts {

inline constexpr int kLanguage = 0;
inline constexpr int kSerialConfig = 1;
inline constexpr int kFrmMain = 2;

enum Id : unsigned {
    IDS_WRITE_QUESTION = 1,
    IDS_TITLE_ATTENTION = 2,
    IDS_TITLE_PROMPT = 3,
    IDS_ILLEGAL_FORM = 4,
    IDS_READ_DONE = 5,
    IDS_READ_ILLEGAL = 6,
    IDS_READ_RETRY = 7,
    IDS_WRITE_RETRY = 8,
    IDS_WRITE_DONE = 9,
    IDS_NO_REPLY = 10,
    IDS_PORT_FAILED = 11,
    IDS_PRODUCT = 12,
    IDS_WAITING = 13,
};

QString Text(unsigned id);
// Defined with the windows.
QString Dialog(int dialog, int control);

} // namespace PellowTexts
