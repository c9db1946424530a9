#include "core/shell/ProgramLauncher.h"

#include "core/common/AppDir.h"
#include "core/common/IniFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/shell/HostIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ProgramLauncher {

namespace {

QString& CompanionFolder()
{
    static QString folder;
    return folder;
}

QString CompanionPath(const QString& name)
{
    const QString folder = CompanionFolder().isEmpty() ? QCoreApplication::applicationDirPath() : CompanionFolder();
    return QDir(folder).filePath(name);
}

QString ToolsKey(Target target)
{
    switch (target) {
    case Target::ReportProgram: return u"Report"_s;
    case Target::SerialTerminal: return u"SerialTerminal"_s;
    case Target::PortMonitor: return u"PortMonitor"_s;
    case Target::Help: return u"Help"_s;
    case Target::WebSetup:
    case Target::DiskFormat:
        break;
    }
    return {};
}

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// A relative program is looked for on the PATH, then in the program folder.
QString ResolveProgram(const QString& program)
{
    if (QFileInfo(program).isAbsolute())
        return IsExecutableFile(program) ? program : QString();
    if (!program.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            return found;
    }
    const QString local = AppPath(program);
    return IsExecutableFile(local) ? local : QString();
}

} // namespace

void SetCompanionFolder(const QString& folder)
{
    CompanionFolder() = folder;
}

QStringList Command(Target target)
{
    if (target == Target::WebSetup || target == Target::DiskFormat) {
        const QString path = CompanionPath(target == Target::WebSetup ? u"lintvale"_s : u"brenmoor"_s);
        return IsExecutableFile(path) ? QStringList{path} : QStringList{};
    }
    const IniFile ini(ConfigIniPath());
    if (target == Target::Help) {
        QString document = ini.ReadString(u"Tools"_s, ToolsKey(target), QString());
        // Without a document of the installation's own, the guide that comes
        // with the program, in the running language.
        if (document.isEmpty())
            document = Session::Current().language == 0 ? u"Help/guide_zh.html"_s : u"Help/guide_en.html"_s;
        if (QFileInfo(document).isRelative())
            document = AppPath(document);
        const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
        if (!QFileInfo(document).isFile() || opener.isEmpty())
            return {};
        return {opener, document};
    }
    QStringList command = QProcess::splitCommand(ini.ReadString(u"Tools"_s, ToolsKey(target), QString()));
    if (command.isEmpty())
        return {};
    command[0] = ResolveProgram(command[0]);
    return command[0].isEmpty() ? QStringList{} : command;
}

bool Start(Target target)
{
    QStringList command = Command(target);
    if (command.isEmpty())
        return false;
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command);
}

void OnLaunchCommand(Target target)
{
    using namespace HostIds;
    if (Start(target))
        return;
    // An outside program is the installation's choice: say which key names it.
    const QString key = ToolsKey(target);
    if (target == Target::Help || key.isEmpty()) {
        ShowMessage(LoadResString(kStrCannotOpen), LoadResString(kStrPrompt), MB_OK);
        return;
    }
    const QString configured = IniFile(ConfigIniPath()).ReadString(u"Tools"_s, key, QString()).trimmed();
    const QString text = configured.isEmpty()
        ? LoadResString(kStrToolNotSet).arg(key)
        : LoadResString(kStrToolNotFound).arg(configured, key);
    ShowMessage(text, LoadResString(kStrPrompt), MB_OK);
}

} // namespace ProgramLauncher
