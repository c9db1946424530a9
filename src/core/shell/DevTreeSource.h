#pragma once

#include <QString>

class CStationRecord;
class FrameStatus;
class StationRegistry;

// What the station tree reads and changes outside itself: the stations with
// their group, type and channel names, and the current station it picks.
class DevTreeSource
{
public:
    virtual ~DevTreeSource() = default;

    virtual int GetStationCount() const = 0;
    virtual bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const = 0;
    virtual QString GetGroupName(int ord) const = 0;
    virtual QString GetEquTypeName(int type) const = 0;
    virtual QString GetIOTypeName(int kind) const = 0;
    virtual QString GetIOStatusText(int kind, bool on) const = 0;
    virtual void SetCurStation(const CStationRecord& record) = 0;
};

// The tree's view of the running program: the station registry for the
// stations and their names, the frame status for the current station.
class FrameTreeSource : public DevTreeSource
{
public:
    FrameTreeSource(const StationRegistry& registry, FrameStatus& status) : m_registry(registry), m_status(status) {}

    int GetStationCount() const override;
    bool GetDeviceByIndex(int FacIndex, CStationRecord& out) const override;
    QString GetGroupName(int ord) const override;
    QString GetEquTypeName(int type) const override;
    QString GetIOTypeName(int kind) const override;
    QString GetIOStatusText(int kind, bool on) const override;
    void SetCurStation(const CStationRecord& record) override;

private:
    const StationRegistry& m_registry;
    FrameStatus& m_status;
};
