#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

// A data unit may send a fixed text (its heartbeat, "heartbeat!" by default)
// at any moment, also between the packets of a reply. The channels take it out
// of the reply bytes with this filter. An empty text filters nothing.
//
// Removal works like a stack: bytes are pushed one by one and a heartbeat that
// the newest byte completes is popped at once, so every occurrence goes, also
// one that closes up when another one inside it is removed. One forward pass
// over the bytes, whatever a peer sends: a stream of back-to-back heartbeats
// costs no more than its length.
class HeartbeatFilter
{
public:
    HeartbeatFilter() = default;
    explicit HeartbeatFilter(const QByteArray& text) { SetText(text); }

    void SetText(const QByteArray& text);
    const QByteArray& Text() const { return m_text; }

    // Appends `bytes` to `buffer` (which holds no whole heartbeat, being
    // filtered already) without their heartbeats. The buffer never grows past
    // `limit`: the bytes that would take it further are not taken. Answers how
    // many of `bytes` were taken.
    qsizetype Append(QByteArray& buffer, QByteArrayView bytes, qsizetype limit) const;
    // Removes every heartbeat from `buffer`.
    void RemoveAll(QByteArray& buffer) const;

    // The raw pass: filters `n` bytes from `in` into `out`, which holds `held`
    // filtered bytes already, writing no further than `limit` bytes of `out`.
    // `out` may be `in` itself (in place) or any buffer that does not overlap
    // the unread input. Answers the new length of `out`; `taken` receives how
    // many input bytes were consumed.
    qsizetype Filter(const char* in, qsizetype n, char* out, qsizetype held, qsizetype limit,
                     qsizetype& taken) const;

    // Whether a reply of `replyLength` bytes must wait for more: the buffer
    // holds more than the reply and ends in the beginning of a heartbeat that
    // the next bytes may complete. A buffer of exactly the reply's length never
    // waits, since a binary reply may end in such bytes by chance.
    bool EndsInPartial(const QByteArray& buffer, qsizetype replyLength) const;

private:
    // The length of the longest end of out[0, held) that begins a heartbeat
    // (never a whole one: filtered bytes hold none).
    int TailState(const char* out, qsizetype held) const;
    // The state after `state` matched bytes were followed by `c`.
    int Step(int state, char c) const;
    // Whether the whole text starts at `p` (m bytes readable there).
    bool TextAt(const char* p) const;

    QByteArray m_text;
    std::vector<int> m_fallback;  // for each matched length, the shorter match it falls back to
    // A text of 8 to 16 bytes (the usual heartbeat) compares as its first and
    // its last eight bytes: two loads instead of a call.
    bool m_twoWords = false;
    std::uint64_t m_head = 0;
    std::uint64_t m_tail = 0;
    // The text back to back, some hundred bytes of it: a run of heartbeats is
    // passed over in blocks of this, one comparison each.
    QByteArray m_run;
};
