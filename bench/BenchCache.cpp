/*
 * Finds the benchmark fixture folder under the user's generic cache location and removes it. It
 * also drops the year benchmark's server database through an administrative connection.
 */
#include "BenchCache.h"
#include "TempDatabases.h"

#include "core/storage/DbConnection.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace BenchCache {

QString Folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(u"corvane/bench"_s);
}

QString File(const QString& name)
{
    const QDir folder(Folder());
    // The folder is made on every lookup, so a caller can write to the returned path without
    // creating its parents.
    folder.mkpath(u"."_s);
    return folder.absoluteFilePath(name);
}

bool Clean(QString* error)
{
    QDir folder(Folder());
    if (!folder.exists() || folder.removeRecursively())
        return true;
    if (error)
        *error = u"cannot remove "_s + folder.absolutePath();
    return false;
}

bool DropServerDatabase(QString* error)
{
    if (!TempDatabases::HasPostgres()) {
        if (error)
            *error = QString::fromLatin1(TempDatabases::PostgresSkipReason());
        return false;
    }
    // PostgreSQL cannot drop the database a session is connected to, so this connection opens the
    // server's postgres database instead. It opens with no data kind.
    DbConnection admin;
    // FORCE: a benchmark killed while it read may have left a session on it.
    if (!admin.Open(TempDatabases::ServerSettings(u"postgres"_s), u"bench-clean", DbKind::None)
        || !admin.Exec(u"DROP DATABASE IF EXISTS "_s + QLatin1StringView(kServerDatabase) + u" WITH (FORCE)"_s)) {
        if (error)
            *error = admin.LastError();
        return false;
    }
    return true;
}

} // namespace BenchCache
