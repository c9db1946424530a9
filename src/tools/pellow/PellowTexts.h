#pragma once

#include <QString>

// The configuration tool's texts: it speaks Chinese whatever the host's language.
namespace PellowTexts {

inline constexpr int kLanguage = 0;
inline constexpr int kSerialConfig = 1;
inline constexpr int kFrmMain = 2;

// The controls of kSerialConfig (control 0 is a form's caption).
inline constexpr int kSerialPortLabel = 1;
inline constexpr int kSerialBaudLabel = 2;
inline constexpr int kSerialOk = 3;
inline constexpr int kSerialCancel = 4;

// The controls of kFrmMain: the tabs, the fields' labels and the range hints
// after them, the buttons and the menus.
inline constexpr int kBasicTab = 10;
inline constexpr int kAdvancedTab = 11;
inline constexpr int kServerGroup = 20;
inline constexpr int kDomainName = 21;
inline constexpr int kStaticIp = 22;
inline constexpr int kServerPortLabel = 23;
inline constexpr int kServerPortHint = 24;
inline constexpr int kTriggerLabel = 25;
inline constexpr int kTriggerHint = 26;
inline constexpr int kPacketLabel = 27;
inline constexpr int kPacketHint = 28;
inline constexpr int kBaudLabel = 29;
inline constexpr int kConnectionLabel = 30;
inline constexpr int kSmsCentreLabel = 31;
inline constexpr int kUseDefaults = 32;
inline constexpr int kReceive = 33;
inline constexpr int kSend = 34;
inline constexpr int kDns1Label = 40;
inline constexpr int kDns2Label = 41;
inline constexpr int kHeartbeatTextLabel = 42;
inline constexpr int kHeartbeatTextHint = 43;
inline constexpr int kHeartbeatLabel = 44;
inline constexpr int kSecondsHint = 45;          // heartbeat and reconnect interval
inline constexpr int kReconnectLabel = 46;
inline constexpr int kApnLabel = 47;
inline constexpr int kWakeByCall = 48;
inline constexpr int kMinutesLabel = 49;
inline constexpr int kParamsMenu = 60;
inline constexpr int kBasicItem = 61;
inline constexpr int kAdvancedItem = 62;
inline constexpr int kTestMenu = 63;
inline constexpr int kSignalTestItem = 64;
inline constexpr int kInfoMenu = 65;
inline constexpr int kMakerItem = 66;
inline constexpr int kProductItem = 67;
inline constexpr int kHelpMenu = 68;
inline constexpr int kAboutItem = 69;
inline constexpr int kExitItem = 70;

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
