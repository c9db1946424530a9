/*
 * Runs each library call for the sender and answers with a signal even when the entry point is
 * missing: no connect gives Opened(0) with an empty model, and no send gives SMS_SEND_NOT_SENT.
 */
#include "core/monitor/SmsModem.h"

#include <array>
#include <memory>

void SmsModem::Open(const SmsLibrary::Calls& calls, const Port& port)
{
    if (!calls.connect) {
        emit Opened(0, QString());
        return;
    }
    // The device goes to the library before the connect call opens that port.
    if (calls.mapPort && !port.device.isEmpty())
        calls.mapPort(port.port, port.device.constData());
    // Each output text starts empty, so one the library leaves unwritten gives an empty model;
    // only the first is read.
    auto output = std::make_unique<std::array<SmsOutputText, SMS_OUTPUT_COUNT>>();
    for (auto& text : *output)
        text[0] = '\0';
    const int result = calls.connect(SMS_IDENTIFICATION, port.port, port.baud, output->data());
    emit Opened(result, QString::fromUtf8((*output)[0]));
}

void SmsModem::Send(const SmsLibrary::Calls& calls, quint64 serial, const QString& number, const QString& text)
{
    int status = SMS_SEND_NOT_SENT;
    if (calls.send) {
        // The UTF-8 temporaries live until the end of this statement, so both pointers stay valid
        // for the whole call.
        const bool ok = calls.send(number.toUtf8().constData(), text.toUtf8().constData()) != 0;
        // Without the status call a failure is one that may pass.
        status = ok ? SMS_SEND_TAKEN : calls.status ? calls.status() : SMS_SEND_NOT_SENT;
    }
    emit SendDone(serial, status);
}

void SmsModem::Close(const SmsLibrary::Calls& calls)
{
    if (calls.disconnect)
        calls.disconnect();
    emit Closed();
}

void SmsModem::SetSendTimeout(const SmsLibrary::Calls& calls, int ms)
{
    if (calls.sendTimeout)
        calls.sendTimeout(ms);
}
