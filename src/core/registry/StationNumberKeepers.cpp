/*
 * Keeps keeper pointers in registration order, each at most once, and passes each station delete
 * to them on the GUI thread. Registration registers a keeper in its constructor and unregisters it
 * in its destructor.
 */
#include "core/registry/StationNumberKeepers.h"

#include "core/common/GuiThread.h"

#include <algorithm>

void StationNumberKeepers::Register(StationNumberKeeper& keeper)
{
    if (std::find(m_keepers.begin(), m_keepers.end(), &keeper) == m_keepers.end())
        m_keepers.push_back(&keeper);
}

void StationNumberKeepers::Unregister(StationNumberKeeper& keeper)
{
    m_keepers.erase(std::remove(m_keepers.begin(), m_keepers.end(), &keeper), m_keepers.end());
}

void StationNumberKeepers::StationDeleted(int FacIndex)
{
    GuiThread::Assert(Q_FUNC_INFO);
    // A keeper may unregister another while it is told (a window that closes).
    const std::vector<StationNumberKeeper*> keepers = m_keepers;
    // The copy is walked, but the live list is checked before each call: a keeper unregistered
    // meanwhile is skipped, and one registered meanwhile waits for the next delete.
    for (StationNumberKeeper* keeper : keepers) {
        if (std::find(m_keepers.begin(), m_keepers.end(), keeper) != m_keepers.end())
            keeper->StationDeleted(FacIndex);
    }
}

StationNumberKeepers::Registration::Registration(StationNumberKeepers& keepers, StationNumberKeeper& keeper)
    : m_keepers(keepers), m_keeper(keeper)
{
    m_keepers.Register(m_keeper);
}

StationNumberKeepers::Registration::~Registration()
{
    m_keepers.Unregister(m_keeper);
}
