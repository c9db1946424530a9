/*
 * Encrypts config passwords with libsodium's secretbox under a per-user key file, storing the
 * marker followed by Base64 of the nonce, MAC and ciphertext. Each call loads the key into a stack
 * array that KeyGuard wipes on return. Protecting may create the key on first use, while reading
 * never does. The key file is made by writing a temporary file and hard-linking it into place, so
 * concurrent first uses settle on one key.
 */
#include "core/common/PasswordProtect.h"

#include "core/common/UniqueFd.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Tells the protected form from a plain password written by hand or by older files.
constexpr QStringView kMarker = u"$sb1$";

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool SodiumReady()
{
    // A function-local static runs sodium_init once even with several threads; it returns 1 when
    // already initialised, so any non-negative result counts.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes the key when it goes out of scope.
struct KeyGuard {
    Key& key;
    ~KeyGuard() { sodium_memzero(key.data(), key.size()); }
};

bool ReadKey(const QByteArray& path, Key& key)
{
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid())
        return false;
    std::size_t got = 0;
    // Reads until the key is full, retrying a read interrupted by a signal; a file shorter than
    // the key fails.
    while (got < key.size()) {
        const ssize_t n = ::read(fd.get(), key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    // A longer file is not a key of ours either.
    unsigned char extra = 0;
    return ::read(fd.get(), &extra, 1) == 0;
}

// A new key is written to a private temporary file and linked into place, so a
// second process never reads half a key and two first uses agree on one key.
bool CreateKey(const QString& path, Key& key)
{
    const QString folder = QFileInfo(path).path();
    const QByteArray folderName = QFile::encodeName(folder);
    if (!QDir(folder).exists()) {
        // Parents are made with default modes; only the key's own folder gets 0700.
        QDir().mkpath(QFileInfo(folder).path());
        if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    bool written = false;
    {
        const UniqueFd fd(::mkstemp(temp.data())); // mode 0600
        if (!fd.isValid())
            return false;
        randombytes_buf(key.data(), key.size());
        // fsync comes before linking, so the name never points at key bytes that have not been
        // flushed.
        written = fd.WriteAll(key.data(), key.size()) && ::fsync(fd.get()) == 0;
    }
    const QByteArray target = QFile::encodeName(path);
    // link, unlike rename, fails with EEXIST instead of replacing an existing key, which is how a
    // second creator learns that another one won.
    const bool linked = written && ::link(temp.constData(), target.constData()) == 0;
    // Saved before unlink, which may overwrite errno.
    const int linkError = errno;
    ::unlink(temp.constData());
    if (linked)
        return true;
    // Someone else made it first: use theirs.
    return written && linkError == EEXIST && ReadKey(target, key);
}

bool LoadKey(Key& key, bool create)
{
    if (!SodiumReady())
        return false;
    const QString path = SecretKeyPath();
    if (ReadKey(QFile::encodeName(path), key))
        return true;
    // A key file that exists but does not read as a key is never replaced, so passwords protected
    // with it are not lost to a new key.
    return create && !QFile::exists(path) && CreateKey(path, key);
}

} // namespace

QString SecretKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/corvane/secret.key"_s;
}

QString ProtectPassword(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    Key key {};
    const KeyGuard guard{key};
    if (!LoadKey(key, true))
        return {};
    const QByteArray message = plain.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A fresh random nonce on each call, so protecting the same password twice gives different
    // texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char*>(message.constData()),
        static_cast<unsigned long long>(message.size()), nonce, key.data());
    return kMarker + QString::fromLatin1(box.toBase64());
}

bool IsProtectedPassword(const QString& stored)
{
    return stored.startsWith(kMarker);
}

namespace {

// The password of a text in the protected form; none when it does not decrypt here.
std::optional<QString> Decrypt(const QString& stored)
{
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& box = *decoded;
    // A box shorter than a nonce plus a MAC cannot be one of ours.
    constexpr qsizetype kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || box.size() < kOverhead)
        return std::nullopt;
    Key key {};
    const KeyGuard guard{key};
    if (!LoadKey(key, false))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray message(box.size() - kOverhead, Qt::Uninitialized);
    // The length passed covers the MAC and ciphertext after the nonce; a wrong key or altered text
    // fails authentication and yields no password.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
            nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce, key.data())
        != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}

} // namespace

QString UnprotectPassword(const QString& stored)
{
    if (!stored.startsWith(kMarker))
        return stored;
    return Decrypt(stored).value_or(QString());
}

bool IsUnreadablePassword(const QString& stored)
{
    // Decryption decides this, so each call reads the key file; it never creates one.
    return stored.startsWith(kMarker) && !Decrypt(stored);
}
