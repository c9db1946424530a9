#pragma once

#include "core/acquisition/OneData.h"
#include "core/storage/DataTableWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class CLogFile;
class CommitMark;
class DbConnection;

// One history batch of one station as it is stored: each record's wall-clock
// time, its values already rounded to their decimals and, for evaporation
// stations, its eight status flags. Made on the GUI thread, stored on the
// intake's writer thread, and kept (serialized) while the database cannot take it.
struct HistoryBatch
{
    struct Row
    {
        QDateTime time;   // the station's wall clock, free of any time zone
        std::array<double, 16> values{};
        std::array<int, 8> status{};
    };

    quint64 ticket = 0;   // the hand-over it came with
    int FacIndex = 0;
    bool evaporation = false;
    QList<Row> rows;

    // The batch's records with a time the calendar has; the others are
    // counted in `impossible` (they cannot be stored anywhere).
    static HistoryBatch From(int FacIndex, bool evaporation, const QList<COneData>& records,
                             QStringList* impossible);

    QByteArray Serialize() const;
    static bool Deserialize(const QByteArray& bytes, HistoryBatch& out);
};

// Stores history batches through one connection: each batch's valid records as
// dHistory rows and, where asked, an evaporation station's status flags as
// dHzdzfz rows, in one transaction. A row the database refuses for itself (a
// constraint, a trigger, a value out of range) is logged and left out and the
// rest is stored; when the store itself fails (the file locked, the disk full,
// the server gone) nothing of the batch is kept in the database and the batch
// is to be stored again later. Runs on the thread that owns the connection,
// and must not outlive it (its statements are prepared once).
//
// A batch goes in a few statements whatever its length (on a server: one per
// table, its columns as arrays), since a server a network away would
// otherwise pay a round trip per row; only a batch the database turns away
// for one of its rows is stored again row by row, each row under a savepoint
// of its own, to tell which.
class HistoryStore
{
public:
    static constexpr int kEvaporationStation = 9;

    enum class Outcome { Stored, Failing };

    // `description` names the database in the lines written to `log`, in
    // `language` (0 Chinese, else English).
    HistoryStore(DbConnection& conn, const QString& description, CLogFile& log, int language);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    Outcome Store(const HistoryBatch& batch, bool withStatus);

    // The database's text of the last failure.
    QString LastError() const { return m_error; }
    // Rows refused since the store was made.
    int RefusedRows() const { return m_refusedRows; }

    // Each batch's transaction also writes the mark armed in it (null: none).
    void SetCommitMark(CommitMark* mark)
    {
        m_mark = mark;
        m_writer.SetCommitMark(mark);
    }
    // Whether the last failed batch's commit went out and its answer was
    // lost: the batch may be stored (the mark tells).
    bool CommitUnknown() const { return m_commitUnknown; }

private:
    enum Table { kHistory = 0, kStatus = 1 };

    // The batch row by row, after the database refused it for one of its rows.
    Outcome StoreRowByRow(const HistoryBatch& batch, bool withStatus);
    // The connection's failure, as the batch's.
    Outcome StoreFailing();

    // False with `m_error` and `*storeFailing` set when the store itself failed.
    bool InsertRow(Table table, int FacIndex, const QDateTime& time, const QVariantList& values,
                   bool* storeFailing);
    void LogRefused(Table table, int FacIndex, const QDateTime& time);

    DbConnection& m_conn;
    DataTableWriter m_writer;
    QString m_description;
    CLogFile& m_log;
    const int m_language;
    QString m_error;
    qint64 m_nextIdm[2] = {-1, -1};
    int m_refusedRows = 0;
    CommitMark* m_mark = nullptr;
    bool m_commitUnknown = false;
};
