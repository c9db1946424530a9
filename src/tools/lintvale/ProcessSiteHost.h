#pragma once

#include "tools/lintvale/SiteHost.h"

#include <functional>

// Where no user service manager runs: the site server as a detached process whose
// number, program and our marker stand in a pid file. Only a live process that
// runs the recorded program is ever signalled, so a reused process number is safe.
class ProcessSiteHost : public SiteHost
{
public:
    using Probe = std::function<bool(const SiteSetup&, QString&)>;

    // pidFolder: the folder of the pid files (one per service name).
    ProcessSiteHost(QString pidFolder, Probe probe);

    bool Reachable(QString& error) override;
    Removal Remove(const QString& name, QString& error) override;
    bool Create(const SiteSetup& setup, QString& error) override;
    QString Describe(const QString& name) const override;

    QString PidPath(const QString& name) const;
    // The process number of the service while it runs our program, else 0.
    qint64 RunningPid(const QString& name) const;

private:
    QString m_pidFolder;
    Probe m_probe;
};
