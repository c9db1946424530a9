#pragma once

#include "core/shell/LoginModel.h"
#include "core/storage/DbConnectionSettings.h"

#include <QList>
#include <QString>

// One row of LogUser as the user manager keeps it: the row's values and the
// key that names exactly this row (SQLite's rowid), so that a change or a
// deletion never reaches another row of the same name.
struct ManagedUser
{
    tagUserInfo info;
    qint64 key = -1;   // -1: not stored (a default row whose insert failed)
};

// What the user manager does with table LogUser, without the dialog: it keeps
// the rows in table order, adds, modifies and deletes users with the checks of
// the dialog, and keeps the "admin" row: it always exists and is never
// deleted, renamed or given another permission. Every change is written at
// once; a change the database refuses leaves the list as it was. Messages go
// through the message box (caption "Prompt"); every operation re-checks that
// the logged-in user is the superuser.
class UserManager
{
public:
    static constexpr QStringView kAdminName = u"admin";
    static constexpr QStringView kDefaultAdminTime = u"2014-01-06 17:06:01";
    static constexpr int kOrdinaryPerm = 1;   // 0 is the superuser

    enum class Result {
        Done,
        NotPermitted,      // the logged-in user is not the superuser
        NoRow,             // no row at the selection mark
        EmptyField,        // name or password empty (message 204)
        Mismatch,          // password and confirmation differ (message 205): focus the confirmation
        Duplicate,         // another row has the name (message 202): focus the name
        Refused,           // the question was answered Cancel, or the row is "admin"
        DatabaseError      // the database's text was shown
    };

    // What the fields of the dialog hold.
    struct Input
    {
        QString name;
        QString password;
        QString confirmation;
        int perm = kOrdinaryPerm;
        int checkPwd = 0;
        int checkAuto = 0;
        // Both password boxes still hold the untouched placeholder.
        bool passwordUntouched = false;
    };

    // The user database, LoginModel::UserDbSettings of the program folder.
    explicit UserManager(DbConnectionSettings userDb);

    // Reads every row; false (message shown, list empty) on an error.
    bool Load();
    // With an empty list: adds the default "admin" row to the list and stores it
    // (the first-start rule: no password of its own, so the default password
    // setting logs in). True when a row was added (stored or not).
    bool AddDefaultAdminIfEmpty();

    const QList<ManagedUser>& Users() const { return m_users; }
    static bool IsAdmin(const tagUserInfo& user) { return user.UserName == kAdminName; }

    Result AddUser(const Input& input, const QString& createTime);
    Result ModifyUser(int row, const Input& input);
    // Asks string 201 first (OK / Cancel).
    Result DeleteUser(int row);

private:
    bool Permitted() const;
    bool NameTakenByOther(const QString& name, int exceptRow) const;
    static Result CheckFields(const Input& input);

    DbConnectionSettings m_settings;
    QList<ManagedUser> m_users;
};
