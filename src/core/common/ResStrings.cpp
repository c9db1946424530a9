#include "ResStrings.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <utility>

int g_nLanguage = 0;

using namespace Qt::StringLiterals;

namespace {

struct Entry {
    QString chinese;
    QString english;
};

struct StringTables {
    QHash<unsigned int, Entry> entries;
    QList<unsigned int> duplicates;
};

// Table texts may carry \n, \t and \\ escapes; everything else stands as written.
QString Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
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

StringTables LoadTables()
{
    StringTables tables;
    const QDir dir(u":/strings"_s);
    const QStringList files = dir.entryList({u"*.tsv"_s}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString content = QString::fromUtf8(file.readAll());
        const auto lines = QStringView(content).split(u'\n');
        for (QStringView line : lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const auto fields = line.split(u'\t');
            bool ok = false;
            const unsigned int id = fields[0].trimmed().toUInt(&ok);
            if (!ok || fields.size() < 2)
                continue;
            Entry entry;
            entry.chinese = Unescape(fields[1]);
            if (fields.size() > 2)
                entry.english = Unescape(fields[2]);
            if (tables.entries.contains(id))
                tables.duplicates.append(id);
            tables.entries.insert(id, std::move(entry));
        }
    }
    return tables;
}

const StringTables& Tables()
{
    static const StringTables tables = LoadTables();
    return tables;
}

} // namespace

QString LoadResString(unsigned int id, int language)
{
    const auto& entries = Tables().entries;
    const auto it = entries.constFind(id);
    if (it == entries.cend())
        return {};
    if (language != 0 && !it->english.isEmpty())
        return it->english;
    return it->chinese;
}

QString LoadResString(unsigned int id)
{
    return LoadResString(id, g_nLanguage);
}

QList<unsigned int> DuplicateResStringIds()
{
    return Tables().duplicates;
}
