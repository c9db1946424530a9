#include "core/shell/ProgramLauncher.h"

#include "core/common/IniFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/shell/HostIds.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

using Target = ProgramLauncher::Target;

namespace {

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

void ShowNoViewer(const QString& document)
{
    using namespace HostIds;
    ShowMessage(LoadResString(kStrNoHelpViewer).arg(document), LoadResString(kStrPrompt), MB_OK);
}

} // namespace

ProgramLauncher::ProgramLauncher(const ProgramFolder& folder, QString companionFolder)
    : m_folder(folder), m_companionFolder(std::move(companionFolder))
{
}

// A relative program is looked for on the PATH, then in the program folder.
QString ProgramLauncher::ResolveProgram(const QString& program) const
{
    if (QFileInfo(program).isAbsolute())
        return IsExecutableFile(program) ? program : QString();
    if (!program.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            return found;
    }
    const QString local = m_folder.Path(program);
    return IsExecutableFile(local) ? local : QString();
}

// The help document as an absolute path: [Tools] Help, or without a document
// of the installation's own, the guide that comes with the program, in the
// running language.
QString ProgramLauncher::HelpDocument() const
{
    QString document = IniFile(m_folder.ConfigIni()).ReadString(u"Tools"_s, ToolsKey(Target::Help), QString());
    if (document.isEmpty())
        document = Session::Current().language == 0 ? u"Help/guide_zh.html"_s : u"Help/guide_en.html"_s;
    return QFileInfo(document).isRelative() ? m_folder.Path(document) : document;
}

QStringList ProgramLauncher::Command(Target target) const
{
    if (target == Target::WebSetup || target == Target::DiskFormat) {
        const QString name = target == Target::WebSetup ? u"lintvale"_s : u"brenmoor"_s;
        const QString path = QDir(m_companionFolder).filePath(name);
        return IsExecutableFile(path) ? QStringList{path} : QStringList{};
    }
    if (target == Target::Help) {
        const QString document = HelpDocument();
        const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
        if (!QFileInfo(document).isFile() || opener.isEmpty())
            return {};
        return {opener, document};
    }
    const IniFile ini(m_folder.ConfigIni());
    QStringList command = QProcess::splitCommand(ini.ReadString(u"Tools"_s, ToolsKey(target), QString()));
    if (command.isEmpty())
        return {};
    command[0] = ResolveProgram(command[0]);
    return command[0].isEmpty() ? QStringList{} : command;
}

bool ProgramLauncher::Start(Target target) const
{
    QStringList command = Command(target);
    if (command.isEmpty())
        return false;
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command);
}

QProcess* ProgramLauncher::OpenHelp(std::function<void(bool)> starting) const
{
    const QString document = HelpDocument();
    if (!QFileInfo(document).isFile()) {
        ShowMessage(LoadResString(HostIds::kStrCannotOpen), LoadResString(HostIds::kStrPrompt), MB_OK);
        return nullptr;
    }
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (opener.isEmpty()) {
        ShowNoViewer(document);
        return nullptr;
    }
    // Watched rather than detached: only its exit status tells whether a
    // program showed the file. It has no parent, because destroying a running
    // QProcess kills it, and without a desktop xdg-open runs the browser in
    // its own foreground, which must outlive a program that ends first. Its
    // output goes nowhere, so a talkative browser never fills a pipe.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({document});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The sign of the start ends before a message shows, and once only.
    auto signShown = std::make_shared<bool>(false);
    auto ended = [process, starting, signShown] {
        if (std::exchange(*signShown, false))
            starting(false);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [ended, document](int code, QProcess::ExitStatus status) {
        ended();
        if (status != QProcess::NormalExit || code != 0)
            ShowNoViewer(document);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [ended, document](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        ended();
        ShowNoViewer(document);
    });
    process->start();
    if (starting && process->state() != QProcess::NotRunning) {
        *signShown = true;
        starting(true);
    }
    return process;
}

void ProgramLauncher::OnLaunchCommand(Target target) const
{
    using namespace HostIds;
    if (target == Target::Help) {
        OpenHelp();
        return;
    }
    if (Start(target))
        return;
    // An outside program is the installation's choice: say which key names it.
    const QString key = ToolsKey(target);
    if (key.isEmpty()) {
        ShowMessage(LoadResString(kStrCannotOpen), LoadResString(kStrPrompt), MB_OK);
        return;
    }
    const QString configured = IniFile(m_folder.ConfigIni()).ReadString(u"Tools"_s, key, QString()).trimmed();
    const QString text = configured.isEmpty()
        ? LoadResString(kStrToolNotSet).arg(key)
        : LoadResString(kStrToolNotFound).arg(configured, key);
    ShowMessage(text, LoadResString(kStrPrompt), MB_OK);
}
