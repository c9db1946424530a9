#include "core/shell/AutoRun.h"

#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/HostIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace AutoRun {

namespace {

// The Exec value: the program as one quoted argument, with the characters that
// the entry format reserves escaped (then every backslash doubled once more for
// the string value itself).
QString ExecValue(const QString& program)
{
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u"\\"_s, u"\\\\"_s);
    return u'"' + quoted + u'"';
}

QString UnescapeExec(QString value)
{
    value.replace(u"\\\\"_s, u"\\"_s);
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
        return value;
    QString out;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == u'\\' && i + 2 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

} // namespace

QString DesktopFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/autostart/corvane.desktop"_s;
}

QString EntryProgram()
{
    QFile file(DesktopFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u"Exec="_s))
            return UnescapeExec(line.mid(5));
    }
    return {};
}

bool Enable(const QString& program, QString* error)
{
    const QString path = DesktopFilePath();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error)
            *error = u"cannot create "_s + QFileInfo(path).path();
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QString text = u"[Desktop Entry]\nType=Application\nName=Corvane\nExec="_s + ExecValue(program)
        + u"\nX-GNOME-Autostart-enabled=true\n"_s;
    file.write(text.toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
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

bool OnAutoRunCommand(bool checked, const QString& program)
{
    using namespace HostIds;
    const QString caption = LoadResString(kStrPrompt);
    if (checked) {
        if (ShowMessage(LoadResString(kStrCancelAutoRun), caption, MB_YESNO | MB_ICONINFORMATION) != IDYES)
            return true;
        if (!Disable()) {
            ShowMessage(LoadResString(kStrAutoRunFailed), caption, MB_OK);
            return true;
        }
        ProgramConfig config;
        config.ClearReadOnly();
        config.SetAutoRun(0);
        return false;
    }
    if (ShowMessage(LoadResString(kStrSetAutoRun), caption, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return false;
    if (EntryProgram() != program && !Enable(program)) {
        ShowMessage(LoadResString(kStrAutoRunFailed), caption, MB_OK);
        return false;
    }
    ProgramConfig().SetAutoRun(1);
    return true;
}

} // namespace AutoRun
