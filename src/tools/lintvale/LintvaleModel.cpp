#include "tools/lintvale/LintvaleModel.h"

#include "tools/lintvale/LintvaleIds.h"
#include "tools/lintvale/Moddef.h"

#include "core/common/AppDir.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

#include <QHostAddress>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSiteName = u"weather"_s;

QString Lines(const QStringList& lines)
{
    QStringList kept;
    for (const QString& l : lines) {
        if (!l.trimmed().isEmpty())
            kept.append(l);
    }
    return kept.join(u'\n');
}

} // namespace

LintvaleModel::LintvaleModel(SiteHost& host, QString serverProgram, Interfaces interfaces)
    : m_host(host)
    , m_program(std::move(serverProgram))
    , m_interfaces(std::move(interfaces))
{
}

void LintvaleModel::Load()
{
    m_saveWeb = Moddef::IsTrueText(Moddef::ReadIniValue(u"Set", u"SaveWeb", u"0"_s));
}

SiteSpec LintvaleModel::Spec() const
{
    SiteSpec spec;
    spec.name = kSiteName;
    spec.friendlyName = u"qov"_s;
    spec.webFolder = AppPath(u"Web/");
    spec.defaultDoc = u"info.asp"_s;
    spec.program = m_program;
    spec.home = g_strAppDir;
    spec.bind = Moddef::SiteBind();
    spec.port = Moddef::SitePort();
    return spec;
}

QString LintvaleModel::Url() const
{
    const SiteSpec spec = Spec();
    return SiteUrl(BrowseHost(spec.bind, m_interfaces()), spec.port);
}

QString LintvaleModel::BindText() const
{
    const SiteSpec spec = Spec();
    const QHostAddress address(spec.bind);
    const bool any = address == QHostAddress::AnyIPv4 || address == QHostAddress::Any
        || address == QHostAddress::AnyIPv6;
    const QString where = any ? spec.bind + u" ("_s + LoadResString(LintvaleIds::kStrEveryInterface) + u')' : spec.bind;
    switch (m_serving) {
    case Serving::Yes: return LoadResString(LintvaleIds::kStrListening).arg(where).arg(spec.port);
    case Serving::Other: return LoadResString(LintvaleIds::kStrOtherAnswers).arg(spec.ProbeAddress()).arg(spec.port);
    case Serving::No: return LoadResString(m_saveWeb ? LintvaleIds::kStrSetUpNotRunning : LintvaleIds::kStrNotRunning).arg(where).arg(spec.port);
    case Serving::Unknown: break;
    }
    return LoadResString(LintvaleIds::kStrChecking).arg(where).arg(spec.port);
}

QString LintvaleModel::NoLoginText() const
{
    return LoadResString(LintvaleIds::kStrNoLogin);
}

QString LintvaleModel::HostText() const
{
    return m_host.Describe(kSiteName);
}

void LintvaleModel::StoreState(bool published)
{
    m_saveWeb = published;
    if (!Moddef::WriteIniValue(u"Set", u"SaveWeb", published ? u"1"_s : u"0"_s))
        ShowMessage(LoadResString(LintvaleIds::kStrCannotWrite).arg(Moddef::ControlIniPath(), QString()), LoadResString(LintvaleIds::kStrServiceError),
                    MB_OK | MB_ICONWARNING);
}

bool LintvaleModel::Start()
{
    QString error;
    bool ok = Moddef::CheckIisService(m_host, m_program);
    if (ok)
        ok = Moddef::DeleteVirtualDir(m_host, kSiteName, error)
            && Moddef::CreateVirtualDir(m_host, Spec(), error);
    StoreState(ok);
    // A start succeeds only once the site answers as ours.
    m_serving = ok ? Serving::Yes : Serving::No;
    if (!ok) {
        const QString privileged = Spec().port < 1024 && ::geteuid() != 0 ? LoadResString(LintvaleIds::kStrPrivilegedPort) : QString();
        ShowMessage(Lines({LoadResString(LintvaleIds::kStrServiceMissing), LoadResString(LintvaleIds::kStrNoBrowserAccess), error, privileged}), LoadResString(LintvaleIds::kStrServiceError),
                    MB_OK | MB_ICONWARNING);
    }
    return ok;
}

bool LintvaleModel::Stop()
{
    if (!Moddef::CheckIisService(m_host, {})) {
        ShowMessage(LoadResString(LintvaleIds::kStrOperationFailed), LoadResString(LintvaleIds::kStrServiceError), MB_OK | MB_ICONWARNING);
        return false;
    }
    QString error;
    if (!Moddef::DeleteVirtualDir(m_host, kSiteName, error)) {
        ShowMessage(Lines({LoadResString(LintvaleIds::kStrOperationFailed), error}), LoadResString(LintvaleIds::kStrServiceError), MB_OK | MB_ICONWARNING);
        return false;
    }
    StoreState(false);
    m_serving = Serving::No;
    ShowMessage(LoadResString(LintvaleIds::kStrServiceStopped), LoadResString(LintvaleIds::kStrWebService), MB_OK | MB_ICONINFORMATION);
    return true;
}
