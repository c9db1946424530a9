#pragma once

#include <QByteArray>

#include <utility>

// A data unit may send a fixed text (its heartbeat, "heartbeat!" by default)
// at any moment, also between the packets of a reply. Both TCP channels take
// it out of the reply bytes with this filter. An empty text filters nothing.
class HeartbeatFilter
{
public:
    HeartbeatFilter() = default;
    explicit HeartbeatFilter(QByteArray text) : m_text(std::move(text)) {}

    void SetText(const QByteArray& text) { m_text = text; }
    const QByteArray& Text() const { return m_text; }

    // Removes every whole heartbeat from `buffer`. Bytes before `from` are
    // known to hold none (they were filtered before), so the scan starts a
    // heartbeat's length before them and a growing buffer costs only its new bytes.
    void RemoveAll(QByteArray& buffer, qsizetype from = 0) const;
    // Where to start the next RemoveAll once bytes are appended to `buffer`.
    qsizetype ScanStart(const QByteArray& buffer) const;

    // Whether a reply of `replyLength` bytes must wait for more: the buffer
    // holds more than the reply and ends in the beginning of a heartbeat that
    // the next bytes may complete. A buffer of exactly the reply's length never
    // waits, since a binary reply may end in such bytes by chance.
    bool EndsInPartial(const QByteArray& buffer, qsizetype replyLength) const;

private:
    QByteArray m_text;
};
