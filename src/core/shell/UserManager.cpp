/*
 * Keeps table LogUser and an in-memory list of its rows in step. Each edit re-checks the
 * superuser, validates the fields, opens a fresh connection and writes the row; only then does it
 * change m_users. The row argument is a position in the list, and it reaches the database through
 * the stored rowid key. Load has to fill the list before any edit call, because duplicate checks
 * and positions both rely on it. Messages are shown here, so callers act only on the Result.
 */
#include "core/shell/UserManager.h"

#include "core/shell/HostIds.h"
#include "core/shell/PasswordHash.h"
#include "core/shell/ShellGlobals.h"

#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/storage/DbConnection.h"

#include <QSqlQuery>
#include <QVariant>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

void Tell(unsigned id, unsigned type = MB_OK)
{
    ShowMessage(LoadResString(id), QString(), type);
}

bool OpenUserDb(DbConnection& db, const DbConnectionSettings& settings)
{
    // On failure the connection's error text is shown and false is returned; every caller then
    // stops with its own failure value.
    if (db.Open(settings, u"user-manager", DbKind::None, DbConnection::MustExist))
        return true;
    ShowMessage(db.LastError(), QString(), MB_OK);
    return false;
}

// A cell without value stays without value: an empty stored password means the
// default password setting, as at the first start.
QVariant PasswordCell(const QString& stored)
{
    // A QVariant of type QString with no value binds as SQL NULL rather than empty text.
    return stored.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(stored);
}

} // namespace

UserManager::UserManager(DbConnectionSettings userDb) : m_settings(std::move(userDb)) {}

bool UserManager::Permitted() const
{
    return SuperuserOnly();
}

bool UserManager::Load()
{
    // The list is cleared first, so any failure below leaves it empty.
    m_users.clear();
    if (!Permitted())
        return false;
    DbConnection db;
    if (!OpenUserDb(db, m_settings))
        return false;
    QSqlQuery query;
    if (!db.Prepare(query, u"SELECT rowid, UserName, UserPwd, UserPerm, CheckPwd, CheckAuto, CreateTime "
                           "FROM LogUser ORDER BY rowid"_s)
        || !db.Run(query)) {
        ShowMessage(db.LastError(), QString(), MB_OK);
        return false;
    }
    QList<ManagedUser> users;
    while (query.next())
        users.append({LoginModel::UserFromRow(query, 1), query.value(0).toLongLong()});
    m_users = std::move(users);
    return true;
}

bool UserManager::AddDefaultAdminIfEmpty()
{
    // This checks the session directly rather than through Permitted(), and it does nothing while
    // any row is listed.
    if (!m_users.isEmpty() || !Session::Current().Superuser())
        return false;
    ManagedUser admin;
    admin.info.UserName = kAdminName.toString();
    admin.info.UserPerm = 0;
    admin.info.CheckPwd = 0;
    admin.info.CheckAuto = 0;
    admin.info.CreateTime = kDefaultAdminTime.toString();
    // A failed insert keeps the row on show; the next opening on an empty table tries again.
    DbConnection db;
    // If opening fails, OpenUserDb has already shown the error and the row is still listed, with
    // key -1.
    if (OpenUserDb(db, m_settings)) {
        // UserPwd is left out of the insert, so the stored row has no password of its own.
        if (db.Exec(u"INSERT INTO LogUser (UserName, UserPerm, CheckPwd, CheckAuto, CreateTime) "
                    "VALUES (?, ?, ?, ?, ?)"_s,
                    {admin.info.UserName, 0, 0, 0, admin.info.CreateTime})) {
            QSqlQuery last(db.Db());
            if (last.exec(u"SELECT last_insert_rowid()"_s) && last.next())
                admin.key = last.value(0).toLongLong();
        } else {
            ShowMessage(db.LastError(), QString(), MB_OK);
        }
    }
    m_users.append(std::move(admin));
    return true;
}

bool UserManager::NameTakenByOther(const QString& name, int exceptRow) const
{
    // Passing exceptRow -1 checks every row. Names are compared exactly, including case.
    for (qsizetype i = 0; i < m_users.size(); ++i) {
        if (i != exceptRow && m_users[i].info.UserName == name)
            return true;
    }
    return false;
}

UserManager::Result UserManager::CheckFields(const Input& input)
{
    // Emptiness is checked before the match, so an empty password with a differing confirmation
    // reports EmptyField.
    if (input.name.isEmpty() || input.password.isEmpty()) {
        Tell(HostIds::kStrUserFieldEmpty);
        return Result::EmptyField;
    }
    if (input.password != input.confirmation) {
        Tell(HostIds::kStrPasswordMismatch);
        return Result::Mismatch;
    }
    return Result::Done;
}

