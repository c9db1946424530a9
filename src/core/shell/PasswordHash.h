#pragma once

#include <QString>
#include <QStringView>

// The stored forms of a user's password in table LogUser.
//
// A password is stored as a salted Argon2id hash in the library's own text form
// ("$argon2id$v=19$m=...,t=...,p=1$<salt>$<digest>"), which no password typed
// by a user is taken for. Rows of older installations may still hold the
// password in clear text, or nothing at all; both are accepted until the row
// is saved again.

// The hash text of the password; empty when it cannot be made (out of memory).
QString HashPassword(const QString& plain);

// Whether the stored text is a hash (as opposed to a clear-text password).
bool IsPasswordHash(QStringView stored);

// Whether the typed password matches the stored text: a hash is verified, a
// clear text compared exactly, and an empty cell accepts the default password.
bool CheckStoredPassword(const QString& stored, const QString& typed, const QString& defaultPwd);

// Whether a stored text should be replaced by a hash at the next save.
inline bool NeedsPasswordUpgrade(QStringView stored)
{
    return !IsPasswordHash(stored);
}
