#pragma once

#include "core/analysis/DataRows.h"
#include "core/storage/DbConnection.h"

#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <vector>

// A table that an analysis dialog offers: the name shown and the table's name.
struct SqlTable
{
    QString displayName;
    QString tableName;
};

// The tables of the data query: real-time data (dCurrent) and history data
// (dHistory), with their display names of the interface language.
QList<SqlTable> QueryTables();

// The analysis dialogs' access to the data database. Each dialog or worker thread
// opens one of its own. Every station number and time travels as a bound value;
// table and column names are taken only when they are the program's own (the data
// tables and their columns e1 … e16, e1 … e8 of dHzdzfz), anything else is refused
// before a statement is built. Spans include both ends and use the (idfac, time)
// index.
class AnalysisDb
{
public:
    // Opens (the tables are created when the database lacks them); false with
    // LastError.
    bool Open(const DbConnectionSettings& settings, QStringView role);
    bool IsOpen() const { return m_conn.IsOpen(); }
    DbConnection& Connection() { return m_conn; }
    const QString& LastError() const { return m_conn.LastError(); }

    // Rows of the station in the span; -1 on failure (LastError).
    qint64 CountRows(const QString& table, int idfac, const QDateTime& from, const QDateTime& to);
    // Deletes the station's rows in the span; false on failure (LastError).
    bool DeleteRows(const QString& table, int idfac, const QDateTime& from, const QDateTime& to,
                    qint64* removed = nullptr);

    static bool IsDataTable(const QString& table);
    static bool IsValueColumn(const QString& table, const QString& column);

private:
    friend class DataRowCursor;
    bool CheckNames(const QString& table, const QStringList& columns);

    DbConnection m_conn;
};

// Reads the samples of one station from one data table (dCurrent or dHistory) over
// a span, ordered by time, in portions. Rows that repeat an earlier row of the same
// time in every value come once; rows with equal times and different values all
// come. A row without time is skipped; a missing value reads as 32767. This is the
// one read of stored samples that the query makes.
//
// The first portion is a statement of its own that stops after the rows asked for,
// along the (idfac, time) order: neither engine has to produce or send the whole
// span before the first screen can show. The rest of the span then comes in one
// go through the program's year-scale read path (YearReader), after the rows of
// the portion's last time were finished by (time, idm).
class DataRowCursor
{
public:
    DataRowCursor() = default;
    // Releases its statement: the database it reads outlives it.
    ~DataRowCursor() { Close(); }
    DataRowCursor(const DataRowCursor&) = delete;
    DataRowCursor& operator=(const DataRowCursor&) = delete;

    bool Open(AnalysisDb& db, const QString& table, int idfac, const QStringList& columns,
              const QDateTime& from, const QDateTime& to);
    // Appends up to maxRows rows to out (whose column count must be the cursor's);
    // false on failure (LastError). AtEnd() once the last row was read.
    bool Next(std::size_t maxRows, DataRows& out);
    bool AtEnd() const { return m_atEnd; }
    void Close();
    const QString& LastError() const { return m_error; }

    // The statement of one portion (for inspecting its plan): binds idfac, the time
    // the portion starts from, the span's end, that time again, the last idm read
    // and the portion's size. The time comes as the stored text
    // "yyyy-MM-dd HH:mm:ss" on both engines.
    static QString Statement(const QString& table, const QStringList& columns,
                             DbEngine engine = DbEngine::Sqlite);

private:
    bool SameAsEarlier(const double* values) const;
    bool ReadPage(const QVariant& upTo, std::size_t limit, std::size_t maxRows, DataRows& out, std::size_t& added,
                  bool& more);
    // Appends the row unless it repeats an earlier row of its time; true when added.
    bool Take(std::int64_t time, const std::vector<double>& row, DataRows& out);
    bool ReadRest(DataRows& out);

    AnalysisDb* m_db = nullptr;
    QSqlQuery m_query;
    QString m_table;
    int m_idfac = 0;
    int m_columns = 0;
    QList<int> m_channels;
    QVariant m_to;
    QDateTime m_toTime;
    bool m_firstDone = false;
    // Where the next portion starts: after (m_lastTime, m_lastIdm).
    QVariant m_lastTime;
    qint64 m_lastIdm = -1;
    bool m_atEnd = true;
    QString m_error;
    // The rows of the current time, for leaving out repeats.
    std::int64_t m_groupTime = -1;
    std::vector<double> m_group;
};
