/*
 * Makes and checks the passwords of LogUser with libsodium's Argon2 text form, while still
 * accepting the clear-text and empty cells of older rows.
 */
#include "core/shell/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace {

bool SodiumReady()
{
    // The function-local static runs sodium_init once, on first use; a failed start is kept, so
    // every later call returns false.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString HashPassword(const QString& plain)
{
    if (!SodiumReady())
        return {};
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The interactive limits bound the time and memory used; the output text carries its own salt
    // and parameters, so checking it needs nothing else.
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool IsPasswordHash(QStringView stored)
{
    return stored.startsWith(u"$argon2id$") || stored.startsWith(u"$argon2i$");
}

bool CheckStoredPassword(const QString& stored, const QString& typed, const QString& defaultPwd)
{
    if (stored.isEmpty())
        return typed == defaultPwd;
    // Text without either Argon2 prefix is taken as clear text and compared exactly.
    if (!IsPasswordHash(stored))
        return typed == stored;
    if (!SodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}
