#pragma once

#include "core/storage/DbConnection.h"

#include <QDateTime>
#include <QList>
#include <QString>

class ProgramFolder;

// The water an observer poured into an evaporation pan (table addw of
// Tools/zfl/zfl.db): one row per addition, identified by station, channel and the
// time "yyyy-MM-dd HH:mm:ss" to the second. Nothing keeps two rows from sharing
// all three; deleting by them removes every such row. Values travel bound.
class WaterAdditions
{
public:
    struct Addition
    {
        QString time;   // "yyyy-MM-dd HH:mm:ss"
        double amount = 0;
    };

    // The program folder's file, Tools/zfl/zfl.db.
    static DbConnectionSettings File(const ProgramFolder& folder);
    // The program folder's file (created with its table when missing); false with
    // LastError.
    bool Open(const ProgramFolder& folder, QStringView role) { return Open(File(folder), role); }
    bool Open(const DbConnectionSettings& settings, QStringView role);
    bool IsOpen() const { return m_conn.IsOpen(); }
    const QString& LastError() const { return m_conn.LastError(); }

    // The station's additions on the channel, oldest first; rows without time or
    // amount are left out. False on failure; the rows read so far stay in out.
    bool List(int FacIndex, int channel, QList<Addition>& out);
    // Additions with from <= time < to, oldest first (for summing by hour).
    bool ListSpan(int FacIndex, int channel, const QDateTime& from, const QDateTime& to, QList<Addition>& out);
    bool Add(int FacIndex, int channel, const QDateTime& time, double amount);
    // Removes every row of the station and channel with that time text.
    bool Delete(int FacIndex, int channel, const QString& time, int* removed = nullptr);

    static QString TimeText(const QDateTime& time);

private:
    bool Read(const QString& sql, const QVariantList& values, QList<Addition>& out);

    DbConnection m_conn;
};
