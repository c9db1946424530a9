/*
 * Forwards each SiteHost call to the systemd host or the process host. Systemd is picked when it
 * answers, and the pick is cached until the next Reachable.
 */
#include "tools/lintvale/LinuxSiteHost.h"

LinuxSiteHost::LinuxSiteHost(SystemdSiteHost& systemd, ProcessSiteHost& process)
    : m_systemd(systemd)
    , m_process(process)
{
}

SiteHost& LinuxSiteHost::Chosen() const
{
    if (m_useSystemd < 0) {
        QString ignored;
        m_useSystemd = m_systemd.Reachable(ignored) ? 1 : 0;
    }
    return m_useSystemd == 1 ? static_cast<SiteHost&>(m_systemd) : static_cast<SiteHost&>(m_process);
}

bool LinuxSiteHost::Reachable(QString& error)
{
    // Clearing the cached choice makes every reachability check ask systemd again.
    m_useSystemd = -1;
    return Chosen().Reachable(error);
}

SiteHost::Removal LinuxSiteHost::Remove(const QString& name, QString& error)
{
    // The pid file is always checked, but the unit only when systemd is chosen. A bad process
    // result wins, then a bad unit result with its error; for example, process NotFound with unit
    // Removed gives Removed.
    Removal result = m_process.Remove(name, error);
    if (&Chosen() != &m_systemd)
        return result;
    QString unitError;
    const Removal unit = m_systemd.Remove(name, unitError);
    const bool bad = result == Removal::NotOurs || result == Removal::Failed;
    if (!bad && (unit == Removal::NotOurs || unit == Removal::Failed)) {
        error = unitError;
        return unit;
    }
    return !bad && unit == Removal::Removed ? Removal::Removed : result;
}

bool LinuxSiteHost::Create(const SiteSetup& setup, QString& error)
{
    return Chosen().Create(setup, error);
}

QString LinuxSiteHost::Describe(const QString& name) const
{
    return Chosen().Describe(name);
}
