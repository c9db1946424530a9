#include "core/common/IniFile.h"

#include "core/common/AtomicFile.h"
#include "core/common/CommonHelpers.h"
#include "core/common/FileStamp.h"
#include "core/common/GbkText.h"
#include "core/common/NumberText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Read-modify-write of one file must not interleave with another thread's.
std::mutex g_writeLock;

struct KeyLine {
    QStringView key;
    QStringView value;
};

bool IsComment(QStringView trimmed)
{
    return trimmed.startsWith(u';');
}

// "[name]" (blanks around the name dropped); false for any other line.
bool SectionName(QStringView line, QStringView& name)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return false;
    QStringView inner = trimmed.mid(1);
    const qsizetype close = inner.indexOf(u']');
    if (close >= 0)
        inner = inner.left(close);
    name = inner.trimmed();
    return true;
}

bool ParseKeyLine(QStringView line, KeyLine& out)
{
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || IsComment(trimmed) || trimmed.startsWith(u'['))
        return false;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq <= 0)
        return false;
    out.key = trimmed.left(eq).trimmed();
    out.value = trimmed.mid(eq + 1).trimmed();
    return !out.key.isEmpty();
}

QStringView StripQuotes(QStringView value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // A final line break leaves one empty piece that is not a line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Lines [begin, end) of the first section of that name; false when there is none.
bool FindSection(const QStringList& lines, QStringView section, qsizetype& begin, qsizetype& end)
{
    qsizetype i = 0;
    QStringView name;
    for (; i < lines.size(); ++i) {
        if (SectionName(lines[i], name) && SameName(name, section))
            break;
    }
    if (i == lines.size())
        return false;
    begin = i + 1;
    end = begin;
    while (end < lines.size() && !SectionName(lines[end], name))
        ++end;
    return true;
}

// Index of the first line of the section that holds the key, or -1.
qsizetype FindKey(const QStringList& lines, qsizetype begin, qsizetype end, QStringView key, KeyLine& found)
{
    for (qsizetype i = begin; i < end; ++i) {
        if (ParseKeyLine(lines[i], found) && SameName(found.key, key))
            return i;
    }
    return -1;
}

bool HasLineBreak(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

namespace {

// Files read again and again (the configuration, the catalogue) are parsed
// once for as long as they stay as they were.
struct KeptSnapshot
{
    FileStamp stamp;
    IniSnapshot snapshot;
};

std::mutex g_keptLock;

QHash<QString, KeptSnapshot>& Kept()
{
    static auto* kept = new QHash<QString, KeptSnapshot>;   // never destroyed: read at exit too
    return *kept;
}

} // namespace

IniSnapshot IniSnapshot::Load(const QString& path)
{
    const std::optional<FileStamp> stamp = FileStamp::Of(path);
    if (stamp) {
        const std::lock_guard lock(g_keptLock);
        if (const auto it = Kept().constFind(path); it != Kept().cend() && it->stamp == *stamp)
            return it->snapshot;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    IniSnapshot snapshot = Parse(file.readAll());
    if (stamp && stamp->Settled() && FileStamp::Of(path) == stamp) {
        constexpr qsizetype kKeptFiles = 32;
        const std::lock_guard lock(g_keptLock);
        if (Kept().size() >= kKeptFiles)
            Kept().clear();
        Kept().insert(path, KeptSnapshot{*stamp, snapshot});
    }
    return snapshot;
}

void IniSnapshot::ForgetKept()
{
    const std::lock_guard lock(g_keptLock);
    Kept().clear();
}

IniSnapshot IniSnapshot::Parse(const QByteArray& bytes)
{
    IniSnapshot snapshot;
    snapshot.m_text = IniFile::DecodeText(bytes);
    const QString& text = snapshot.m_text;
    // Lines before the first section belong to none and are never read.
    Section* current = nullptr;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).sliced(start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);

        QStringView name;
        if (SectionName(line, name)) {
            snapshot.m_sections.emplace_back();
            current = &snapshot.m_sections.back();
            const QString folded = QString::fromRawData(name.data(), name.size()).toCaseFolded();
            if (!snapshot.m_firstSection.contains(folded))
                snapshot.m_firstSection.insert(folded, qsizetype(snapshot.m_sections.size()) - 1);
            continue;
        }
        KeyLine found;
        if (current && ParseKeyLine(line, found))
            current->push_back({found.key, found.value});
    }
    return snapshot;
}

const IniSnapshot::Section* IniSnapshot::FindSection(QStringView name) const
{
    // A name that folding leaves as it is (digits, as the element sections are
    // named) is looked up without a copy.
    const auto it = m_firstSection.constFind(QString::fromRawData(name.data(), name.size()).toCaseFolded());
    return it == m_firstSection.constEnd() ? nullptr : &m_sections[size_t(*it)];
}

const IniSnapshot::Entry* IniSnapshot::FindEntry(QStringView section, QStringView key) const
{
    const Section* found = FindSection(section);
    if (!found)
        return nullptr;
    for (const Entry& entry : *found) {
        if (SameName(entry.key, key))
            return &entry;
    }
    return nullptr;
}

QString IniSnapshot::ReadString(QStringView section, QStringView key, const QString& def) const
{
    const Entry* entry = FindEntry(section, key);
    return entry ? StripQuotes(entry->value).toString() : def;
}

int IniSnapshot::ReadInt(QStringView section, QStringView key, int def) const
{
    const QString value = ReadString(section, key);
    if (value.isEmpty())
        return def;
    return LeadingInt(value);
}

bool IniSnapshot::HasKey(QStringView section, QStringView key) const
{
    return FindEntry(section, key) != nullptr;
}

QStringList IniSnapshot::Keys(QStringView section) const
{
    QStringList keys;
    const Section* found = FindSection(section);
    if (!found)
        return keys;
    for (const Entry& entry : *found) {
        if (!keys.contains(entry.key, Qt::CaseInsensitive))
            keys.append(entry.key.toString());
    }
    return keys;
}

IniFile::IniFile(QString path, Encoding writeEncoding)
    : m_path(std::move(path)), m_writeEncoding(writeEncoding)
{
}

QString IniFile::DecodeText(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(view.sliced(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    return DecodeGbk(bytes);
}

QString IniFile::ReadString(QStringView section, QStringView key, const QString& def) const
{
    return Snapshot().ReadString(section, key, def);
}

int IniFile::ReadInt(QStringView section, QStringView key, int def) const
{
    return Snapshot().ReadInt(section, key, def);
}

bool IniFile::HasKey(QStringView section, QStringView key) const
{
    return Snapshot().HasKey(section, key);
}

QStringList IniFile::Keys(QStringView section) const
{
    return Snapshot().Keys(section);
}

namespace {

// The key's line set to the value: the key's own line when the section has it,
// else a new line after the section's last key (ahead of the blank lines that
// part it from the next), else a new section at the end.
void SetKeyLine(QStringList& lines, QStringView section, QStringView key, const QString& value)
{
    qsizetype begin = 0;
    qsizetype end = 0;
    if (!FindSection(lines, section, begin, end)) {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QString());
        lines.append(u'[' + section.toString() + u']');
        lines.append(key.toString() + u'=' + value);
        return;
    }
    KeyLine found;
    const qsizetype at = FindKey(lines, begin, end, key, found);
    if (at >= 0) {
        lines[at] = found.key.toString() + u'=' + value;
        return;
    }
    qsizetype insertAt = begin;
    for (qsizetype i = begin; i < end; ++i) {
        if (ParseKeyLine(lines[i], found))
            insertAt = i + 1;
    }
    lines.insert(insertAt, key.toString() + u'=' + value);
}

// The lines with CRLF ends, in GBK (false when a character has no GBK form) or UTF-8.
bool EncodeLines(const QStringList& lines, bool gbk, QByteArray& bytes)
{
    if (gbk)
        return EncodeGbkExact(lines.join(u"\r\n"_s) + u"\r\n"_s, bytes);
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return true;
}

} // namespace

bool IniFile::Write(const QList<Entry>& entries, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    for (const Entry& e : entries) {
        // A line break would end the line early and could smuggle in other keys.
        if (e.section.isEmpty() || e.key.isEmpty() || e.section.contains(u']') || e.key.contains(u'=')
            || HasLineBreak(e.section) || HasLineBreak(e.key) || HasLineBreak(e.value))
            return fail(u"a name or value that would break its line"_s);
    }

    const std::lock_guard<std::mutex> guard(g_writeLock);
    QStringList lines;
    const QFileInfo info(m_path);
    if (info.exists()) {
        // The Windows read-only attribute stops every writer, the administrator too.
        if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
            return fail(SystemErrorText(EACCES));
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        lines = SplitLines(DecodeText(file.readAll()));
    }

    for (const Entry& e : entries)
        SetKeyLine(lines, e.section, e.key, e.value);
    QByteArray bytes;
    if (!EncodeLines(lines, m_writeEncoding == Encoding::Gbk, bytes))
        return fail(u"a character that the GBK code page lacks"_s);
    const bool written = AtomicFile::Replace(m_path, bytes, error);
    {
        // Its times tell a later read too; forgetting it now does not hang on that.
        const std::lock_guard lock(g_keptLock);
        Kept().remove(m_path);
    }
    return written;
}

bool IniFile::WriteString(QStringView section, QStringView key, const QString& value, QString* error)
{
    return Write({{section.toString(), key.toString(), value}}, error);
}

bool IniFile::WriteInt(QStringView section, QStringView key, int value, QString* error)
{
    return WriteString(section, key, FormatInt(value), error);
}

bool IniFile::ClearReadOnly()
{
    QFile file(m_path);
    if (!file.exists())
        return false;
    return file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
}
