#pragma once

#include "tools/lintvale/SiteHost.h"

#include <QStringList>

// A service manager in memory: records every call, holds at most one site per
// name and, like the real ones, refuses to create a site that already exists.
class FakeSiteHost : public SiteHost
{
public:
    bool reachable = true;
    bool createFails = false;
    bool foreignSite = false;      // a site of that name that is not ours
    QStringList calls;
    QStringList sites;
    SiteSetup lastSpec;

    bool Reachable(QString& error) override
    {
        calls << QStringLiteral("reachable");
        if (!reachable)
            error = QStringLiteral("no manager");
        return reachable;
    }
    Removal Remove(const QString& name, QString& error) override
    {
        calls << QStringLiteral("remove ") + name;
        if (foreignSite) {
            error = QStringLiteral("foreign");
            return Removal::NotOurs;
        }
        return sites.removeAll(name) > 0 ? Removal::Removed : Removal::NotFound;
    }
    bool Create(const SiteSetup& setup, QString& error) override
    {
        calls << QStringLiteral("create ") + setup.name;
        lastSpec = setup;
        if (createFails || foreignSite || sites.contains(setup.name)) {
            error = QStringLiteral("cannot create");
            return false;
        }
        sites << setup.name;
        return true;
    }
    QString Describe(const QString& name) const override { return QStringLiteral("fake ") + name; }
};
