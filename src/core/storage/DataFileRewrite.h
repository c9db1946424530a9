#pragma once

#include <QString>

#include <functional>
#include <optional>

// Moves a SQLite data file of the earlier form (data tables in arrival order,
// idm as the row id) into station and time order by writing a new file beside
// it and putting that in its place. The old file is not touched until the new
// one is complete, so an interruption at any point leaves either the old or the
// new file, never a mix; and the new file is written in key order and packed,
// so it is no larger than a file that took the same rows as they came.
namespace DataFileRewrite {

// Rows done of rows; false stops the rewrite (the old file stays as it is).
using Progress = std::function<bool(qint64 done, qint64 total)>;

enum class Outcome {
    NotNeeded,  // no table of the earlier form that can be keyed
    Done,
    NoSpace,    // refused before anything was written: see bytesNeeded, folder
    Stopped,    // stopped by the progress callback; the old file is untouched
    Failed      // see error; the old file is untouched
};

struct Options
{
    Progress progress;
    // The free bytes of the file's folder; read from the file system when unset.
    std::optional<qint64> freeBytes;
    qint64 batchRows = 50000;
};

struct Result
{
    Outcome outcome = Outcome::NotNeeded;
    qint64 bytesNeeded = 0;
    qint64 bytesFree = 0;
    QString folder;
    QString error;
};

// The file being written beside the data file, and the name the old file has
// for the moment between the two renames.
QString WorkPath(const QString& path);
QString AsidePath(const QString& path);
// The packed copy of the work file, made before it is complete.
QString PackedPath(const QString& path);

// Puts right what an interrupted rewrite left: a partly written new file is
// removed; an old file set aside goes back in place when the new one never got
// there, and is removed when it did.
void Recover(const QString& path);

// Whether the file holds a data table of the earlier form whose every row has
// a station and a time (a table with rows lacking either keeps its form). Shape
// reads only the tables' shapes, in a moment: a table with rows lacking a
// station or a time still counts then.
enum class Check { Rows, Shape };
bool Needed(const QString& path, Check check = Check::Rows);

// The free space the rewrite of the file asks for: twice the file and its
// journal with a quarter more (the new file and its packed copy), and a margin.
qint64 BytesNeeded(const QString& path);

// Rewrites the file when Needed; nothing may have it open. Recover() runs first.
Result Run(const QString& path, const Options& options = {});

} // namespace DataFileRewrite
