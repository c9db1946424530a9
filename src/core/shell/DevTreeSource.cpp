/*
 * Implements the tree's source by forwarding each call: the station count and records go straight
 * to the registry, group names to its station list, type and channel names to its catalogue, and
 * the picked current station to the frame status.
 */
#include "core/shell/DevTreeSource.h"

#include "core/registry/FrameStatus.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationRegistry.h"

int FrameTreeSource::GetStationCount() const
{
    return m_registry.GetStationCount();
}

bool FrameTreeSource::GetDeviceByIndex(int FacIndex, CStationRecord& out) const
{
    return m_registry.GetDeviceByIndex(FacIndex, out);
}

QString FrameTreeSource::GetGroupName(int ord) const
{
    return m_registry.Stations().GetGroupName(ord);
}

QString FrameTreeSource::GetEquTypeName(int type) const
{
    return m_registry.Catalogue().GetEquTypeName(type);
}

QString FrameTreeSource::GetIOTypeName(int kind) const
{
    return m_registry.Catalogue().GetIOTypeName(kind);
}

QString FrameTreeSource::GetIOStatusText(int kind, bool on) const
{
    return m_registry.Catalogue().GetIOStatusText(kind, on);
}

// The only call here that changes anything; every read goes to the registry, which is held const.
void FrameTreeSource::SetCurStation(const CStationRecord& record)
{
    m_status.SetCurStation(record);
}
