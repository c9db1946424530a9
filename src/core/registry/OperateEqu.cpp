/*
 * Keeps the station list in memory as a vector whose 1-based position is each station's FacIndex,
 * and writes changes through the CDbOperateEqu member only when asked to save. Add, Remove, Update
 * and Clear each bump a generation counter so that caches built from the list can tell they are
 * stale. Remove renumbers the later stations and then calls the removal handler. The lookups all
 * reject numbers outside 1 … count().
 */
#include "core/registry/OperateEqu.h"

#include "core/registry/StationRecord.h"

COperateEqu::COperateEqu(const ProgramFolder& folder) : m_db(folder)
{
    // Pointers handed out by Station() point into this vector, so an Add beyond the reserved
    // capacity reallocates and moves every station, and Remove or Clear drops or shifts them.
    m_stations.reserve(512);
}

COperateEqu::~COperateEqu() = default;

int COperateEqu::count() const
{
    return int(m_stations.size());
}

bool COperateEqu::OpenDb(const DbConnectionSettings& settings)
{
    return m_db.SetDBConn(settings);
}

bool COperateEqu::Add(CStationRecord& record, bool save)
{
    // The caller's record keeps this number and any group name taken below even when the insert
    // then fails.
    record.FacIndex = count() + 1;
    for (const CStationRecord& station : m_stations) {
        if (station.ord == record.ord) {
            // The first station found with the same ord supplies the name; a new ord keeps the
            // record's own Wele.
            record.Wele = station.Wele;   // a group keeps one name
            break;
        }
    }
    if (save && !m_db.AddEqu(record))
        return false;
    m_stations.push_back(record);
    ++m_generation;
    return true;
}

bool COperateEqu::Remove(int FacIndex)
{
    if (FacIndex < 1 || FacIndex > count())
        return false;
    // Loop index i is the 0-based slot of station i + 1; removing 2 of 4 turns stations 3 and 4
    // into 2 and 3 before slot 1 is erased.
    for (size_t i = size_t(FacIndex); i < m_stations.size(); ++i)
        --m_stations[i].FacIndex;
    m_stations.erase(m_stations.begin() + (FacIndex - 1));
    ++m_generation;
    // The handler receives the number the removed station had, which now belongs to its successor.
    if (m_onRemoved)
        m_onRemoved(FacIndex);
    return true;
}

bool COperateEqu::Update(int FacIndex, const CStationRecord& record, bool save)
{
    if (FacIndex < 1 || FacIndex > count())
        return false;
    // The list's numbering is its order: a record that carries another number is
    // stored (and written) under the number of the place it takes.
    CStationRecord copy = record;
    copy.FacIndex = FacIndex;
    if (save && !m_db.UpdateEqu(copy))
        return false;
    m_stations[size_t(FacIndex - 1)] = copy;
    ++m_generation;
    return true;
}

bool COperateEqu::GetDeviceByIndex(int FacIndex, CStationRecord& out) const
{
    if (FacIndex < 1 || FacIndex > count())
        return false;
    out = m_stations[size_t(FacIndex - 1)];
    return true;
}

const CStationRecord* COperateEqu::Station(int FacIndex) const
{
    if (FacIndex < 1 || FacIndex > count())
        return nullptr;
    return &m_stations[size_t(FacIndex - 1)];
}

QString COperateEqu::GetGroupName(int ord) const
{
    for (const CStationRecord& station : m_stations) {
        // The first station with that ord supplies the name; an unknown ord gives an empty string.
        if (station.ord == ord)
            return station.Wele;
    }
    return {};
}

void COperateEqu::GetGroupIds(QList<int>& out) const
{
    out.clear();
    for (const CStationRecord& station : m_stations) {
        // Each ord appears once, in the order of its first station.
        if (!out.contains(station.ord))
            out.append(station.ord);
    }
}

void COperateEqu::Clear()
{
    m_stations.clear();
    ++m_generation;
}

bool COperateEqu::SetChannelRanges(int FacIndex, const double rangeMin[16], const double rangeMax[16])
{
    if (FacIndex < 1 || FacIndex > count())
        return false;
    CStationRecord& station = m_stations[size_t(FacIndex - 1)];
    for (size_t i = 0; i < 16; ++i) {
        station.rangeMin[i] = rangeMin[i];
        station.rangeMax[i] = rangeMax[i];
    }
    return true;
}
