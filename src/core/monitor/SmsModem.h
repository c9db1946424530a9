#pragma once

#include "core/monitor/SmsLibrary.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The calls into the SMS library, on a thread of their own: a call may wait
// for the modem for many seconds (up to the send time-out per message part,
// longer for a modem that falls silent while it is opened), and nothing else
// must wait for it. The sender makes one call at a time and takes each answer
// by signal. Lives on the modem thread once made.
class SmsModem : public QObject
{
    Q_OBJECT

public:
    // Where and how the modem is opened.
    struct Port
    {
        int port = 0;          // "Com<port>"
        int baud = 0;
        QByteArray device;     // of the port, given to the library when it asks for one
    };

    using QObject::QObject;

    // Opens the modem; Opened follows.
    void Open(const SmsLibrary::Calls& calls, const Port& port);
    // Sends the text to the number; SendDone follows with the library's
    // SMS_SEND_ status.
    void Send(const SmsLibrary::Calls& calls, quint64 serial, const QString& number, const QString& text);
    // Closes the modem; Closed follows.
    void Close(const SmsLibrary::Calls& calls);
    // How long the library waits for the modem's answer to a message part.
    void SetSendTimeout(const SmsLibrary::Calls& calls, int ms);

signals:
    // The library's answer (1 connected, 0 failed, or another value), and
    // the modem's model name or why not.
    void Opened(int result, const QString& model);
    void SendDone(quint64 serial, int status);
    void Closed();
};
