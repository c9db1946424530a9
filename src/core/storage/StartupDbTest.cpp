#include "core/storage/StartupDbTest.h"

#include "core/storage/AnswerWatch.h"
#include "core/storage/DataFileRewrite.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StorageIds.h"
#include "core/storage/WorkGuard.h"

#include "core/common/LogFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ProgramFolder.h"
#include "core/common/ResStrings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Why the database cannot be used, as the operator is told; empty when it opened.
QString OpenFailure(const ProgramConfig& config, const DbConnectionSettings& settings)
{
    const bool server = settings.engine == DbEngine::Postgres;
    // The encrypted text is not a password: it never goes to the server.
    if (server && config.DbPwdUnreadable())
        return LoadResString(StorageIds::kStrPwdUnreadable);
    QString error;
    if (QSqlDatabase::isDriverAvailable(server ? u"QPSQL"_s : u"QSQLITE"_s)) {
        // A server that accepts and then falls silent is given up within the
        // bound, and at once when the program is to end meanwhile.
        AnswerWatch watch;
        DbConnection conn;
        conn.GuardAnswers(watch, WorkGuard::kAnswerMs, DbConnection::EndFlag());
        if (conn.Open(settings, u"startup-test", DbKind::None, DbConnection::MustExist))
            return {};
        error = conn.LastError();
    }
    if (error.isEmpty())
        return LoadResString(StorageIds::kStrFallbackToLocal);
    return LoadResString(StorageIds::kStrFallbackBecause).replace(u"%s"_s, error);
}

} // namespace

bool TestDataDbConnection(const ProgramFolder& folder, CLogFile& log)
{
    ProgramConfig config(folder);
    const DbConnectionSettings settings =
        DbConnectionSettings::DataDb(folder, config.DbType(), config.DbServer(), config.DbDatabase(), config.DbUid(),
                                     config.DbPwd())
            .WithConfigTls(config);
    const bool server = settings.engine == DbEngine::Postgres;
    const QString failure = OpenFailure(config, settings);
    QString error;
    if (failure.isEmpty()) {
        if (server && config.DbLocalFallback() && !config.SetDbLocalFallback(false, &error))
            log.WriteLog(LoadResString(StorageIds::kStrSettingsNotSaved).arg(config.path(), error));
        return true;
    }
    log.WriteLog(QString(failure).replace(u'\n', u' '));
    ShowMessage(failure, LoadResString(StorageIds::kStrDbConnectFailed), MB_ICONINFORMATION);
    // Not written, the next start tries the server again and falls back again.
    if (!config.SetDbChoice(32805, 0, server ? std::optional<bool>(true) : std::nullopt, &error))
        log.WriteLog(LoadResString(StorageIds::kStrSettingsNotSaved).arg(config.path(), error));
    return false;
}

namespace {

// The local data file, when config.ini chooses it.
QString LocalDataFile(const ProgramFolder& folder)
{
    const DbConnectionSettings settings =
        DbConnectionSettings::DataDb(folder, ProgramConfig(folder).DbType(), {}, {}, {}, {});
    return settings.engine == DbEngine::Sqlite ? settings.path : QString();
}

} // namespace

bool DataFileRewriteDue(const ProgramFolder& folder)
{
    const QString path = LocalDataFile(folder);
    if (path.isEmpty())
        return false;
    DataFileRewrite::Recover(path);
    // Run on the GUI thread before the splash is painted: the rows are checked
    // by the rewrite itself, on the worker.
    return DataFileRewrite::Needed(path, DataFileRewrite::Check::Shape);
}

void RewriteOldDataFile(const ProgramFolder& folder,
                        const std::function<void(qint64 done, qint64 total)>& progress,
                        std::optional<qint64> freeBytes)
{
    const QString path = LocalDataFile(folder);
    if (path.isEmpty())
        return;
    DataFileRewrite::Options options;
    options.freeBytes = freeBytes;
    options.progress = [&progress](qint64 done, qint64 total) {
        if (progress)
            progress(done, total);
        return true;
    };
    const DataFileRewrite::Result result = DataFileRewrite::Run(path, options);
    if (result.outcome == DataFileRewrite::Outcome::NoSpace) {
        ShowMessage(LoadResString(StorageIds::kStrRewriteNeedsSpace).arg(QDir::toNativeSeparators(path), QString::number(result.bytesNeeded),
                                             QDir::toNativeSeparators(result.folder),
                                             QString::number(result.bytesFree)),
                    QString(), MB_ICONWARNING);
    } else if (result.outcome == DataFileRewrite::Outcome::Failed) {
        ShowMessage(LoadResString(StorageIds::kStrRewriteFailed).arg(QDir::toNativeSeparators(path), result.error), QString(),
                    MB_ICONWARNING);
    }
}

bool IsUnreadableDatabase(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return false;
    sqlite3* db = nullptr;
    // Read-only and without creating anything: the file is evidence to keep.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    // The two codes that mean "these bytes are not a database"; everything
    // else (rights, a lock, a full disk) is the folder's problem, not the file's.
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

QString DamagedAsideName(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString aside = path + u".damaged-"_s + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + u".damaged-"_s + stamp + u'-' + QString::number(n);
    return aside;
}

bool MoveDamagedAside(const QString& path, const QString& aside)
{
    if (QFile::exists(aside) || !QFile::rename(path, aside))
        return false;
    // A journal belongs to the file it was written for; left in place it would
    // be applied to the new, empty database.
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
        if (QFile::exists(path + suffix))
            QFile::rename(path + suffix, aside + suffix);
    }
    return true;
}
