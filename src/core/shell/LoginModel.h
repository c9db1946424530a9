#pragma once

#include "core/common/ProgramFolder.h"
#include "core/storage/DbConnectionSettings.h"

#include <QList>
#include <QString>

class DbConnection;
class QSqlQuery;

// One row of table LogUser, with the values a cell without value reads as.
struct tagUserInfo
{
    QString UserName = QStringLiteral("admin");
    QString UserPwd;                  // stored form; empty: accepts the default password
    int UserPerm = 1;                 // 0 superuser, else an ordinary user
    QString CreateTime = QStringLiteral("2014-01-06 11:00:00");
    int CheckPwd = 1;                 // remember the password
    int CheckAuto = 1;                // log in automatically
};

// What the login dialog does with the user database and config.ini, without the
// dialog: reading the users, choosing the one to preselect, checking a password
// and saving a successful login (flags, and a hash in place of a clear-text or
// missing password). Failures are reported with a message box (caption "Prompt").
class LoginModel
{
public:
    enum class Result { WrongPassword, LoggedIn };

    // The user database and config.ini of the program folder.
    explicit LoginModel(const ProgramFolder& folder);

    // The user database of the program folder, Data/Log/user.db.
    static DbConnectionSettings UserDbSettings(const ProgramFolder& folder);

    // Reads every row of LogUser in table order. On an error the list stays
    // empty, the database's text is shown and false returned.
    bool Load();
    const QList<tagUserInfo>& Users() const { return m_users; }

    // The user to preselect: the last one named as config.ini [Login] user; -1 none.
    int PreselectedIndex() const;
    // The first user of the name; -1 none.
    int FirstIndexOf(const QString& name) const;

    // Whether the typed text is the user's password (the default password setting
    // for a row without one).
    bool PasswordMatches(const tagUserInfo& user, const QString& typed) const;

    // The login of OK: checks the password of the first user of the name (a
    // remembered password that was not edited matches), then saves the two flags
    // to every row of the name, replaces a clear-text or missing password by its
    // hash, and writes [Login] user (clearing a read-only config.ini first). A
    // failed save is reported and [Login] user stays, but the login holds.
    Result Login(const QString& name, const QString& typed, bool rememberedUntouched,
                 int checkPwd, int checkAuto, int& userPerm);

    // Whether the last Login saved its row (false after a refused save).
    bool LastSaveSucceeded() const { return m_lastSaveOk; }

    // The first start's user: "admin", a superuser, password neither remembered nor
    // entered automatically, the password cell without value.
    static bool SeedDefaultUser(DbConnection& userDb);
    // Replaces every password stored in clear text by its hash, in one
    // transaction; rows without a password keep none. False (with the
    // database's error) when the rows could not be read or written.
    static bool HashClearTextPasswords(DbConnection& userDb);

    // The row at the query's position whose columns UserName, UserPwd, UserPerm,
    // CheckPwd, CheckAuto and CreateTime start at column first; cells without
    // value read as the defaults of tagUserInfo (a password as none).
    static tagUserInfo UserFromRow(const QSqlQuery& query, int first);

private:
    bool SaveLogin(const tagUserInfo& user, int checkPwd, int checkAuto);

    ProgramFolder m_folder;
    DbConnectionSettings m_settings;
    QList<tagUserInfo> m_users;
    bool m_lastSaveOk = true;
};
