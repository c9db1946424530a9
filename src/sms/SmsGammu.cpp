// The SMS library over libgammu's AT driver: PDU mode, UCS-2 for anything the
// 7-bit alphabet cannot carry, linked parts for long texts. One modem per process.

#include "sms/SmsApi.h"

#include <gammu.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 32;
// Characters of one text; far more than fifty linked parts could carry anyway.
constexpr size_t kMaxTextBytes = 4096;
// How long one part may wait for the modem's verdict, until set.
constexpr int kDefaultSendTimeoutMs = 30000;

// What the last send of this thread came to.
thread_local int t_lastSendStatus = SMS_SEND_NOT_SENT;

struct Modem
{
    std::mutex lock;
    GSM_StateMachine* machine = nullptr;
    GSM_SMSC smsc{};
    bool haveSmsc = false;
    std::array<std::string, kLastPort + 1> devices;
    // The modem's answer to the last part sent, from the status callback.
    bool answered = false;
    int status = -1;
    int sendTimeoutMs = kDefaultSendTimeoutMs;
    // Raised by Sms_CancelSend, without the lock: a send begun under an
    // older count stops waiting.
    std::atomic<unsigned> cancels{0};
};

Modem& TheModem()
{
    static Modem modem;
    return modem;
}

void OnSendStatus(GSM_StateMachine*, int status, int, void* data)
{
    auto* m = static_cast<Modem*>(data);
    m->status = status;
    m->answered = true;
}

void Say(SmsOutputText* output, const char* text)
{
    if (output)
        std::snprintf(output[0], SMS_OUTPUT_SIZE, "%s", text);
}

void CloseLocked(Modem& m)
{
    if (!m.machine)
        return;
    if (GSM_IsConnected(m.machine))
        GSM_TerminateConnection(m.machine);
    GSM_FreeStateMachine(m.machine);
    m.machine = nullptr;
    m.haveSmsc = false;
}

std::string DeviceOf(const Modem& m, int port)
{
    if (!m.devices[port].empty())
        return m.devices[port];
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool IsPhoneNumber(const char* phone)
{
    if (!phone)
        return false;
    const char* digits = phone[0] == '+' ? phone + 1 : phone;
    const size_t n = std::strlen(digits);
    if (n < 3 || n > 20)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
    }
    return true;
}

// Whether every character has a place in the 7-bit default alphabet (its
// extension table included) as the encoder maps plain ASCII; anything else
// goes in UCS-2, so that every character arrives as it was written.
bool FitsGsm7(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const bool printable = *p >= 0x20 && *p < 0x7F && *p != '`';
        if (!printable && *p != '\n' && *p != '\r')
            return false;
    }
    return true;
}

// The encoder takes '~' in a UCS-2 part for an escape of the handsets it
// was first written for ("~~" stands for one '~', a lone one becomes U+0001):
// each is doubled so that the modem gets the character itself. Done per part,
// after the split, so that a pair never straddles two parts.
void EscapeTildes(GSM_SMSMessage& part)
{
    unsigned char* text = part.Text;
    const size_t length = UnicodeLength(text);
    size_t tildes = 0;
    for (size_t i = 0; i < length; ++i)
        tildes += text[2 * i] == 0 && text[2 * i + 1] == '~';
    if (tildes == 0 || (length + tildes + 1) * 2 > sizeof part.Text)
        return;
    // From the end backwards, so that nothing is overwritten before it moved.
    size_t to = length + tildes;
    text[2 * to] = 0;
    text[2 * to + 1] = 0;
    for (size_t from = length; from-- > 0;) {
        const bool tilde = text[2 * from] == 0 && text[2 * from + 1] == '~';
        for (int copy = tilde ? 2 : 1; copy > 0; --copy) {
            --to;
            text[2 * to] = text[2 * from];
            text[2 * to + 1] = text[2 * from + 1];
        }
    }
}

// Errors that mean the modem did not answer at all.
bool IsNoAnswer(GSM_Error error)
{
    return error == ERR_TIMEOUT || error == ERR_DEVICEREADERROR || error == ERR_DEVICEWRITEERROR
        || error == ERR_NOTCONNECTED || error == ERR_DEVICENOTEXIST;
}

// The port's device at the baud rate, with the library's built-in defaults
// (no rc file is read).
void Configure(Modem& m, int port, int baud)
{
    GSM_Config* config = GSM_GetConfig(m.machine, 0);
    GSM_ReadConfig(nullptr, config, 0);
    std::free(config->Device);
    config->Device = strdup(DeviceOf(m, port).c_str());
    std::free(config->Connection);
    config->Connection = strdup(("at" + std::to_string(baud)).c_str());
    config->LockDevice = FALSE;
    config->SyncTime = FALSE;
    config->StartInfo = FALSE;
    GSM_SetConfigNum(m.machine, 1);
}

// Opens the connection and asks for the SIM's state and the modem's model;
// null when all answered, else why not.
const char* Connect(Modem& m, char* model)
{
    GSM_Error error = GSM_InitConnection(m.machine, 1);
    if (error != ERR_NONE)
        return GSM_ErrorString(error);
    GSM_SecurityCodeType security = SEC_None;
    error = GSM_GetSecurityStatus(m.machine, &security);
    if (error != ERR_NONE || security != SEC_None)
        return error != ERR_NONE ? GSM_ErrorString(error) : "the SIM card waits for a code";
    error = GSM_GetModel(m.machine, model);
    return error != ERR_NONE ? GSM_ErrorString(error) : nullptr;
}

