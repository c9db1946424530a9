#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

class ProgramFolder;

// Rows of LogUser in the user database of a program folder, written
// and read behind the login's back. A null QVariant leaves a cell without value.
struct UserRow
{
    QVariant name, pwd, perm, checkPwd, checkAuto, createTime;
};

// Replaces every row.
bool WriteUserRows(const ProgramFolder& folder, const QList<UserRow>& rows);
// (UserName, UserPwd, UserPerm, CheckPwd, CheckAuto) of every row in table
// order, "<null>" for a cell without value.
QList<QStringList> ReadUserRows(const ProgramFolder& folder);
