#include "core/shell/DevTreeSource.h"

#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"

int FrameTreeSource::GetStationCount() const
{
    return m_frame.GetStationCount();
}

bool FrameTreeSource::GetDeviceByIndex(int FacIndex, CStationRecord& out) const
{
    return m_frame.GetDeviceByIndex(FacIndex, out);
}

QString FrameTreeSource::GetGroupName(int ord) const
{
    return m_frame.GetGroupName(ord);
}

QString FrameTreeSource::GetEquTypeName(int type) const
{
    return m_frame.GetEquTypeName(type);
}

QString FrameTreeSource::GetIOTypeName(int kind) const
{
    return m_frame.GetIOTypeName(kind);
}

QString FrameTreeSource::GetIOStatusText(int kind, bool on) const
{
    return m_frame.GetIOStatusText(kind, on);
}

void FrameTreeSource::SetCurStation(const CStationRecord& record)
{
    m_frame.SetCurStation(record);
}
