/*
 * Makes test databases: SQLite file settings inside the object's temporary folder, and PostgreSQL
 * databases created over a maintenance connection to the server named in CORVANE_TEST_PG. Each
 * server database created is recorded, and the destructor drops it with FORCE so that connections
 * a test left open do not keep it alive.
 */
#include "TempDatabases.h"

#include "core/storage/DbConnection.h"

#include <QCoreApplication>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// One process-wide counter numbers both SQLite files and server databases, and it is atomic so
// tests on several threads get distinct names.
std::atomic<int> g_nextDatabase{1};

// Runs one statement on the server's maintenance database.
bool Admin(const QString& sql, QString* error)
{
    DbConnection conn;
    // Connects to the postgres database, because DROP DATABASE cannot run while connected to the
    // database being dropped.
    if (!conn.Open(TempDatabases::ServerSettings(u"postgres"_s), u"test-admin", DbKind::None)
        || !conn.Exec(sql)) {
        if (error)
            *error = conn.LastError();
        return false;
    }
    return true;
}

} // namespace

TempDatabases::TempDatabases() = default;

TempDatabases::~TempDatabases()
{
    // Failures are ignored, and a database that cannot be dropped stays on the server.
    for (const QString& name : m_created)
        Admin(u"DROP DATABASE IF EXISTS "_s + name + u" WITH (FORCE)"_s, nullptr);
}

DbConnectionSettings TempDatabases::SqliteFile(const QString& name) const
{
    return DbConnectionSettings::SqliteFile(m_dir.filePath(name));
}

bool TempDatabases::HasPostgres()
{
    return !qEnvironmentVariableIsEmpty("CORVANE_TEST_PG");
}

const char* TempDatabases::PostgresSkipReason()
{
    return "CORVANE_TEST_PG is not set: no PostgreSQL server to test against (./test.sh starts one)";
}

DbConnectionSettings TempDatabases::ServerSettings(const QString& database)
{
    DbConnectionSettings s;
    s.engine = DbEngine::Postgres;
    s.host = u"127.0.0.1"_s;
    s.database = database;
    const QString server = qEnvironmentVariable("CORVANE_TEST_PG");
    // Reads space-separated key=value words, ignoring unknown keys and words without '=';
    // "port=5433 user=postgres" sets the port and user and keeps host 127.0.0.1.
    for (const QString& pair : server.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = pair.left(eq);
        const QString value = pair.mid(eq + 1);
        if (key == u"host")
            s.host = value;
        else if (key == u"port")
            s.port = value.toInt();
        else if (key == u"user")
            s.user = value;
        else if (key == u"password")
            s.password = value;
    }
    return s;
}

DbConnectionSettings TempDatabases::CreatePostgres(QString* error)
{
    // Names are ours alone (no outside text), so they may stand in the statement.
    const QString name = u"corvane_t"_s + QString::number(QCoreApplication::applicationPid()) + u'_'
        + QString::number(g_nextDatabase.fetch_add(1));
    if (!Admin(u"CREATE DATABASE "_s + name, error))
        return ServerSettings(QString());
    m_created.append(name);
    return ServerSettings(name);
}

bool TempDatabases::DropTable(const DbConnectionSettings& settings, const QString& table)
{
    DbConnection conn;
    return conn.Open(settings, u"test-drop", DbKind::None) && conn.Exec(u"DROP TABLE "_s + table);
}

DbConnectionSettings TempDatabases::Fresh(DbEngine engine, QString* error)
{
    if (engine == DbEngine::Postgres)
        return CreatePostgres(error);
    return SqliteFile(u"fresh"_s + QString::number(g_nextDatabase.fetch_add(1)) + u".db"_s);
}
