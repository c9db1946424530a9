// The heartbeat filter of the TCP channels: the first byte gives the length of
// the heartbeat text taken from the front of the input (0 … 15), the rest is
// the received buffer.

#include "FuzzCheck.h"

#include "core/acquisition/channels/HeartbeatFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t textLength = std::min<std::size_t>(data[0] & 0x0F, size - 1);
    const QByteArray text = Bytes(data + 1, textLength);
    const QByteArray received = Bytes(data + 1 + textLength, size - 1 - textLength);

    const HeartbeatFilter filter(text);
    QByteArray buffer = received;
    filter.RemoveAll(buffer);
    if (text.isEmpty()) {
        Require(buffer == received);
    } else {
        // Every heartbeat is gone, also one that removing another put together.
        Require(!buffer.contains(text));
        Require((received.size() - buffer.size()) % text.size() == 0);
    }
    for (qsizetype replyLength : {qsizetype(0), buffer.size() / 2, buffer.size()}) {
        const bool waits = filter.EndsInPartial(buffer, replyLength);
        Require(!waits || (buffer.size() > replyLength && text.size() >= 2));
    }
    return 0;
}
