/*
 * Publishes the site as a systemd user service. Create writes a unit file with a marker line,
 * reloads systemd, enables and restarts the service, and then waits for the site to answer. If any
 * step fails, the service is taken down again. Remove and Create act on an existing file only when
 * its first 64 KiB carry the marker. Every systemctl call runs with --user through the injected
 * CommandRunner, so tests can stand in for the system.
 */
#include "tools/lintvale/SystemdSiteHost.h"

#include "core/common/AtomicFile.h"
#include "core/common/ResStrings.h"
#include "tools/lintvale/LintvaleIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// systemd ignores unit keys that begin with "X-", so this line can mark ownership without changing
// the service.
const QByteArray kMarker = "X-Corvane-Site=";

// systemd's quoting for one word of ExecStart: double quotes, with backslash and
// quote escaped; "%" and "$" doubled so that no specifier or variable is expanded.
QByteArray ExecWord(const QString& word)
{
    QByteArray out = "\"";
    // Bytes of multibyte UTF-8 characters are all above 0x7F, so they pass through unescaped. For
    // example, a"b%c becomes "a\"b%%c".
    for (const char c : word.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '%' || c == '$')
            out += c;
        out += c;
    }
    return out + '"';
}

// Values of a unit line never span lines.
QByteArray OneLine(const QString& text)
{
    QString t = text;
    // "%" is doubled so that systemd expands no specifier in Description or in the marker value.
    t.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'%', u"%%"_s);
    return t.toUtf8();
}

} // namespace

SystemdSiteHost::SystemdSiteHost(CommandRunner& runner, Probe probe, QString unitFolder)
    : m_runner(runner)
    , m_probe(std::move(probe))
    , m_unitFolder(std::move(unitFolder))
{
    // On Linux, GenericConfigLocation is normally $XDG_CONFIG_HOME, or ~/.config when that is
    // unset.
    if (m_unitFolder.isEmpty())
        m_unitFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + u"/systemd/user"_s;
}

QString SystemdSiteHost::UnitName(const QString& name)
{
    // A fixed prefix and ".service" are put around the site name. Remove, Create and Describe all
    // derive the unit from this one rule.
    return u"corvane-"_s + name + u".service"_s;
}

QString SystemdSiteHost::UnitPath(const QString& name) const
{
    return m_unitFolder + u'/' + UnitName(name);
}

QString SystemdSiteHost::Describe(const QString& name) const
{
    return LoadResString(LintvaleIds::kStrSystemdService).arg(UnitName(name));
}

QByteArray SystemdSiteHost::UnitText(const SiteSetup& setup)
{
    QByteArray exec = ExecWord(setup.program);
    for (const QString& a : setup.Arguments())
        exec += ' ' + ExecWord(a);
    // Restart=on-failure restarts a crashed server after 5 seconds. WantedBy=default.target makes
    // enable start the service with the user's session.
    return "# Written by Lintvale; its stop removes it again.\n"
           "[Unit]\n"
           "Description=Corvane weather site (" + OneLine(setup.friendlyName) + ")\n"
           "After=network.target\n"
           + kMarker + OneLine(setup.name) + "\n\n"
           "[Service]\n"
           "ExecStart=" + exec + "\n"
           "Restart=on-failure\n"
           "RestartSec=5\n\n"
           "[Install]\n"
           "WantedBy=default.target\n";
}

bool SystemdSiteHost::CarriesMarker(const QByteArray& text)
{
    // The marker may stand on any line and may be indented.
    for (const QByteArray& line : text.split('\n')) {
        if (line.trimmed().startsWith(kMarker))
            return true;
    }
    return false;
}

bool SystemdSiteHost::Systemctl(const QStringList& arguments, QString& error)
{
    // Success needs both a started program and exit code 0. The error text holds the full command
    // line and its merged output.
    const QStringList all = QStringList{u"--user"_s} + arguments;
    const CommandRunner::Result r = m_runner.Run(u"systemctl"_s, all);
    if (r.started && r.exitCode == 0)
        return true;
    error = LoadResString(LintvaleIds::kStrCommandFailed).arg(u"systemctl "_s + all.join(u' '), r.output);
    return false;
}

bool SystemdSiteHost::Reachable(QString& error)
{
    // show-environment changes nothing, and it succeeds only when the user's service manager
    // answers.
    return Systemctl({u"show-environment"_s}, error);
}

SiteHost::Removal SystemdSiteHost::Remove(const QString& name, QString& error)
{
    QFile file(UnitPath(name));
    if (!file.exists())
        return Removal::NotFound;
    // A unit that cannot be read counts as not ours, so it is left alone.
    if (!file.open(QIODevice::ReadOnly) || !CarriesMarker(file.read(64 * 1024))) {
        error = LoadResString(LintvaleIds::kStrForeignUnit).arg(UnitName(name));
        return Removal::NotOurs;
    }
    file.close();
    // The unit is disabled and stopped while its file still exists, so systemctl can still resolve
    // it.
    if (!Systemctl({u"disable"_s, u"--now"_s, UnitName(name)}, error))
        return Removal::Failed;
    if (!file.remove()) {
        error = LoadResString(LintvaleIds::kStrCannotWrite).arg(file.fileName(), file.errorString());
        return Removal::Failed;
    }
    QString ignored;
    // A failed reload no longer matters here, because the unit file is already gone.
    Systemctl({u"daemon-reload"_s}, ignored);
    return Removal::Removed;
}

bool SystemdSiteHost::Create(const SiteSetup& setup, QString& error)
{
    const QString path = UnitPath(setup.name);
    QFile existing(path);
    if (existing.exists()) {
        // Only an existing unit with our marker may be overwritten. A missing file goes straight
        // to writing.
        if (!existing.open(QIODevice::ReadOnly) || !CarriesMarker(existing.read(64 * 1024))) {
            error = LoadResString(LintvaleIds::kStrForeignUnit).arg(UnitName(setup.name));
            return false;
        }
    }
    QDir().mkpath(m_unitFolder);
    QString why;
    if (!AtomicFile::Replace(path, UnitText(setup), &why, AtomicFile::NewFile::Shared)) {
        error = LoadResString(LintvaleIds::kStrCannotWrite).arg(path, why);
        return false;
    }
    const QString service = UnitName(setup.name);
    // daemon-reload must come first so systemd reads the new file. restart starts a stopped
    // service or restarts a running one on the new command line. The short-circuit keeps the first
    // failing step's message in error.
    if (Systemctl({u"daemon-reload"_s}, error) && Systemctl({u"enable"_s, service}, error)
        && Systemctl({u"restart"_s, service}, error) && m_probe(setup, error))
        return true;
    // A service that does not serve is taken down again rather than left enabled.
    QString ignored;
    // The file just written carries the marker, so Remove disables and deletes it. Its own error
    // text is dropped, so the caller sees the step that failed.
    Remove(setup.name, ignored);
    return false;
}
