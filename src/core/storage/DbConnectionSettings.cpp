/*
 * Builds the settings a database connection opens on: either a SQLite file path or a PostgreSQL
 * server with host, port, database, user and password. DataDb picks the engine from the configured
 * type, and WithConfigTls then adds the server's TLS mode and root certificate, which TlsOptions
 * checks and turns into driver option text. Describe gives a short text for messages; Described
 * later recognises a file description by its prefix and turns it into the localised wording.
 * SameServer compares every server field so a session is reused only on identical settings.
 */
#include "core/storage/DbConnectionSettings.h"

#include "core/common/NumberText.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ProgramFolder.h"
#include "core/common/ResStrings.h"
#include "core/storage/StorageIds.h"

#include <QStringList>

using namespace Qt::StringLiterals;

DbConnectionSettings DbConnectionSettings::SqliteFile(const QString& path)
{
    DbConnectionSettings s;
    s.engine = DbEngine::Sqlite;
    s.path = path;
    return s;
}

DbConnectionSettings DbConnectionSettings::Postgres(const QString& server, const QString& database,
                                                    const QString& user, const QString& password)
{
    DbConnectionSettings s;
    s.engine = DbEngine::Postgres;
    s.database = database;
    s.user = user;
    s.password = password;

    // Examples: "[::1]:6543" gives host "::1" and port 6543, "db.local:5433" gives host "db.local"
    // and port 5433, and "fe80::1", having more than one colon, is taken whole as the host.
    const QString text = server.trimmed();
    if (text.startsWith(u'[')) {
        // [v6-address] or [v6-address]:port
        const qsizetype close = text.indexOf(u']');
        // Without a closing bracket, mid(1, -1) takes everything after the '['.
        s.host = text.mid(1, close < 0 ? -1 : close - 1);
        if (close >= 0 && text.mid(close + 1).startsWith(u':'))
            s.port = LeadingInt(QStringView(text).mid(close + 2));
    } else if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        s.host = text.left(colon);
        s.port = LeadingInt(QStringView(text).mid(colon + 1));
    } else {
        s.host = text;   // a name, an IPv4 address or a bare IPv6 address
    }
    // Any port outside 1..65535 falls back to 5432.
    if (s.port <= 0 || s.port > 65535)
        s.port = 5432;
    return s;
}

DbConnectionSettings DbConnectionSettings::DataDb(const ProgramFolder& folder, int dbType, const QString& server,
                                                  const QString& database, const QString& user,
                                                  const QString& password)
{
    // Any other type opens the SQLite file in the program folder.
    if (dbType == 1)
        return Postgres(server, database, user, password);
    return SqliteFile(folder.Path(u"Data/Access/dat.db"));
}

DbConnectionSettings& DbConnectionSettings::WithConfigTls(const ProgramConfig& config)
{
    // SQLite settings keep whatever TLS fields they had.
    if (engine == DbEngine::Postgres) {
        sslMode = config.DbSslMode().trimmed();
        sslRootCert = config.DbSslRootCert().trimmed();
    }
    return *this;
}

QString DbConnectionSettings::TlsOptions(QString* error, int language) const
{
    static const QStringList kModes{u"disable"_s, u"allow"_s, u"prefer"_s, u"require"_s, u"verify-ca"_s,
                                    u"verify-full"_s};
    // An empty mode means "prefer"; the mode is matched and sent in lower case, so "REQUIRE"
    // becomes "sslmode=require".
    const QString mode = sslMode.isEmpty() ? u"prefer"_s : sslMode.toLower();
    if (!kModes.contains(mode)) {
        if (error)
            *error = LoadResString(StorageIds::kStrBadSslMode, language).replace(u"%s"_s, sslMode);
        return QString();
    }
    QString options = u"sslmode="_s + mode;
    if (!sslRootCert.isEmpty()) {
        // The driver turns every ';' of its options into a blank, so such a
        // name cannot arrive whole; a quoted value carries any other byte.
        if (sslRootCert.contains(u';')) {
            if (error)
                *error = LoadResString(StorageIds::kStrBadSslRootCert, language).replace(u"%s"_s, sslRootCert);
            return QString();
        }
        QString quoted = sslRootCert;
        // Backslashes are doubled before quotes are escaped, so the added escapes are not doubled
        // again: C:\a'b becomes C:\\a\'b.
        quoted.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
        options += u";sslrootcert='"_s + quoted + u'\'';
    }
    return options;
}

namespace {

// Shared by Describe and Described, so that a file description can be recognised again.
const QString kFilePrefix = u"file "_s;

} // namespace

QString DbConnectionSettings::Describe() const
{
    if (engine == DbEngine::Sqlite)
        return kFilePrefix + path;
    return host + u':' + FormatInt(port) + u'/' + database;
}

QString DbConnectionSettings::Described(const QString& described, int language)
{
    if (!described.startsWith(kFilePrefix))
        return described;
    return LoadResString(StorageIds::kStrDatabaseFile, language).arg(described.mid(kFilePrefix.size()));
}

bool DbConnectionSettings::SameServer(const DbConnectionSettings& other) const
{
    // Two SQLite settings never count as the same server.
    return engine == DbEngine::Postgres && other.engine == DbEngine::Postgres && host == other.host
        && port == other.port && database == other.database && user == other.user && password == other.password
        && sslMode == other.sslMode && sslRootCert == other.sslRootCert;
}
