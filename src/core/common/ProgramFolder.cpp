/*
 * Lays out the program folder and fills it. The root is cleaned once at construction, and every
 * path is joined below it. Fill makes the root and a fixed list of subfolders through
 * OwnerOnly::MakePath. It then copies each file compiled in under :/defaults to the same relative
 * place below the root, unless a file already stands there. A failed subfolder or copy turns the
 * result false but does not stop the rest, so one call creates as much as it can.
 */
#include "core/common/ProgramFolder.h"

#include "core/common/AtomicFile.h"
#include "core/common/OwnerOnly.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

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

bool CopyDefault(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Whole or not at all: half a file (an interrupted start, a full disk)
    // would never be replaced.
    return AtomicFile::Replace(target, in.readAll());
}

} // namespace

// cleanPath drops a trailing slash and folds "." and "..", so "/opt/x/" is kept as "/opt/x" and
// Path never doubles a separator.
ProgramFolder::ProgramFolder(const QString& root) : m_root(QDir::cleanPath(root)) {}

ProgramFolder ProgramFolder::FromEnvironment()
{
    // A variable set to an empty value counts as unset and falls through to Default().
    const QString home = qEnvironmentVariable("CORVANE_HOME");
    if (!home.isEmpty())
        return ProgramFolder(home);
    return Default();
}

ProgramFolder ProgramFolder::Default()
{
    return ProgramFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/corvane"_s);
}

QString ProgramFolder::Path(QStringView relative) const
{
    return m_root + u'/' + relative;
}

QString ProgramFolder::ConfigIni() const
{
    return Path(u"Lang/config.ini");
}

QString ProgramFolder::Resolve(const QString& path) const
{
    // An empty path stays empty rather than turning into the root itself.
    if (path.isEmpty() || !QDir::isRelativePath(path))
        return path;
    return QDir::cleanPath(Path(path));
}

bool ProgramFolder::Fill() const
{
    const QDir root(m_root);
    // Without the root nothing below it can be made, so this is the one failure that returns at
    // once.
    if (!OwnerOnly::MakePath(m_root))
        return false;
    bool ok = true;
    for (const QString& folder : SubFolders())
        ok = OwnerOnly::MakePath(root.filePath(folder)) && ok;

    QDirIterator it(kDefaultsRoot.toString(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Strips the resource prefix and its slash: ":/defaults" has 10 characters, so
        // ":/defaults/Lang/config.ini" gives mid(11), "Lang/config.ini".
        const QString relative = source.mid(kDefaultsRoot.size() + 1);
        const QString target = root.filePath(relative);
        // A file already there is left alone, so edits to it survive later calls.
        if (QFile::exists(target))
            continue;
        if (!OwnerOnly::MakePath(QFileInfo(target).path()) || !CopyDefault(source, target))
            ok = false;
    }
    return ok;
}