// One part: handed over by the send call, its verdict then comes back through
// the status callback (0 = taken). The lock is held; the wait ends early when
// the send is cancelled (Sms_CancelSend since `cancels`).
int SendPart(Modem& m, GSM_SMSMessage& part, unsigned cancels)
{
    m.answered = false;
    m.status = -1;
    // An error here means that the modem never asked for the part.
    if (GSM_SendSMS(m.machine, &part) != ERR_NONE)
        return SMS_SEND_NOT_SENT;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m.sendTimeoutMs);
    while (!m.answered && std::chrono::steady_clock::now() < deadline && m.cancels.load() == cancels) {
        // A modem that went away ends the wait at once.
        if (GSM_ReadDevice(m.machine, TRUE) < 0 || !GSM_IsConnected(m.machine))
            break;
    }
    if (!m.answered)
        return SMS_SEND_UNCONFIRMED;
    return m.status == 0 ? SMS_SEND_TAKEN : SMS_SEND_REFUSED;
}

// Hands each part of the text to the modem and waits for its answer: one of
// the SMS_SEND_ statuses.
int SendText(const char* phone, const char* text)
{
    if (!IsPhoneNumber(phone) || !text)
        return SMS_SEND_INVALID;
    const size_t textBytes = std::strlen(text);
    if (textBytes == 0 || textBytes > kMaxTextBytes)
        return SMS_SEND_INVALID;
    Modem& m = TheModem();
    const unsigned cancels = m.cancels.load();
    std::lock_guard guard(m.lock);
    if (!m.machine || !GSM_IsConnected(m.machine))
        return SMS_SEND_NOT_SENT;

    // Gammu's text form: UCS-2 big-endian, two zero bytes at the end.
    std::vector<unsigned char> unicode((textBytes + 1) * 4 + 2, 0);
    DecodeUTF8(unicode.data(), text, textBytes);

    GSM_MultiPartSMSInfo info;
    GSM_ClearMultiPartSMSInfo(&info);
    info.EntriesNum = 1;
    info.UnicodeCoding = FitsGsm7(text) ? FALSE : TRUE;
    info.Class = -1;
    info.Entries[0].ID = SMS_ConcatenatedTextLong;
    info.Entries[0].Buffer = unicode.data();

    auto sms = std::make_unique<GSM_MultiSMSMessage>();
    if (GSM_EncodeMultiPartSMS(nullptr, &info, sms.get()) != ERR_NONE || sms->Number == 0)
        return SMS_SEND_INVALID;
    for (int i = 0; i < sms->Number; ++i) {
        GSM_SMSMessage& part = sms->SMS[i];
        if (part.Coding == SMS_Coding_Unicode_No_Compression)
            EscapeTildes(part);
        if (m.haveSmsc)
            CopyUnicodeString(part.SMSC.Number, m.smsc.Number);
        EncodeUnicode(part.Number, phone, std::strlen(phone));
        part.PDU = SMS_Submit;
        const int status = SendPart(m, part, cancels);
        if (status != SMS_SEND_TAKEN)
            return status;
    }
    return SMS_SEND_TAKEN;
}

} // namespace

extern "C" {

__attribute__((visibility("default")))
int Sms_SetPortDevice(int port, const char* device)
{
    if (port < kFirstPort || port > kLastPort || !device)
        return 0;
    Modem& m = TheModem();
    std::lock_guard guard(m.lock);
    m.devices[port] = device;
    return 1;
}

__attribute__((visibility("default")))
int Sms_Connection(const char* identification, int port, int baud, SmsOutputText* output)
{
    if (!identification || std::strcmp(identification, SMS_IDENTIFICATION) != 0) {
        Say(output, "unknown caller");
        return 0;
    }
    if (port < kFirstPort || port > kLastPort || baud <= 0) {
        Say(output, "no such port or baud rate");
        return 0;
    }
    Modem& m = TheModem();
    std::lock_guard guard(m.lock);
    CloseLocked(m);

    m.machine = GSM_AllocStateMachine();
    if (!m.machine) {
        Say(output, "out of memory");
        return 0;
    }
    Configure(m, port, baud);
    char model[GSM_MAX_MODEL_LENGTH + 1] = {};
    const char* why = Connect(m, model);
    if (why) {
        Say(output, why);
        CloseLocked(m);
        return 0;
    }

    // Without the service centre the modem's own default is used (length 0 in
    // the PDU). The question also proves that the modem still answers after
    // the SIM check: a modem that falls silent there cannot send either.
    m.smsc = GSM_SMSC{};
    m.smsc.Location = 1;
    const GSM_Error error = GSM_GetSMSC(m.machine, &m.smsc);
    if (IsNoAnswer(error)) {
        Say(output, GSM_ErrorString(error));
        CloseLocked(m);
        return 0;
    }
    m.haveSmsc = error == ERR_NONE;
    Say(output, model);
    GSM_SetSendSMSStatusCallback(m.machine, OnSendStatus, &m);
    return 1;
}

__attribute__((visibility("default")))
int Sms_Disconnection(void)
{
    Modem& m = TheModem();
    std::lock_guard guard(m.lock);
    const bool open = m.machine != nullptr;
    CloseLocked(m);
    return open ? 1 : 0;
}

__attribute__((visibility("default")))
int Sms_Send(const char* phone, const char* text)
{
    t_lastSendStatus = SendText(phone, text);
    return t_lastSendStatus == SMS_SEND_TAKEN ? 1 : 0;
}

__attribute__((visibility("default")))
int Sms_LastSendStatus(void)
{
    return t_lastSendStatus;
}

__attribute__((visibility("default")))
int Sms_CancelSend(void)
{
    ++TheModem().cancels;
    return 1;
}

__attribute__((visibility("default")))
int Sms_SetSendTimeout(int ms)
{
    if (ms <= 0)
        return 0;
    Modem& m = TheModem();
    std::lock_guard guard(m.lock);
    m.sendTimeoutMs = ms;
    return 1;
}

} // extern "C"
