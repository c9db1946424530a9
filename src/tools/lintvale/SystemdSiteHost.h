#pragma once

#include "tools/lintvale/SiteHost.h"

#include <functional>

// The site as a systemd user service: a unit file in the user's unit folder,
// written, enabled and started; stopped, disabled and deleted only when it
// carries our marker, so a unit of the same name that someone else wrote is
// never touched.
class SystemdSiteHost : public SiteHost
{
public:
    using Probe = std::function<bool(const SiteSetup&, QString&)>;

    // unitFolder: $XDG_CONFIG_HOME/systemd/user when empty.
    SystemdSiteHost(CommandRunner& runner, Probe probe, QString unitFolder = {});

    bool Reachable(QString& error) override;
    Removal Remove(const QString& name, QString& error) override;
    bool Create(const SiteSetup& setup, QString& error) override;
    QString Describe(const QString& name) const override;

    static QString UnitName(const QString& name);
    QString UnitPath(const QString& name) const;
    // The unit file's text for the site (carries the marker).
    static QByteArray UnitText(const SiteSetup& setup);
    static bool CarriesMarker(const QByteArray& text);

private:
    bool Systemctl(const QStringList& arguments, QString& error);

    CommandRunner& m_runner;
    Probe m_probe;
    QString m_unitFolder;
};
