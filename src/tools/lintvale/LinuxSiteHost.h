#pragma once

#include "tools/lintvale/ProcessSiteHost.h"
#include "tools/lintvale/SystemdSiteHost.h"

// The systemd user service where a user service manager runs, else the detached
// process. Removal looks at both, so a site started one way is stopped even
// after the manager came or went.
class LinuxSiteHost : public SiteHost
{
public:
    LinuxSiteHost(SystemdSiteHost& systemd, ProcessSiteHost& process);

    bool Reachable(QString& error) override;
    Removal Remove(const QString& name, QString& error) override;
    bool Create(const SiteSetup& setup, QString& error) override;
    QString Describe(const QString& name) const override;

private:
    SiteHost& Chosen() const;

    SystemdSiteHost& m_systemd;
    ProcessSiteHost& m_process;
    mutable int m_useSystemd = -1;   // -1 not asked yet
};
