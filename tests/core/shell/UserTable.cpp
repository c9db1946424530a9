/*
 * Writes and reads the LogUser table of a program folder's user database directly through
 * DbConnection. WriteUserRows empties the table and then inserts each row with bound values.
 * ReadUserRows returns five columns of every row as strings.
 */
#include "UserTable.h"

#include "core/shell/LoginModel.h"
#include "core/storage/DbConnection.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

bool WriteUserRows(const ProgramFolder& folder, const QList<UserRow>& rows)
{
    DbConnection db;
    // A failed open, delete or insert returns false at once; rows inserted before the failure are
    // not removed here.
    if (!db.Open(LoginModel::UserDbSettings(folder), u"test-users", DbKind::User) || !db.Exec(u"DELETE FROM LogUser"_s))
        return false;
    for (const UserRow& r : rows) {
        if (!db.Exec(u"INSERT INTO LogUser (UserName, UserPwd, UserPerm, CheckPwd, CheckAuto, CreateTime) "
                     "VALUES (?, ?, ?, ?, ?, ?)"_s,
                     {r.name, r.pwd, r.perm, r.checkPwd, r.checkAuto, r.createTime}))
            return false;
    }
    return true;
}

QList<QStringList> ReadUserRows(const ProgramFolder& folder)
{
    QList<QStringList> out;
    DbConnection db;
    QSqlQuery query;
    if (!db.Open(LoginModel::UserDbSettings(folder), u"test-users-read", DbKind::User)
        || !db.Prepare(query, u"SELECT UserName, UserPwd, UserPerm, CheckPwd, CheckAuto FROM LogUser"_s)
        || !db.Run(query))
        return out;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < 5; ++i)
            row << (query.value(i).isNull() ? u"<null>"_s : query.value(i).toString());
        out << row;
    }
    return out;
}
