/*
 * Holds the class registry in memory and moves it to and from its text file. Keys live in m_keys
 * under their lowercased path, each with the spelling it was first created with and its values.
 * Parse fills that map, the editing methods change it, and Save turns it back into text. Load
 * reuses the keys of the last file parsed in the process, shared under g_parsedLock, when the path
 * and file stamp still match. CreateKey adds missing parents first, so the prefix scans of SubKeys
 * and DeleteTree see every level.
 */
#include "core/controls/RegistryFile.h"

#include "core/common/AtomicFile.h"
#include "core/common/FileStamp.h"

#include <QFile>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Makes the quoted form that Unquote reads back: '"' and '\' get a backslash, and a newline
// becomes \n so a value stays on one line; a"b\c gives "a\"b\\c".
QString Quote(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c == u'\n')
            out += u"\\n"_s;
        else
            out += c;
    }
    out += u'"';
    return out;
}

// Reads one quoted text starting at pos (at the opening quote); pos ends past
// the closing quote. False on a malformed text.
bool Unquote(QStringView line, qsizetype& pos, QString& out)
{
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        QChar c = line[pos++];
        if (c == u'"')
            return true;
        // After a backslash, n gives a newline and any other character stands for itself, which
        // undoes Quote.
        if (c == u'\\' && pos < line.size()) {
            c = line[pos++];
            out += c == u'n' ? QChar(u'\n') : c;
        } else {
            out += c;
        }
    }
    // Reaching the line's end without a closing quote refuses the text, a trailing lone backslash
    // included.
    return false;
}

// "A\B\C" gives "A\B"; a top-level key gives an empty text, which ends CreateKey's climb.
QString ParentOf(const QString& key)
{
    const qsizetype slash = key.lastIndexOf(u'\\');
    return slash < 0 ? QString() : key.left(slash);
}

} // namespace

// The start reads the registry several times (registration, then each control
// made); the keys read last are kept for as long as the file stays that file.
struct RegistryFile::Parsed
{
    QString path;
    FileStamp stamp;
    QMap<QString, Key> keys;
};

namespace {

std::mutex g_parsedLock;

} // namespace

RegistryFile::Parsed& RegistryFile::LastParsed()
{
    static Parsed* parsed = new Parsed;   // never destroyed: readers may run at exit
    return *parsed;
}

RegistryFile::RegistryFile(QString path) : m_path(std::move(path)) {}

QString RegistryFile::Fold(const QString& key)
{
    return key.toLower();
}

bool RegistryFile::Load()
{
    // Cleared first, so a failed read leaves an empty registry.
    m_keys.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    // Without a stamp the cache is neither used nor filled.
    const std::optional<FileStamp> stamp = FileStamp::Of(m_path);
    if (stamp) {
        const std::lock_guard lock(g_parsedLock);
        const Parsed& last = LastParsed();
        if (last.path == m_path && last.stamp == *stamp) {
            m_keys = last.keys;
            return true;
        }
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Parse(QString::fromUtf8(file.readAll()));
    // Kept only when the file did not change while it was read.
    if (stamp && stamp->Settled() && FileStamp::Of(m_path) == stamp) {
        const std::lock_guard lock(g_parsedLock);
        // One file is cached at a time; reading another replaces it.
        LastParsed() = Parsed{m_path, *stamp, m_keys};
    }
    return true;
}

void RegistryFile::Parse(const QString& text)
{
    // Lines before the first "[...]" header have no key and are skipped.
    Key* current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A repeated header adds to the key already there: a value with exactly the same name is
        // overwritten, while one differing only in case is kept beside it.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString path = line.mid(1, line.size() - 2).toString();
            CreateKey(path);
            current = &m_keys[Fold(path)];
            continue;
        }
        if (!current)
            continue;
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(u'@')) {
            pos = 1;
        } else if (!Unquote(line, pos, name)) {
            continue;
        }
        // The '=' must follow the name directly, so "a" = "b" is skipped; text after the value's
        // closing quote is ignored.
        if (pos >= line.size() || line[pos] != u'=')
            continue;
        ++pos;
        QString value;
        if (Unquote(line, pos, value))
            current->values.insert(name, value);
    }
}

