#include "BenchCache.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace BenchCache {

QString Folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(u"corvane/bench"_s);
}

QString File(const QString& name)
{
    const QDir folder(Folder());
    folder.mkpath(u"."_s);
    return folder.absoluteFilePath(name);
}

bool Clean(QString* error)
{
    QDir folder(Folder());
    if (!folder.exists() || folder.removeRecursively())
        return true;
    if (error)
        *error = u"cannot remove "_s + folder.absolutePath();
    return false;
}

} // namespace BenchCache
