/*
 * Opens every SQLite database of a program folder as its DbKind, creating missing files, and
 * gathers one error line per failing file. Init keeps the failures and the opened connections in
 * vectors indexed like the Databases list, so each thread writes only its own slots and needs no
 * lock. With `kept`, the files the start does not open again are checked on a QtConcurrent worker
 * while the calling thread checks the rest. Both finish before the results are read. The surviving
 * connections then move to `kept` in list order.
 */
#include "core/storage/ProgramDatabases.h"

#include "core/storage/DbConnection.h"

#include "core/common/ProgramFolder.h"

#include <QFile>
#include <QList>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

struct Database
{
    QString file;
    DbKind kind;
    bool openedAtStart;   // the program's start opens it again on the GUI thread
};

const QList<Database>& Databases()
{
    static const QList<Database> list{
        {u"Data/Access/ele.db"_s, DbKind::Station, true},
        {u"Data/Access/dat.db"_s, DbKind::Data, true},
        {u"Data/Log/user.db"_s, DbKind::User, true},
        {u"Web/data/dat.db"_s, DbKind::WebData, true},
        {u"Web/data/ele.db"_s, DbKind::WebElement, true},
        {u"Tools/zfl/zfl.db"_s, DbKind::WaterAdditions, false},
        {u"Tools/baobiao/drm.db"_s, DbKind::MonthReport, false},
    };
    return list;
}

// Opens (creating it when missing) and gives it its tables; the error line when that fails.
QString Check(const ProgramFolder& folder, const Database& db, bool newFolder, std::unique_ptr<DbConnection>& conn)
{
    const QString path = folder.Path(db.file);
    // In a folder that existed before, a missing data file is neither created nor counted as a
    // failure; conn stays null.
    if (db.kind == DbKind::Data && !newFolder && !QFile::exists(path))
        return QString();
    conn = std::make_unique<DbConnection>();
    if (conn->Open(DbConnectionSettings::SqliteFile(path), u"program-databases", db.kind))
        return QString();
    const QString error = path + u": "_s + conn->LastError() + u'\n';
    // A connection that failed to open is dropped, so a caller never receives one.
    conn.reset();
    return error;
}

} // namespace

namespace ProgramDatabases {

QStringList Files()
{
    QStringList out;
    for (const Database& db : Databases())
        out << db.file;
    return out;
}

bool Init(const ProgramFolder& folder, QString* errors, bool newFolder,
          std::vector<std::unique_ptr<DbConnection>>* kept)
{
    const QList<Database>& list = Databases();
    std::vector<QString> failures(size_t(list.size()));
    std::vector<std::unique_ptr<DbConnection>> opened(size_t(list.size()));
    {
        // When the open connections are kept, the files the start does not open
        // again are checked beside the others, on a worker whose connections
        // close there.
        QFuture<void> aside;
        if (kept) {
            // The lambda captures list, failures, folder and newFolder by reference; the
            // waitForFinished below keeps them alive until it returns.
            aside = QtConcurrent::run([&] {
                for (qsizetype i = 0; i < list.size(); ++i) {
                    if (!list[i].openedAtStart) {
                        std::unique_ptr<DbConnection> conn;
                        // The worker's connection is a local, so it closes on the worker and its
                        // slot in `opened` stays null.
                        failures[size_t(i)] = Check(folder, list[i], newFolder, conn);
                    }
                }
            });
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Without `kept`, every file is checked here and its connection closes when `opened`
            // is destroyed at the end of Init.
            if (!kept || list[i].openedAtStart)
                failures[size_t(i)] = Check(folder, list[i], newFolder, opened[size_t(i)]);
        }
        // With no `kept`, `aside` is a default future and this returns at once.
        aside.waitForFinished();
    }
    bool ok = true;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!failures[size_t(i)].isEmpty()) {
            ok = false;
            if (errors)
                *errors += failures[size_t(i)];
        } else if (kept && opened[size_t(i)]) {
            kept->push_back(std::move(opened[size_t(i)]));
        }
    }
    return ok;
}

} // namespace ProgramDatabases
