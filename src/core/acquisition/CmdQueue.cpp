/*
 * Keeps the ring of waiting commands: Push writes at the tail, Pop moves out at the head, and both
 * indices wrap at 50.
 */
#include "core/acquisition/CmdQueue.h"

#include <utility>

bool CCmdQueue::Push(const CCmdHeaderData& command)
{
    if (IsFull())
        return false;
    // The vector grows by one only when the tail first reaches its end; slots below its size exist
    // already, also after Clear resets the tail to 0.
    if (size_t(m_tail) == m_slots.size())
        m_slots.push_back(command);
    else
        m_slots[size_t(m_tail)] = command;
    ++m_count;
    m_tail = (m_tail + 1) % kSlots;
    return true;
}

bool CCmdQueue::Pop(CCmdHeaderData& out)
{
    if (IsEmpty())
        return false;
    --m_count;
    // Moving out leaves the slot holding nothing that keeps bytes alive.
    out = std::move(m_slots[size_t(m_head)]);
    m_slots[size_t(m_head)] = CCmdHeaderData();
    m_head = (m_head + 1) % kSlots;
    return true;
}

void CCmdQueue::Clear()
{
    m_head = 0;
    m_tail = 0;
    m_count = 0;
    for (CCmdHeaderData& slot : m_slots)
        slot = CCmdHeaderData();
}
