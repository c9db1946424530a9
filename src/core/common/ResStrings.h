#pragma once

#include <QList>
#include <QString>

// Every program and plug-in module carries its own numbered string table
// (res/<module>/strings/*.tsv, compiled in as :/<module>/strings); ids repeat
// between modules. LoadResString reads the running program's table, "corvane"
// unless the program's main() names its own.
void SetResStringModule(const QString& module);
QString ResStringModule();

// Text of a string of a named module's table (0 Chinese, else English).
QString LoadModuleString(const QString& module, unsigned int id, int language);
QList<unsigned int> DuplicateResStringIds(const QString& module);

// Text of a numbered string of the program's table in the language of the session in force. An id with no English text
// shows its Chinese text; an unknown id gives an empty text.
QString LoadResString(unsigned int id);

// The same, for an explicit language (0 Chinese, else English).
QString LoadResString(unsigned int id, int language);

// Ids that stand in more than one string table file (should be none).
QList<unsigned int> DuplicateResStringIds();

// One row of a string table file: UTF-8 text, one row a line, columns id,
// Chinese, English split by tabs; \n, \t and \\ escapes in the texts. Empty
// lines, lines starting with '#' and lines without a number and a text are
// skipped. Rows come in file order, a repeated id as often as it stands.
struct ResStringRow
{
    unsigned int id = 0;
    QString chinese;
    QString english;
};
QList<ResStringRow> ParseStringTable(const QByteArray& bytes);
