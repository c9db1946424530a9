#include "core/storage/StartupDbTest.h"

#include "core/storage/DbConnection.h"

#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"

#include <QSqlDatabase>

using namespace Qt::StringLiterals;

bool TestDataDbConnection()
{
    ProgramConfig config;
    const int dbType = config.DbType();
    const DbConnectionSettings settings = DbConnectionSettings::DataDb(
        dbType, config.DbServer(), config.DbDatabase(), config.DbUid(), config.DbPwd());

    const QString driver = settings.engine == DbEngine::Postgres ? u"QPSQL"_s : u"QSQLITE"_s;
    QString error;
    bool driverMissing = !QSqlDatabase::isDriverAvailable(driver);
    if (!driverMissing) {
        DbConnection conn;
        if (conn.Open(settings, u"startup-test", DbKind::None, DbConnection::MustExist))
            return true;
        error = conn.LastError();
    }

    if (driverMissing || error.isEmpty())
        ShowMessage(LoadResString(389), LoadResString(388), MB_ICONINFORMATION);
    else
        ShowMessage(LoadResString(387).replace(u"%s"_s, error), LoadResString(388), MB_ICONINFORMATION);
    config.SetDbType(0);
    config.SetDbMenuID(32805);
    return false;
}
