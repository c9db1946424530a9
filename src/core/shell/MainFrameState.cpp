/*
 * Builds the frame's services and passes their signals on as the state's own, so a window connects
 * to one object instead of to each service.
 */
#include "core/shell/MainFrameState.h"

#include "core/registry/StationRecord.h"

// The registry is built on the status, and the communications on both; this works only because the
// members are declared in that same order.
MainFrameState::MainFrameState(const ProgramFolder& folder, CLogFile& log, QObject* parent)
    : QObject(parent)
    , m_registry(m_status, folder)
    , m_comms(m_registry, m_status, folder, log)
    , m_dataDb(folder)
    , m_log(log)
{
    // Each connection forwards the service's signal unchanged.
    connect(&m_status, &FrameStatus::statusTextChanged, this, &MainFrameState::statusTextChanged);
    connect(&m_status, &FrameStatus::trayBalloonRequested, this, &MainFrameState::trayBalloonRequested);
    connect(&m_status, &FrameStatus::commStateChanged, this, &MainFrameState::commStateChanged);
    connect(&m_status, &FrameStatus::stationChanged, this, &MainFrameState::stationChanged);
    connect(&m_comms, &StationComms::realtimeData, this, &MainFrameState::realtimeData);
    connect(&m_comms, &StationComms::historyData, this, &MainFrameState::historyData);
}

MainFrameState::~MainFrameState() = default;

QList<CStationRecord> MainFrameState::StationSnapshot() const
{
    return m_registry.StationSnapshot();
}
