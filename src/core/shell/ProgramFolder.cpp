#include "core/shell/ProgramFolder.h"

#include "core/shell/LoginModel.h"

#include "core/common/AppDir.h"
#include "core/storage/DbConnection.h"
#include "core/storage/ProgramDatabases.h"

#include <QFile>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

void ReleaseProgramDatabases()
{
    DbConnection::CloseKept();
}

bool PrepareProgramFolder(QString* errors, bool keepOpen)
{
    ReleaseProgramDatabases();
    // A folder without its configuration is new; anything else has run before.
    const bool newFolder = !QFile::exists(ConfigIniPath());
    if (!InitAppDir()) {
        if (errors)
            *errors += g_strAppDir + u'\n';
        return false;
    }
    const DbConnectionSettings userDb = LoginModel::UserDbSettings();
    const bool newUserDb = !QFile::exists(userDb.path);
    std::vector<std::unique_ptr<DbConnection>> opened;
    bool ok = ProgramDatabases::Init(errors, newFolder, keepOpen ? &opened : nullptr);
    for (auto& conn : opened)
        DbConnection::Keep(std::move(conn));
    if (newUserDb && QFile::exists(userDb.path)) {
        // Only a new file gets the first user: an installation whose operators
        // deleted every user keeps it that way.
        DbConnection db;
        if (!db.Open(userDb, u"first-user", DbKind::User) || !LoginModel::SeedDefaultUser(db)) {
            ok = false;
            if (errors)
                *errors += userDb.path + u": "_s + db.LastError() + u'\n';
        }
    }
    return ok;
}
