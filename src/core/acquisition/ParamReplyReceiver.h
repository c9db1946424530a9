#pragma once

#include <QByteArray>

// What a parameter page implements to get the replies to the commands it asked
// a station's communication object to send. Calls come on the GUI thread, from
// inside the channel's reply handling, so they must return without waiting for
// the operator (no modal box): the channel goes on only after them. The bytes
// (CRC included) are valid only during the call.
class ParamReplyReceiver
{
public:
    virtual ~ParamReplyReceiver() = default;

    // The reply to a read (3), a write (4) or a re-read-all (12) command.
    virtual void OnParamReply(int type, const QByteArray& reply) = 0;
    // Raw bytes of a type 6 command, in blocks of at least 8.
    virtual void OnRawReply(int type, const QByteArray& reply) = 0;
};
