#include "core/common/AppDir.h"

#include "core/common/OwnerOnly.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString g_strAppDir;

namespace {

constexpr QStringView kDefaultsRoot = u":/defaults";

const QStringList& SubFolders()
{
    static const QStringList folders = {
        u"Lang"_s, u"Data/Access"_s, u"Data/Log"_s, u"Web/data"_s,
        u"Tools/zfl"_s, u"Tools/baobiao"_s, u"Backup"_s,
    };
    return folders;
}

QString DefaultAppDir()
{
    const QString home = qEnvironmentVariable("CORVANE_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/corvane"_s;
}

bool CopyDefault(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Written through a temporary file so that an interrupted start never leaves
    // half a file behind, which would then never be replaced.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(in.readAll());
    return out.commit() && OwnerOnly::Restrict(target);
}

} // namespace

bool InitAppDir()
{
    if (g_strAppDir.isEmpty())
        g_strAppDir = DefaultAppDir();
    const QDir root(g_strAppDir);
    if (!OwnerOnly::MakePath(g_strAppDir))
        return false;
    bool ok = true;
    for (const QString& folder : SubFolders())
        ok = OwnerOnly::MakePath(root.filePath(folder)) && ok;

    QDirIterator it(kDefaultsRoot.toString(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = source.mid(kDefaultsRoot.size() + 1);
        const QString target = root.filePath(relative);
        if (QFile::exists(target))
            continue;
        if (!OwnerOnly::MakePath(QFileInfo(target).path()) || !CopyDefault(source, target))
            ok = false;
    }
    return ok;
}

QString AppPath(QStringView relative)
{
    // Before InitAppDir the folder it would choose, never the file-system root.
    const QString dir = g_strAppDir.isEmpty() ? DefaultAppDir() : g_strAppDir;
    return dir + u'/' + relative;
}

QString ConfigIniPath()
{
    return AppPath(u"Lang/config.ini");
}
