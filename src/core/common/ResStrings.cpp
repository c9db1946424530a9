/*
 * Loads the numbered string tables compiled into the resources and answers lookups from them.
 * ParseStringTable turns one .tsv file into rows. LoadTables reads a module's files in name order
 * into a hash and notes every id it sees again. Tables loads each module once under a mutex and
 * keeps it for the run. The same mutex guards the running program's module name, which
 * LoadResString uses to pick the table; the text comes in the language given or the session's.
 */
#include "core/common/ResStrings.h"

#include "core/common/Session.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <map>
#include <memory>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Both texts of one id; english may be empty.
struct Entry {
    QString chinese;
    QString english;
};

struct StringTables {
    QHash<unsigned int, Entry> entries;
    // An id is listed once per extra occurrence, so three rows with id 7 list 7 twice.
    QList<unsigned int> duplicates;
};

// Table texts may carry \n, \t and \\ escapes; everything else stands as written.
QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end, or before any character but n, t or backslash, is copied as
        // written: "\q" stays two characters.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (next == u't') {
                out += u'\t';
                ++i;
                continue;
            }
            if (next == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

StringTables LoadTables(const QString& module)
{
    StringTables tables;
    const QDir dir(u":/"_s + module + u"/strings"_s);
    // Name order fixes which row wins when an id repeats across files.
    const QStringList files = dir.entryList({u"*.tsv"_s}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (ResStringRow& row : ParseStringTable(file.readAll())) {
            if (tables.entries.contains(row.id))
                tables.duplicates.append(row.id);
            // insert replaces the earlier entry, so the last row in file-then-line order is the
            // one looked up.
            tables.entries.insert(row.id, Entry{std::move(row.chinese), std::move(row.english)});
        }
    }
    return tables;
}

} // namespace

QList<ResStringRow> ParseStringTable(const QByteArray& bytes)
{
    QList<ResStringRow> rows;
    const QString content = QString::fromUtf8(bytes);
    const auto lines = QStringView(content).split(u'\n');
    for (QStringView line : lines) {
        // Accepts files with CRLF line ends.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto fields = line.split(u'\t');
        bool ok = false;
        // split always yields at least one field, so fields[0] exists; an id that is not a number
        // makes ok false and the line is skipped.
        const unsigned int id = fields[0].trimmed().toUInt(&ok);
        // A line with an id and no text is skipped; a missing English column leaves english empty.
        if (!ok || fields.size() < 2)
            continue;
        ResStringRow row;
        row.id = id;
        row.chinese = Unescape(fields[1]);
        if (fields.size() > 2)
            row.english = Unescape(fields[2]);
        rows.append(std::move(row));
    }
    return rows;
}

namespace {

QMutex g_tablesLock;
QString g_programModule = u"corvane"_s;

// Tables are loaded on first use and kept for the run; worker threads read them too.
const StringTables& Tables(const QString& module)
{
    // Each table is built once and never changed afterwards. The reference handed out may
    // therefore be read after the lock is released.
    static std::map<QString, std::unique_ptr<const StringTables>> loaded;
    const QMutexLocker lock(&g_tablesLock);
    auto& slot = loaded[module];
    // The first request for a module loads it under the lock. A module with no files gets an empty
    // table, which is kept too, so it is not loaded again.
    if (!slot)
        slot = std::make_unique<const StringTables>(LoadTables(module));
    return *slot;
}

QString ProgramModule()
{
    const QMutexLocker lock(&g_tablesLock);
    return g_programModule;
}

} // namespace

void SetResStringModule(const QString& module)
{
    const QMutexLocker lock(&g_tablesLock);
    g_programModule = module;
}

QString ResStringModule()
{
    return ProgramModule();
}

QString LoadModuleString(const QString& module, unsigned int id, int language)
{
    const auto& entries = Tables(module).entries;
    const auto it = entries.constFind(id);
    if (it == entries.cend())
        return {};
    // Any non-zero language asks for English but falls back to Chinese: language 1 with empty
    // english returns chinese.
    if (language != 0 && !it->english.isEmpty())
        return it->english;
    return it->chinese;
}

QString LoadResString(unsigned int id, int language)
{
    return LoadModuleString(ProgramModule(), id, language);
}

QString LoadResString(unsigned int id)
{
    // Takes the language of the session in force at the moment of the call.
    return LoadResString(id, Session::Current().language);
}

QList<unsigned int> DuplicateResStringIds(const QString& module)
{
    return Tables(module).duplicates;
}

QList<unsigned int> DuplicateResStringIds()
{
    return DuplicateResStringIds(ProgramModule());
}