UserManager::Result UserManager::AddUser(const Input& input, const QString& createTime)
{
    if (!Permitted())
        return Result::NotPermitted;
    if (const Result check = CheckFields(input); check != Result::Done)
        return check;
    // The check runs against the list, not the table, so it depends on Load having read every row.
    if (NameTakenByOther(input.name, -1)) {
        Tell(HostIds::kStrDuplicateUser);
        return Result::Duplicate;
    }
    ManagedUser user;
    user.info.UserName = input.name;
    user.info.UserPwd = HashPassword(input.password);
    user.info.UserPerm = input.perm;
    user.info.CheckPwd = input.checkPwd;
    user.info.CheckAuto = input.checkAuto;
    user.info.CreateTime = createTime;
    DbConnection db;
    // An empty hash counts as failure: DatabaseError is returned before any connection opens, and
    // no database message is shown for it.
    if (user.info.UserPwd.isEmpty() || !OpenUserDb(db, m_settings))
        return Result::DatabaseError;
    if (!db.Exec(u"INSERT INTO LogUser (UserName, UserPwd, UserPerm, CheckPwd, CheckAuto, CreateTime) "
                 "VALUES (?, ?, ?, ?, ?, ?)"_s,
                 {user.info.UserName, user.info.UserPwd, user.info.UserPerm, user.info.CheckPwd,
                  user.info.CheckAuto, user.info.CreateTime})) {
        ShowMessage(db.LastError(), QString(), MB_OK);
        return Result::DatabaseError;
    }
    QSqlQuery last(db.Db());
    // The user is listed even when the rowid cannot be read; the key then stays -1.
    if (last.exec(u"SELECT last_insert_rowid()"_s) && last.next())
        user.key = last.value(0).toLongLong();
    m_users.append(std::move(user));
    return Result::Done;
}

UserManager::Result UserManager::ModifyUser(int row, const Input& input)
{
    if (!Permitted())
        return Result::NotPermitted;
    if (const Result check = CheckFields(input); check != Result::Done)
        return check;
    // Fields are checked before the position, so a bad entry is reported even when no row is
    // selected.
    if (row < 0 || row >= m_users.size())
        return Result::NoRow;
    // The typed name is checked even for the admin row, whose name is then not taken: renaming
    // "admin" to another user's name still returns Duplicate.
    if (NameTakenByOther(input.name, row)) {
        Tell(HostIds::kStrDuplicateUser);
        return Result::Duplicate;
    }
    // Changes go into a copy, so m_users[row] changes only after the UPDATE succeeds.
    ManagedUser changed = m_users[row];
    const bool admin = IsAdmin(changed.info);
    changed.info.UserName = admin ? kAdminName.toString() : input.name;
    changed.info.UserPerm = admin ? 0 : input.perm;
    changed.info.CheckPwd = input.checkPwd;
    changed.info.CheckAuto = input.checkAuto;
    // With the placeholder untouched, the stored hash, or its absence, is kept.
    if (!input.passwordUntouched) {
        changed.info.UserPwd = HashPassword(input.password);
        if (changed.info.UserPwd.isEmpty())
            return Result::DatabaseError;
    }
    DbConnection db;
    if (!OpenUserDb(db, m_settings))
        return Result::DatabaseError;
    if (!db.Exec(u"UPDATE LogUser SET UserName = ?, UserPwd = ?, UserPerm = ?, CheckPwd = ?, CheckAuto = ? "
                 "WHERE rowid = ?"_s,
                 {changed.info.UserName, PasswordCell(changed.info.UserPwd), changed.info.UserPerm,
                  changed.info.CheckPwd, changed.info.CheckAuto, changed.key})) {
        ShowMessage(db.LastError(), QString(), MB_OK);
        return Result::DatabaseError;
    }
    m_users[row] = std::move(changed);
    Tell(HostIds::kStrUserModified);
    return Result::Done;
}

UserManager::Result UserManager::DeleteUser(int row)
{
    if (!Permitted())
        return Result::NotPermitted;
    // The question comes before the position check, so Cancel gives Refused even for an invalid
    // row. OK on the admin row also gives Refused, with no further message.
    if (ShowMessage(LoadResString(HostIds::kStrDeleteUserQuestion), QString(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return Result::Refused;
    if (row < 0 || row >= m_users.size())
        return Result::NoRow;
    if (IsAdmin(m_users[row].info))
        return Result::Refused;
    DbConnection db;
    if (!OpenUserDb(db, m_settings))
        return Result::DatabaseError;
    // The delete goes by rowid, so another row with the same name is not touched.
    if (!db.Exec(u"DELETE FROM LogUser WHERE rowid = ?"_s, {m_users[row].key})) {
        ShowMessage(db.LastError(), QString(), MB_OK);
        return Result::DatabaseError;
    }
    // Later rows move up one position, so positions the caller holds past this row shift by one.
    m_users.removeAt(row);
    return Result::Done;
}
