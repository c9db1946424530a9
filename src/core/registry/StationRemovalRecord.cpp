/*
 * Reads, writes and removes the JSON file that keeps a station delete which has begun to commit.
 * Save replaces the file whole through AtomicFile::Replace. Load returns a record only when the
 * JSON parses and holds a usable delete; any other file is renamed aside, so the next Load finds
 * none.
 */
#include "core/registry/StationRemovalRecord.h"

#include "core/common/AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QString StationRemovalRecord::Path(const ProgramFolder& folder)
{
    return folder.Path(u"Data/StationDelete.json"_s);
}

std::optional<StationRemovalRecord> StationRemovalRecord::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    QString why;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
        const QJsonObject o = doc.object();
        StationRemovalRecord r;
        r.id = o.value(u"id").toString();
        r.FacIndex = o.value(u"FacIndex").toInt();
        r.count = o.value(u"count").toInt();
        r.deleteOwnRows = o.value(u"deleteOwnRows").toBool();
        r.name = o.value(u"name").toString();
        r.data = o.value(u"data").toString();
        r.dataCommitted = o.value(u"dataCommitted").toBool();
        // A parse error is reported before the range check. A file that parses but has an empty
        // id, or FacIndex 3 with count 2, gives "not a station delete".
        if (parse.error != QJsonParseError::NoError)
            why = parse.errorString();
        else if (r.id.isEmpty() || r.FacIndex < 1 || r.FacIndex > r.count)
            why = u"not a station delete"_s;
        else
            return r;
    } else {
        why = file.errorString();
    }
    file.close();
    // Whole or not at all, as the writer leaves it: what cannot be read is not
    // ours to guess at, and must not stop every later delete.
    QFile::rename(path, path + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s));
    if (error)
        *error = why;
    return std::nullopt;
}

bool StationRemovalRecord::Save(const QString& path, QString* error) const
{
    const QJsonObject o{{u"id"_s, id},
                        {u"FacIndex"_s, FacIndex},
                        {u"count"_s, count},
                        {u"deleteOwnRows"_s, deleteOwnRows},
                        {u"name"_s, name},
                        {u"data"_s, data},
                        {u"dataCommitted"_s, dataCommitted}};
    return AtomicFile::Replace(path, QJsonDocument(o).toJson(), error);
}

bool StationRemovalRecord::Remove(const QString& path, QString* error)
{
    QFile file(path);
    // A missing file counts as removed, so a second Remove after the delete finished still returns
    // true.
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
