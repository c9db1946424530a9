/*
 * Builds a command record and answers, from its weak pointers and its expected length, whether its
 * requester and channel still exist and when the collected reply bytes are complete.
 */
#include "core/acquisition/CmdHeaderData.h"

#include <utility>

namespace {
// The length of a full real-time reply of the 16-channel loggers.
constexpr qsizetype kFullRealtimeReply = 70;
} // namespace

CCmdHeaderData::CCmdHeaderData(QString caption, int type, QByteArray frame, int expectedLength,
                               QObject* requester, QObject* channel)
    : caption(std::move(caption))
    , type(type)
    , frame(std::move(frame))
    , expectedLength(expectedLength)
    , requester(requester)
    , channel(channel)
{
}

CCmdHeaderData::~CCmdHeaderData() = default;

bool CCmdHeaderData::requesterAlive() const
{
    return !requester.isNull();
}

bool CCmdHeaderData::channelAlive() const
{
    return !channel.isNull();
}

bool CCmdHeaderData::awaitsReply() const
{
    return expectedLength >= 1;
}

bool CCmdHeaderData::isReplyComplete(qsizetype received) const
{
    if (!awaitsReply())
        return false;
    // With expectedLength 80, a real-time command completes at exactly 70 bytes as well as at 80
    // or more, while any other type waits for 80.
    return received >= expectedLength
        || (type == CmdType::RealtimeData && received == kFullRealtimeReply);
}
