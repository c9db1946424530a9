#include "core/shell/FolderSetup.h"

#include "core/shell/LoginModel.h"

#include "core/common/ProgramFolder.h"
#include "core/storage/DbConnection.h"
#include "core/storage/ProgramDatabases.h"
#include "core/storage/StartupDbTest.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

void ReleaseProgramDatabases()
{
    DbConnection::CloseKept();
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
