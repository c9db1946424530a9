#include "core/storage/DbConnectionSettings.h"

#include "core/common/AppDir.h"
#include "core/common/NumberText.h"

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

    const QString text = server.trimmed();
    if (text.startsWith(u'[')) {
        // [v6-address] or [v6-address]:port
        const qsizetype close = text.indexOf(u']');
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
    if (s.port <= 0 || s.port > 65535)
        s.port = 5432;
    return s;
}

DbConnectionSettings DbConnectionSettings::DataDb(int dbType, const QString& server,
                                                  const QString& database, const QString& user,
                                                  const QString& password)
{
    if (dbType == 1)
        return Postgres(server, database, user, password);
    return SqliteFile(AppPath(u"Data/Access/dat.db"));
}

QString DbConnectionSettings::Describe() const
{
    if (engine == DbEngine::Sqlite)
        return u"file "_s + path;
    return host + u':' + FormatInt(port) + u'/' + database;
}
