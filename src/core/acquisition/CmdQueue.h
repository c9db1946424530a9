#pragma once

#include "core/acquisition/CmdHeaderData.h"

#include <vector>

// The bounded first-in-first-out queue of one channel: 50 slots of which 49
// can wait at once (one slot always stays free, so head == tail means empty).
// A slot is made when the tail first reaches it: every station has channel
// objects whose queues mostly hold one or two commands, and making all their
// slots up front was a noticeable part of a large network's start.
// It carries no lock: its channel runs on the event loop of one thread.
class CCmdQueue
{
public:
    static constexpr int kSlots = 50;
    static constexpr int kCapacity = kSlots - 1;

    // Copies the command into the next slot; false, with nothing changed, when
    // 49 commands already wait.
    bool Push(const CCmdHeaderData& command);
    // Takes the oldest waiting command; false, with `out` untouched, when none waits.
    bool Pop(CCmdHeaderData& out);
    // Drops every waiting command.
    void Clear();
    // Whether a waiting command satisfies `match`.
    template <typename Match>
    bool HasWaiting(Match match) const
    {
        for (int i = m_head; i != m_tail; i = (i + 1) % kSlots) {
            if (match(m_slots[size_t(i)]))
                return true;
        }
        return false;
    }

    int GetCount() const { return m_count; }
    int GetHead() const { return m_head; }
    int GetTail() const { return m_tail; }
    bool IsEmpty() const { return m_head == m_tail; }
    bool IsFull() const { return (m_tail + 1) % kSlots == m_head; }

private:
    std::vector<CCmdHeaderData> m_slots;   // grows to kSlots, one slot at a time
    int m_head = 0;
    int m_tail = 0;
    int m_count = 0;
};
