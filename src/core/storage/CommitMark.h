#pragma once

#include <QHash>
#include <QString>

#include <optional>

class DbConnection;

// The receipt of a stream of stored items: dIntakeMark holds, per stream
// (writer), the number of the last item a transaction stored, written in that
// very transaction. When a commit went out and its answer was lost, or when a
// spool still holds items that a database took just before the program
// ended, the marks tell which items the database has: those whose number is
// at or below their stream's mark. An item is thus stored once, whatever
// happened between the commit and the forgetting.
class CommitMark
{
public:
    // The next transaction that calls Set marks `writer` as stored up to `seq`.
    void Arm(const QString& writer, qint64 seq);
    void Disarm() { m_writer.clear(); }
    bool Armed() const { return !m_writer.isEmpty(); }
    const QString& Writer() const { return m_writer; }
    qint64 Seq() const { return m_seq; }

    // Inside the transaction: writes the armed mark (nothing when none is
    // armed); false, with the connection's LastError, when it cannot.
    bool Set(DbConnection& conn);

    // Every stream's mark; nothing when the database cannot be asked. The
    // table is made with the data tables (DbSchema).
    static std::optional<QHash<QString, qint64>> Read(DbConnection& conn);
    // Whether the mark of `writer` is there; nothing when the database cannot
    // be asked. A SQLite file without the table has none.
    static std::optional<bool> Has(DbConnection& conn, const QString& writer);
    // Removes a stream's mark.
    static bool Forget(DbConnection& conn, const QString& writer);

private:
    QString m_writer;
    qint64 m_seq = 0;
};
