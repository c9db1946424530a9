#include "core/shell/LoginModel.h"

#include "core/shell/PasswordHash.h"
#include "core/shell/ShellGlobals.h"

#include "core/common/MessageBox.h"
#include "core/common/NumberText.h"
#include "core/common/ProgramConfig.h"
#include "core/storage/DbConnection.h"

#include <QSqlQuery>
#include <QVariant>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool HasValue(const QVariant& cell)
{
    return !cell.isNull() && !cell.toString().isEmpty();
}

QString TextCell(const QVariant& cell, const QString& def)
{
    return HasValue(cell) ? cell.toString() : def;
}

// Integer cells are read through their text, as the shell's conversion reads
// them: sign and leading digits, 0 without digits.
int IntCell(const QVariant& cell, int def)
{
    return HasValue(cell) ? LeadingInt(cell.toString()) : def;
}

void ReportError(const QString& text)
{
    ShowMessage(text, QString(), MB_OK);
}

// A row whose name cell holds no value reads as "admin", so saving "admin"
// must reach it too.
const QString kNameMatch = u"(UserName = ? OR (? = 'admin' AND (UserName IS NULL OR UserName = '')))"_s;

} // namespace

LoginModel::LoginModel(const ProgramFolder& folder) : m_folder(folder), m_settings(UserDbSettings(folder)) {}

DbConnectionSettings LoginModel::UserDbSettings(const ProgramFolder& folder)
{
    return DbConnectionSettings::SqliteFile(folder.Path(u"Data/Log/user.db"));
}

bool LoginModel::Load()
{
    m_users.clear();
    DbConnection db;
    // The file and its table come with the program folder; a missing one is an error.
    if (!db.Open(m_settings, u"login", DbKind::None, DbConnection::MustExist)) {
        ReportError(db.LastError());
        return false;
    }
    QSqlQuery query;
    if (!db.Prepare(query, u"SELECT UserName, UserPwd, UserPerm, CheckPwd, CheckAuto, CreateTime FROM LogUser"_s)
        || !db.Run(query)) {
        ReportError(db.LastError());
        return false;
    }
    QList<tagUserInfo> users;
    while (query.next())
        users.append(UserFromRow(query, 0));
    m_users = std::move(users);
    return true;
}

tagUserInfo LoginModel::UserFromRow(const QSqlQuery& query, int first)
{
    const tagUserInfo defaults;
    tagUserInfo user;
    user.UserName = TextCell(query.value(first), defaults.UserName);
    user.UserPwd = TextCell(query.value(first + 1), QString());
    user.UserPerm = IntCell(query.value(first + 2), defaults.UserPerm);
    user.CheckPwd = IntCell(query.value(first + 3), defaults.CheckPwd);
    user.CheckAuto = IntCell(query.value(first + 4), defaults.CheckAuto);
    user.CreateTime = TextCell(query.value(first + 5), defaults.CreateTime);
    return user;
}

int LoginModel::PreselectedIndex() const
{
    const QString configured = ProgramConfig(m_folder).LoginUser();
    for (qsizetype i = m_users.size() - 1; i >= 0; --i) {
        if (m_users[i].UserName == configured)
            return int(i);
    }
    return -1;
}

int LoginModel::FirstIndexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_users.size(); ++i) {
        if (m_users[i].UserName == name)
            return int(i);
    }
    return -1;
}

bool LoginModel::PasswordMatches(const tagUserInfo& user, const QString& typed) const
{
    return CheckStoredPassword(user.UserPwd, typed, ProgramConfig(m_folder).LoginDefaultPwd());
}

LoginModel::Result LoginModel::Login(const QString& name, const QString& typed, bool rememberedUntouched,
                                     int checkPwd, int checkAuto, int& userPerm)
{
    const int index = FirstIndexOf(name);
    if (index < 0)
        return Result::WrongPassword;
    const tagUserInfo& user = m_users[index];
    if (!rememberedUntouched && !PasswordMatches(user, typed))
        return Result::WrongPassword;
    userPerm = user.UserPerm;

    m_lastSaveOk = SaveLogin(user, checkPwd, checkAuto);
    if (m_lastSaveOk) {
        ProgramConfig config(m_folder);
        config.ClearReadOnly();
        QString error;
        if (!config.SetLoginUser(name, &error))
            ShowSettingsNotSaved(config.path(), error);
    }
    return Result::LoggedIn;
}

bool LoginModel::SaveLogin(const tagUserInfo& user, int checkPwd, int checkAuto)
{
    DbConnection db;
    if (!db.Open(m_settings, u"login-save", DbKind::None, DbConnection::MustExist)) {
        ReportError(db.LastError());
        return false;
    }
    QList<QPair<QString, QVariantList>> statements;
    statements.append({u"UPDATE LogUser SET CheckPwd = ?, CheckAuto = ? WHERE "_s + kNameMatch,
                       {checkPwd, checkAuto, user.UserName, user.UserName}});
    if (NeedsPasswordUpgrade(user.UserPwd)) {
        // The password in force: the clear text itself, or the default setting for
        // a row without one. Only rows that hold that same stored form change.
        const QString plain = user.UserPwd.isEmpty() ? ProgramConfig(m_folder).LoginDefaultPwd() : user.UserPwd;
        const QString hash = HashPassword(plain);
        if (!hash.isEmpty()) {
            if (user.UserPwd.isEmpty()) {
                statements.append({u"UPDATE LogUser SET UserPwd = ? WHERE "_s + kNameMatch
                                       + u" AND (UserPwd IS NULL OR UserPwd = '')"_s,
                                   {hash, user.UserName, user.UserName}});
            } else {
                statements.append({u"UPDATE LogUser SET UserPwd = ? WHERE "_s + kNameMatch + u" AND UserPwd = ?"_s,
                                   {hash, user.UserName, user.UserName, user.UserPwd}});
            }
        }
    }
    if (!db.ExecInTransaction(statements)) {
        ReportError(db.LastError());
        return false;
    }
    return true;
}

bool LoginModel::SeedDefaultUser(DbConnection& userDb)
{
    // The installation's administrator: without a superuser nobody could add
    // stations or users. The password cell stays without value, so the default
    // password setting logs in; neither remembered nor automatic, so the first
    // start asks for it instead of letting anyone in.
    return userDb.Exec(u"INSERT INTO LogUser (UserName, UserPerm, CheckPwd, CheckAuto) VALUES (?, ?, ?, ?)"_s,
                       {u"admin"_s, 0, 0, 0});
}

bool LoginModel::HashClearTextPasswords(DbConnection& userDb)
{
    QSqlQuery query;
    if (!userDb.Prepare(query, u"SELECT rowid, UserPwd FROM LogUser WHERE UserPwd IS NOT NULL AND UserPwd <> ''"_s)
        || !userDb.Run(query))
        return false;
    QList<QPair<QString, QVariantList>> statements;
    while (query.next()) {
        const QString stored = query.value(1).toString();
        if (!NeedsPasswordUpgrade(stored))
            continue;
        const QString hash = HashPassword(stored);
        if (hash.isEmpty())
            continue;   // kept as it is; the next login tries again
        // Only while the row still holds that text: a row changed meanwhile keeps its change.
        statements.append({u"UPDATE LogUser SET UserPwd = ? WHERE rowid = ? AND UserPwd = ?"_s,
                           {hash, query.value(0), stored}});
    }
    query.finish();
    return statements.isEmpty() || userDb.ExecInTransaction(statements);
}
