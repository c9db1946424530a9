/*
 * Resolves, checks, lists and deletes the backup files kept as NAME.db in the program folder's
 * Backup directory. FilePath is the only place a name becomes a path: it returns empty for a
 * refused name, and Remove treats that empty result as a refusal.
 */
#include "core/storage/backup/BackupFiles.h"

#include "core/common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace BackupFiles {

QString Folder(const ProgramFolder& folder)
{
    return folder.Path(u"Backup");
}

bool IsValidName(QStringView name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (const QChar c : name) {
        // isLetterOrNumber also accepts non-ASCII letters and digits, so "copy_ä1" passes, while a
        // dot or slash never does.
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-'))
            return false;
    }
    return true;
}

QString FilePath(const ProgramFolder& folder, QStringView name)
{
    if (!IsValidName(name))
        return {};
    const QString dir = QDir::cleanPath(Folder(folder));
    const QString path = QDir::cleanPath(dir + u'/' + name + u".db"_s);
    // The name's rules already keep it inside; the check states it once more.
    return QFileInfo(path).path() == dir ? path : QString();
}

QString ProposeName(const QDateTime& now)
{
    return now.toString(u"yyyyMMdd_HHmmss"_s);
}

QList<Entry> List(const ProgramFolder& folder)
{
    QList<Entry> out;
    // Sorting by name lists names in the proposed yyyyMMdd_HHmmss form oldest first.
    const QFileInfoList files = QDir(Folder(folder)).entryInfoList({u"*.db"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.completeBaseName();
        // A file like "a.b.db" has base name "a.b", which fails here, so List never offers a name
        // that FilePath would refuse.
        if (IsValidName(name))
            out.append({name, file.lastModified()});
    }
    return out;
}

QString TimeText(const QDateTime& local)
{
    return local.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

bool Remove(const ProgramFolder& folder, QStringView name)
{
    const QString path = FilePath(folder, name);
    return !path.isEmpty() && QFile::remove(path);
}

} // namespace BackupFiles