bool RegistryFile::Save(QString* error, AtomicFile::Sync sync) const
{
    QString text = u"; Corvane class registry\n"_s;
    for (const Key& key : m_keys) {
        text += u"\n["_s + key.path + u"]\n"_s;
        for (auto it = key.values.cbegin(); it != key.values.cend(); ++it)
            text += (it.key().isEmpty() ? u"@"_s : Quote(it.key())) + u'=' + Quote(it.value()) + u'\n';
    }
    const QByteArray bytes = text.toUtf8();
    // Registration runs at starts and finds what it writes there already,
    // mostly: the file is rewritten (and synced) only when that changes it.
    QFile file(m_path);
    // Sizes are compared before the whole file is read; a file that cannot be opened goes straight
    // to being replaced.
    if (file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes)
        return true;
    file.close();
    return AtomicFile::Replace(m_path, bytes, error, AtomicFile::NewFile::OwnerOnly, sync);
}

bool RegistryFile::KeyExists(const QString& key) const
{
    return m_keys.contains(Fold(key));
}

QString RegistryFile::Value(const QString& key, const QString& name) const
{
    const auto it = m_keys.constFind(Fold(key));
    if (it == m_keys.cend())
        return QString();
    // Value names match without case but are stored as given, so the first match in map order
    // wins; an empty result cannot tell a missing value from an empty one, which HasValue does.
    for (auto v = it->values.cbegin(); v != it->values.cend(); ++v) {
        if (v.key().compare(name, Qt::CaseInsensitive) == 0)
            return v.value();
    }
    return QString();
}

bool RegistryFile::HasValue(const QString& key, const QString& name) const
{
    const auto it = m_keys.constFind(Fold(key));
    if (it == m_keys.cend())
        return false;
    for (auto v = it->values.cbegin(); v != it->values.cend(); ++v) {
        if (v.key().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void RegistryFile::CreateKey(const QString& key)
{
    // CreateKey("A\B\C") on an empty registry stores A, then A\B, then A\B\C; an existing key
    // keeps its first spelling.
    if (key.isEmpty() || m_keys.contains(Fold(key)))
        return;
    CreateKey(ParentOf(key));
    m_keys.insert(Fold(key), Key{key, {}});
}

void RegistryFile::SetValue(const QString& key, const QString& name, const QString& value)
{
    CreateKey(key);
    Key& k = m_keys[Fold(key)];
    // A matching name keeps its stored spelling; only its value changes.
    for (auto v = k.values.begin(); v != k.values.end(); ++v) {
        if (v.key().compare(name, Qt::CaseInsensitive) == 0) {
            v.value() = value;
            return;
        }
    }
    k.values.insert(name, value);
}

void RegistryFile::DeleteTree(const QString& key)
{
    const QString folded = Fold(key);
    // The trailing '\' spares a sibling such as a\bc when a\b is deleted.
    const QString prefix = folded + u'\\';
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it.key() == folded || it.key().startsWith(prefix))
            it = m_keys.erase(it);
        else
            ++it;
    }
}

void RegistryFile::DeleteIfEmpty(const QString& key)
{
    const auto it = m_keys.constFind(Fold(key));
    // Parents are not removed in turn, even when this leaves them empty.
    if (it == m_keys.cend() || !it->values.isEmpty() || !SubKeys(key).isEmpty())
        return;
    m_keys.remove(Fold(key));
}

QStringList RegistryFile::SubKeys(const QString& key) const
{
    const QString prefix = Fold(key) + u'\\';
    QStringList names;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        // Only direct children: under a, a\b counts but a\b\c does not; names come from the stored
        // spelling.
        if (it.key().startsWith(prefix) && !it.key().mid(prefix.size()).contains(u'\\'))
            names << it->path.mid(prefix.size());
    }
    return names;
}

QStringList RegistryFile::Keys() const
{
    QStringList keys;
    // In the order of the lowercased paths, the same order Save writes.
    for (const Key& key : m_keys)
        keys << key.path;
    return keys;
}
