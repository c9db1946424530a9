#pragma once

#include <QString>

// The terminal's texts: it speaks Chinese whatever the host's language.
namespace HovrandTexts {

inline constexpr int kLanguage = 0;
inline constexpr int kForm = 1;

enum Id : unsigned {
    IDS_TITLE = 1,
    IDS_TCP_STARTED = 2,
    IDS_UDP_STARTED = 3,
    IDS_PORT_IN_USE = 4,
    IDS_OTHER_ERROR = 5,
    IDS_ATTENTION = 6,
    IDS_CLIENT_GONE = 7,
    IDS_RECEIVED = 8,
    IDS_SENT = 9,
    IDS_BYTES = 10,
    IDS_ILLEGAL_HEX = 11,
    IDS_NO_UDP_PEER = 12,
    IDS_NO_TCP_CLIENT = 13,
    IDS_INPUT_ERROR = 14,
    IDS_CONNECTED = 15,
    IDS_ALL_INTERFACES = 16,
    IDS_BAD_INTERVAL = 17,
    IDS_TIMER_STOPPED = 18,
    IDS_STOPPED = 19,
};

QString Text(unsigned id);

} // namespace HovrandTexts
