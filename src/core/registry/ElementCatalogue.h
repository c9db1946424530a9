#pragma once

#include "core/registry/EleProInfo.h"
#include "core/registry/UserDefEle.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class COperateEqu;
class DbConnection;
class ProgramFolder;

// The element catalogue: the base elements and the device-type, channel-kind and
// channel-state names of the installation's files, and the stations' user elements
// of table elepro. Owned by the frame state, which offers these operations under
// its own name; used on the GUI thread.
class ElementCatalogue
{
public:
    explicit ElementCatalogue(COperateEqu& stations);

    // The station database's connection for the elepro rows (not owned; may be null).
    void SetStationDb(DbConnection* conn) { m_stationDb = conn; }

    // Loads the name tables and base elements from the folder's two files
    // (strings 461 and 462 of the interface language), then the user elements of elepro.
    void InitEleInfo(const ProgramFolder& folder);
    void LoadFiles(const QString& deviceTypeFile, const QString& elementFile);
    void LoadUserElements();

    bool FindBaseElement(int code, CEleProInfo& out) const;
    bool FindUserElement(int code, int FacIndex, CUserDefEle& out) const;
    int CountUserDefEle(int FacIndex) const;
    bool AddUserDefEle(CUserDefEle& element, bool save);
    // False (list unchanged) when the station database refuses the delete.
    bool DelAllUserDefEle(int FacIndex);
    // Replaces every user element of the station and sets its stored ResCmd,
    // in one transaction of the station database: nothing changes when it
    // fails (reported). Web copies and memory follow a committed change.
    bool ReplaceUserDefEle(int FacIndex, const QList<CUserDefEle>& elements, const QString& resCmd);

    QString GetEquTypeName(int type) const;
    QString GetIOTypeName(int kind) const;
    QString GetIOStatusText(int kind, bool on) const;
    int EquTypeCount() const { return int(m_equTypeNames.size()); }
    int IOTypeCount() const { return int(m_ioTypeNames.size()); }

    void GetElementScale(int code, int FacIndex, double& ratio, double& offset) const;
    void MapChannelCodesToBase(const int codes[16], int out[16], int FacIndex) const;
    void GetChannelDecimals(const int codes[16], int out[16], int FacIndex) const;
    void FillStationElementRanges();

    const QList<CEleProInfo>& BaseElements() const { return m_baseElements; }
    const QList<CUserDefEle>& UserElements() const { return m_userElements; }
    // A station was removed: its user elements go, the later stations' move down with them.
    void StationRemoved(int FacIndex);
    // Empties everything (the frame does so when it closes).
    void Clear();

    // Counts every change of the user elements, for caches built from them.
    quint64 Generation() const { return m_generation; }

private:
    const CEleProInfo* BaseElement(int code) const;
    const CUserDefEle* UserElement(int code, int FacIndex) const;
    // The element a channel code stands for at a station: a base element for codes
    // 101 … 499, the station's user element for codes from 501, else none.
    const CEleProInfo* ChannelElement(int code, int FacIndex) const;

    COperateEqu& m_stations;
    DbConnection* m_stationDb = nullptr;
    QStringList m_equTypeNames;
    QStringList m_ioTypeNames;
    QList<QPair<QString, QString>> m_ioStatus;   // (off text, on text)
    QList<CEleProInfo> m_baseElements;
    QList<CUserDefEle> m_userElements;
    quint64 m_generation = 0;
};
