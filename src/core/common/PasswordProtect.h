#pragma once

#include <QString>

// The stored form of a password in config.ini: encrypted with a key that only
// the current user can read ($XDG_CONFIG_HOME/corvane/secret.key, mode 0600,
// made on first use), so the file itself never holds the password.

// The stored text; empty for an empty password, and empty when no key can be
// made (the caller must then not store anything).
QString ProtectPassword(const QString& plain);

// The password of a stored text. A text that is not in the protected form is
// taken as the plain password (typed into the file by hand). A text in the
// protected form that does not decrypt with this user's key (another user's,
// or the key of the machine the folder came from) gives an empty password: the
// encrypted text is never a password.
QString UnprotectPassword(const QString& stored);

// Whether a stored text is in the protected form but cannot be read here.
bool IsUnreadablePassword(const QString& stored);

// Whether a stored text is in the protected form (as opposed to a password
// typed into the file by hand), whoever's key it was made with.
bool IsProtectedPassword(const QString& stored);

// Where the key lives.
QString SecretKeyPath();
