#pragma once

#include <QString>

class ProgramConfig;
class ProgramFolder;

enum class DbEngine { Sqlite, Postgres };

// Where one database lives: a SQLite file, or a database on a PostgreSQL server.
// This is what the program hands around in place of a connection text; the
// password stays in memory and never goes into a message or a log.
struct DbConnectionSettings
{
    DbEngine engine = DbEngine::Sqlite;
    QString path;       // SQLite file
    QString host;       // PostgreSQL server
    int port = 5432;
    QString database;
    QString user;
    QString password;   // plain
    // TLS of a server connection, handed to libpq as they stand: sslmode
    // (empty means "prefer") and the certificate authority file for
    // verify-ca / verify-full (empty: libpq's default, ~/.postgresql/root.crt).
    QString sslMode;
    QString sslRootCert;

    static DbConnectionSettings SqliteFile(const QString& path);
    // server is "host" or "host:port"; an IPv6 address with a port is written "[addr]:port".
    static DbConnectionSettings Postgres(const QString& server, const QString& database,
                                         const QString& user, const QString& password);
    // The data database that config.ini [DB] chooses: dbtype 1 the server, every other
    // value the local file Data/Access/dat.db of the program folder.
    static DbConnectionSettings DataDb(const ProgramFolder& folder, int dbType, const QString& server,
                                       const QString& database, const QString& user, const QString& password);

    // Takes the TLS settings of config.ini [DB] (a server connection only).
    DbConnectionSettings& WithConfigTls(const ProgramConfig& config);

    // The connection options of the TLS settings for the server driver
    // ("sslmode=...;sslrootcert='...'"); empty with error set when a value
    // cannot be passed on (an unknown mode, a file name the driver would cut),
    // in `language` (0 Chinese, else English).
    QString TlsOptions(QString* error, int language) const;

    // "file <path>" or "host:port/database": the name the spool keeps its
    // readings under and the developers' log categories use.
    QString Describe() const;
    // The same for the operator, in the words of `language` (0 Chinese, else English).
    QString Describe(int language) const { return Described(Describe(), language); }
    // A name that Describe() gave (or a spool keeps) in the words of `language`.
    static QString Described(const QString& described, int language);
    // Whether both name the same server session: host, port, database, user,
    // password and TLS alike.
    bool SameServer(const DbConnectionSettings& other) const;
};
