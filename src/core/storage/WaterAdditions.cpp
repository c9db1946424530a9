/*
 * Reads, adds and deletes pan water additions in table addw through one DbConnection opened as the
 * water-additions kind. Every statement binds its values. Times are stored as second-precision
 * text, so ordering and range filters on AddTime compare strings.
 */
#include "core/storage/WaterAdditions.h"

#include "core/common/ProgramFolder.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

DbConnectionSettings WaterAdditions::File(const ProgramFolder& folder)
{
    return DbConnectionSettings::SqliteFile(folder.Path(u"Tools/zfl/zfl.db"));
}

bool WaterAdditions::Open(const DbConnectionSettings& settings, QStringView role)
{
    return m_conn.Open(settings, role, DbKind::WaterAdditions);
}

// Fixed-width, zero-padded fields make text order match time order, which the ORDER BY and the
// >=/< comparisons on AddTime rely on: hour 09 sorts before 10.
QString WaterAdditions::TimeText(const QDateTime& time)
{
    return time.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

bool WaterAdditions::Read(const QString& sql, const QVariantList& values, QList<Addition>& out)
{
    QSqlQuery query(m_conn.Db());
    if (!m_conn.Prepare(query, sql))
        return false;
    // Bound positionally, in the order of the ? placeholders in sql.
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!m_conn.Run(query))
        return false;
    while (query.next()) {
        // Column 0 is AddTime, column 1 AddVal; a row missing either is skipped, not treated as a
        // failure.
        if (query.value(0).isNull() || query.value(1).isNull())
            continue;
        out.append({query.value(0).toString(), query.value(1).toDouble()});
    }
    return true;
}

bool WaterAdditions::List(int FacIndex, int channel, QList<Addition>& out)
{
    return Read(u"SELECT AddTime, AddVal FROM addw WHERE FacIndex = ? AND Tongdao = ? ORDER BY AddTime"_s,
                {FacIndex, channel}, out);
}

bool WaterAdditions::ListSpan(int FacIndex, int channel, const QDateTime& from, const QDateTime& to,
                              QList<Addition>& out)
{
    return Read(u"SELECT AddTime, AddVal FROM addw WHERE FacIndex = ? AND Tongdao = ? AND AddTime >= ? "
                "AND AddTime < ? ORDER BY AddTime"_s,
                {FacIndex, channel, TimeText(from), TimeText(to)}, out);
}

bool WaterAdditions::Add(int FacIndex, int channel, const QDateTime& time, double amount)
{
    return m_conn.Exec(u"INSERT INTO addw (FacIndex, AddTime, AddVal, Tongdao) VALUES (?, ?, ?, ?)"_s,
                       {FacIndex, TimeText(time), amount, channel});
}

bool WaterAdditions::Delete(int FacIndex, int channel, const QString& time, int* removed)
{
    // The time is compared as stored text, so only a string in TimeText's form can match a row.
    return m_conn.Exec(u"DELETE FROM addw WHERE FacIndex = ? AND Tongdao = ? AND AddTime = ?"_s,
                       {FacIndex, channel, time}, removed);
}
