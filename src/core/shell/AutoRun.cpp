#include "core/shell/AutoRun.h"

#include "core/common/AtomicFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ProgramFolder.h"
#include "core/common/ResStrings.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

using namespace Qt::StringLiterals;

namespace AutoRun {

namespace {

// One argument of an Exec value: quoted, with the characters that the entry
// format reserves inside quotes escaped, and '%' doubled (a single one would
// start a field code).
QString ExecArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// The Exec value: the program, with the folder when it is not the default one
// (the login session that starts it does not set CORVANE_HOME), every
// backslash doubled once more for the string value itself.
QString ExecValue(const ProgramFolder& folder, const QString& program)
{
    QString value;
    if (folder != ProgramFolder::Default())
        value = u"env "_s + ExecArgument(u"CORVANE_HOME="_s + QFileInfo(folder.Root()).absoluteFilePath()) + u' ';
    value += ExecArgument(program);
    value.replace(u"\\"_s, u"\\\\"_s);
    return value;
}

// The arguments of an Exec value written by ExecValue (or by hand, unquoted).
QStringList ExecArguments(QString value)
{
    value.replace(u"\\\\"_s, u"\\"_s);
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (inQuotes && c == u'\\' && i + 1 < value.size()) {
            current += value[++i];
        } else if (c == u'"') {
            inQuotes = !inQuotes;
            any = true;
        } else if (c == u'%' && i + 1 < value.size() && value[i + 1] == u'%') {
            current += c;
            ++i;
        } else if (c == u' ' && !inQuotes) {
            if (any || !current.isEmpty())
                args.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        args.append(current);
    return args;
}

QString EntryExecValue()
{
    QFile file(DesktopFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u"Exec="_s))
            return line.mid(5);
    }
    return {};
}

} // namespace

QString DesktopFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/autostart/corvane.desktop"_s;
}

QString EntryProgram()
{
    const QStringList args = ExecArguments(EntryExecValue());
    return args.isEmpty() ? QString() : args.last();
}

bool EntryMatches(const ProgramFolder& folder, const QString& program)
{
    return EntryExecValue() == ExecValue(folder, program);
}

bool Enable(const ProgramFolder& folder, const QString& program, QString* error)
{
    const QString path = DesktopFilePath();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error)
            *error = u"cannot create "_s + QFileInfo(path).path();
        return false;
    }
    const QString text = u"[Desktop Entry]\nType=Application\nName=Corvane\nExec="_s + ExecValue(folder, program)
        + u"\nX-GNOME-Autostart-enabled=true\n"_s;
    return AtomicFile::Replace(path, text.toUtf8(), error, AtomicFile::NewFile::Shared);
}

bool Disable(QString* error)
{
    QFile file(DesktopFilePath());
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

namespace {

// The entry as it is now: its bytes, or nothing when there is none.
std::optional<QByteArray> EntryNow()
{
    QFile file(DesktopFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Puts the entry back as EntryNow found it.
void PutBack(const std::optional<QByteArray>& entry)
{
    if (entry)
        AtomicFile::Replace(DesktopFilePath(), *entry, nullptr, AtomicFile::NewFile::Shared);
    else
        Disable();
}

// [Set] AutoRun as the entry now is; when config.ini cannot take it, the
// entry goes back as it was, so that the mark and the entry keep agreeing.
bool NoteInConfig(ProgramConfig& config, int on, const std::optional<QByteArray>& entryBefore)
{
    QString error;
    if (config.SetAutoRun(on, &error))
        return true;
    PutBack(entryBefore);
    ShowSettingsNotSaved(config.path(), error);
    return false;
}

} // namespace

bool OnAutoRunCommand(const ProgramFolder& folder, bool checked, const QString& program)
{
    using namespace HostIds;
    const QString caption = LoadResString(kStrPrompt);
    const QString question = LoadResString(checked ? kStrCancelAutoRun : kStrSetAutoRun);
    if (ShowMessage(question, caption, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return checked;
    const std::optional<QByteArray> entryBefore = EntryNow();
    QString error;
    const bool changed = checked ? Disable(&error) : EntryMatches(folder, program) || Enable(folder, program, &error);
    if (!changed) {
        // Which file, and the system's reason, as config.ini's box says them.
        ShowMessage(LoadResString(kStrAutoRunFailed) + u'\n' + QDir::toNativeSeparators(DesktopFilePath()) + u": "_s
                        + error,
                    caption, MB_OK);
        return checked;
    }
    ProgramConfig config(folder);
    if (checked)
        config.ClearReadOnly();
    return NoteInConfig(config, checked ? 0 : 1, entryBefore) ? !checked : checked;
}

} // namespace AutoRun
