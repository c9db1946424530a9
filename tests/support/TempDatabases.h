#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Fresh databases for one test: SQLite files in a temporary folder, and empty
// databases on the throw-away PostgreSQL server that test.sh starts (named in
// CORVANE_TEST_PG, e.g. "host=127.0.0.1 port=N user=postgres"). Every server
// database made here is dropped when the object goes.
class TempDatabases
{
public:
    TempDatabases();
    ~TempDatabases();
    TempDatabases(const TempDatabases&) = delete;
    TempDatabases& operator=(const TempDatabases&) = delete;

    // A SQLite file (not created) in the temporary folder.
    DbConnectionSettings SqliteFile(const QString& name = QStringLiteral("test.db")) const;
    QString folder() const { return m_dir.path(); }

    // Whether a server is named; when not, why the PostgreSQL half of a test skips.
    static bool HasPostgres();
    static const char* PostgresSkipReason();
    // A new, empty server database; settings with an empty database name on failure
    // (error tells why).
    DbConnectionSettings CreatePostgres(QString* error = nullptr);
    // A server database or a SQLite file, by engine.
    DbConnectionSettings Fresh(DbEngine engine, QString* error = nullptr);

    // The server named in CORVANE_TEST_PG, for any database.
    static DbConnectionSettings ServerSettings(const QString& database);

    // Drops a table behind the program's back (through a connection of its own).
    static bool DropTable(const DbConnectionSettings& settings, const QString& table);

private:
    QTemporaryDir m_dir;
    QStringList m_created;
};

// In a test function: skips when no server is named, else declares `var` as the
// settings of a fresh server database made by `dbs` (failing when it cannot be made).
#define CORVANE_FRESH_POSTGRES(dbs, var)                                      \
    if (!TempDatabases::HasPostgres())                                        \
        QSKIP(TempDatabases::PostgresSkipReason());                           \
    QString var##Error;                                                       \
    const DbConnectionSettings var = (dbs).CreatePostgres(&var##Error);       \
    QVERIFY2(!var.database.isEmpty(), qPrintable(var##Error))

// In a data-driven test with an "engine" column: the PostgreSQL rows skip when no
// server is named.
#define CORVANE_SKIP_WITHOUT_SERVER()                                          \
    do {                                                                        \
        QFETCH(DbEngine, engine);                                               \
        if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres())      \
            QSKIP(TempDatabases::PostgresSkipReason());                         \
    } while (false)
