#pragma once

#include "core/storage/DataRecord.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>

#include <functional>

class CommitMark;
class DbConnection;

// Receives the fields of one row for the statement at hand.
class ColumnSink
{
public:
    virtual ~ColumnSink() = default;
    virtual void StartRow(int idfac, const QDateTime& time) = 0;
    virtual void Value(int column, double v) = 0;
    virtual void Value(int column, int v) = 0;
    // The row's values from column 0 on, in one call.
    virtual void Values(const double* v, int count)
    {
        for (int i = 0; i < count; ++i)
            Value(i, v[i]);
    }
};

// Stores records in the data tables of a data database (or of the web copy) on
// either engine. A call stores its whole batch in one transaction: all rows or,
// after a failure, none. Statements are prepared once per writer, so a writer
// belongs to one open connection and must not outlive it.
class DataTableWriter
{
public:
    enum class Table { Current, History };

    explicit DataTableWriter(DbConnection& conn);
    ~DataTableWriter();
    DataTableWriter(const DataTableWriter&) = delete;
    DataTableWriter& operator=(const DataTableWriter&) = delete;

    bool Insert(Table table, const QList<DataRecord>& rows);
    bool InsertStatus(const QList<StatusRecord>& rows);

    // The database's text of the last failure.
    QString LastError() const;

    // Each transaction also writes the mark armed in it (null: none).
    void SetCommitMark(CommitMark* mark) { m_mark = mark; }
    // Whether the last failed call's commit went out and its answer was lost:
    // its rows may be stored (the mark tells).
    bool CommitUnknown() const { return m_commitUnknown; }

    static QString TableName(Table table);

private:
    using Fill = std::function<void(qsizetype, ColumnSink&)>;
    void ForgetStatements();
    bool Store(QSqlQuery& query, const QString& table, int columns, qsizetype count, const Fill& fill);
    bool StoreOnServer(QSqlQuery& query, const QString& table, int columns, qsizetype count, const Fill& fill,
                       bool* commitSent);
    bool StoreInFile(const QString& table, int columns, qsizetype count, const Fill& fill);
    // Whether the file's table has an idm column (asked once per connection);
    // false when the file cannot be asked.
    bool KnowsIdm(const QString& table, bool& withIdm);

    DbConnection& m_conn;
    QSqlQuery m_insert[2];
    QSqlQuery m_status;
    quint64 m_generation = 0;
    // Whether each table of the file has the idm column, per session.
    QHash<QString, bool> m_hasIdm;
    quint64 m_idmGeneration = 0;
    CommitMark* m_mark = nullptr;
    bool m_commitUnknown = false;
};
