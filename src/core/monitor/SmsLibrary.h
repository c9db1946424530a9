#pragma once

#include "sms/SmsApi.h"

#include <QLibrary>
#include <QString>

// The SMS library (libsms), loaded at run time so that the program runs, and
// says so, without it, and its entry points, looked up once when it loads.
// It is never unloaded: the modem connection is its to keep until the
// process ends. GUI thread; the entry points are plain values any thread may
// call (the library serialises its calls inside).
class SmsLibrary
{
public:
    // The entry points; null where the library has none.
    struct Calls
    {
        Sms_ConnectionFn connect = nullptr;
        Sms_DisconnectionFn disconnect = nullptr;
        Sms_SendFn send = nullptr;
        Sms_LastSendStatusFn status = nullptr;
        Sms_SetPortDeviceFn mapPort = nullptr;
        Sms_SetSendTimeoutFn sendTimeout = nullptr;
        Sms_CancelSendFn cancelSend = nullptr;
    };

    // The library beside the program when it is there, else "sms" from the
    // library search path.
    static QString DefaultPath();

    explicit SmsLibrary(const QString& path) : m_library(path) {}

    // Loads it once; false when it cannot be loaded.
    bool Load();
    bool Loaded() const { return m_library.isLoaded(); }
    // Whether Load has looked the entry points up.
    bool Resolved() const { return m_resolved; }
    // None until loaded.
    const Calls& Entries() const { return m_calls; }

private:
    QLibrary m_library;
    bool m_resolved = false;
    Calls m_calls;
};
