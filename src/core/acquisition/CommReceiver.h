#pragma once

#include <QByteArray>
#include <QString>

class CCmdHeaderData;

// What a channel reports to a station's communication object. All calls come
// synchronously on the GUI thread; the arguments are valid only during the call.
class CommReceiver
{
public:
    virtual ~CommReceiver() = default;

    // A complete reply to `command` (the channel's command in flight).
    virtual void OnCommReply(const QByteArray& reply, const CCmdHeaderData& command) = 0;
    // Status texts and codes of the three channel kinds.
    virtual void OnSerialStatus(const QString& text, int code) = 0;
    virtual void OnTcpServerStatus(const QString& text, int code) = 0;
    virtual void OnTcpClientStatus(const QString& text, int code) = 0;
};
