#include "core/shell/FolderSetup.h"

#include "core/shell/LoginModel.h"

#include "core/common/AtomicFile.h"
#include "core/common/ProgramFolder.h"
#include "core/monitor/AlarmEpisodes.h"
#include "core/monitor/HeldReadings.h"
#include "core/monitor/SmsSettings.h"
#include "core/monitor/SmsWaitingFile.h"
#include "core/registry/StationRemovalRecord.h"
#include "core/storage/DbConnection.h"
#include "core/storage/ProgramDatabases.h"
#include "core/storage/StartupDbTest.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

void ReleaseProgramDatabases()
{
    DbConnection::CloseKept();
}

QStringList RemoveWriteLeftovers(const ProgramFolder& folder)
{
    // Every file of the folders where the rewritten ones live (settings, the
    // class registry, the defaults, the alarm state, the spool tag), and the
    // alarm files, which are often not there (the waiting SMS go when none wait).
    QStringList files{SmsWaitingFile::DefaultPath(folder), AlarmEpisodes::DefaultPath(folder), SmsIni::Path(folder),
                      StationRemovalRecord::Path(folder), HeldReadings::Path(folder)};
    for (const QString& sub :
         {QString(), u"Lang"_s, u"Data"_s, u"Data/Log"_s, u"Data/Spool"_s, u"Tools/baobiao"_s, u"Help"_s}) {
        const QDir dir(sub.isEmpty() ? folder.Root() : folder.Path(sub));
        for (const QString& name : dir.entryList(QDir::Files))
            files.append(dir.filePath(name));
    }
    const QStringList removed = AtomicFile::RemoveLeftovers(files);
    for (const QString& path : removed)
        qInfo().noquote().nospace() << "removed " << path << ", which a write killed in the middle left";
    return removed;
}

bool PrepareProgramFolder(const ProgramFolder& folder, QString* errors, bool keepOpen, QStringList* damaged)
{
    ReleaseProgramDatabases();
    // A folder without its configuration is new; anything else has run before.
    const bool newFolder = !QFile::exists(folder.ConfigIni());
    if (!folder.Fill()) {
        if (errors)
            *errors += folder.Root() + u'\n';
        return false;
    }
    RemoveWriteLeftovers(folder);
    const DbConnectionSettings userDb = LoginModel::UserDbSettings(folder);
    // An empty file is a new database too (one put in place of a damaged one).
    const bool newUserDb = QFileInfo(userDb.path).size() == 0;
    std::vector<std::unique_ptr<DbConnection>> opened;
    bool ok = ProgramDatabases::Init(folder, errors, newFolder, keepOpen ? &opened : nullptr);
    for (auto& conn : opened)
        DbConnection::Keep(std::move(conn));
    if (QFile::exists(userDb.path) && !IsUnreadableDatabase(userDb.path)) {
        auto db = std::make_unique<DbConnection>();
        bool done = db->Open(userDb, u"first-user", DbKind::User);
        // Only a new file gets the first user: an installation whose operators
        // deleted every user keeps it that way.
        if (done && newUserDb)
            done = LoginModel::SeedDefaultUser(*db);
        // A password an older installation stored in clear text is hashed now,
        // not at that user's next login, which may never come.
        if (done)
            done = LoginModel::HashClearTextPasswords(*db);
        if (!done) {
            ok = false;
            if (errors)
                *errors += userDb.path + u": "_s + db->LastError() + u'\n';
        } else if (keepOpen) {
            DbConnection::Keep(std::move(db));
        }
    }
    if (!ok && damaged) {
        for (const QString& file : ProgramDatabases::Files()) {
            const QString path = folder.Path(file);
            if (IsUnreadableDatabase(path) && !damaged->contains(path))
                damaged->append(path);
        }
    }
    return ok;
}
