/*
 * Numbers that pick the terminal's texts. Control numbers of its one form go with kForm to the
 * dialog-text lookup, and string ids go to Text.
 */
#pragma once

#include <QString>

// The terminal's texts: it speaks Chinese whatever the host's language.
namespace HovrandTexts {

// Passed as the language to every lookup, both for the form's captions and for the string table.
inline constexpr int kLanguage = 0;
inline constexpr int kForm = 1;

// The form's controls (control 0 is its caption).
inline constexpr int kDisplayFrame = 1;
inline constexpr int kHexMode = 2;
inline constexpr int kTextMode = 3;
inline constexpr int kSendFrame = 4;
inline constexpr int kReceiveFrame = 5;
inline constexpr int kTransportFrame = 6;
inline constexpr int kTcp = 7;
inline constexpr int kUdp = 8;
inline constexpr int kParamsFrame = 9;
inline constexpr int kRemoteHostLabel = 10;
inline constexpr int kRemotePortLabel = 11;
inline constexpr int kLocalPortLabel = 12;
inline constexpr int kTimedFrame = 13;
inline constexpr int kMillisecondsLabel = 14;
inline constexpr int kSend = 15;
inline constexpr int kClearReceived = 16;
inline constexpr int kClearSend = 17;
inline constexpr int kStartServer = 18;
inline constexpr int kStopServer = 19;

// String ids for Text; each one names its text by where it is used, in the status line, in message
// boxes or in the receive log.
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
