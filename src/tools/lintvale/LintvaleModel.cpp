/*
 * Turns the tool's settings and a SiteHost into the main window's actions and texts. Load reads
 * the published flag, and Setup rebuilds the site description from control.ini on every call.
 * Start and Stop run the Moddef steps, record the outcome through StoreState, and set the serving
 * state that BindText and the enabled buttons read. Failures are shown to the user here rather
 * than returned as text.
 */
#include "tools/lintvale/LintvaleModel.h"

#include "tools/lintvale/LintvaleIds.h"
#include "tools/lintvale/Moddef.h"

#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

#include <QHostAddress>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSiteName = u"weather"_s;

// Keeps only the lines with visible text, so an empty error or an absent privileged-port note
// leaves no blank line in a message.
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

LintvaleModel::LintvaleModel(SiteHost& host, const ProgramFolder& folder, QString serverProgram,
                             Interfaces interfaces)
    : m_host(host)
    , m_folder(folder)
    , m_program(std::move(serverProgram))
    , m_interfaces(std::move(interfaces))
{
}

void LintvaleModel::Load()
{
    // A missing or empty key reads as "0", so a folder with no setting starts unpublished.
    m_saveWeb = Moddef::IsTrueText(Moddef::ReadIniValue(m_folder, u"Set", u"SaveWeb", u"0"_s));
}

SiteSetup LintvaleModel::Setup() const
{
    SiteSetup setup;
    setup.name = kSiteName;
    setup.friendlyName = u"qov"_s;
    setup.webFolder = m_folder.Path(u"Web/");
    setup.defaultDoc = u"info.asp"_s;
    setup.program = m_program;
    setup.home = m_folder.Root();
    setup.bind = Moddef::SiteBind(m_folder);
    setup.port = Moddef::SitePort(m_folder);
    return setup;
}

QString LintvaleModel::Url() const
{
    const SiteSetup setup = Setup();
    return SiteUrl(BrowseHost(setup.bind, m_interfaces()), setup.port);
}

QString LintvaleModel::BindText() const
{
    const SiteSetup setup = Setup();
    const QHostAddress address(setup.bind);
    const bool any = address == QHostAddress::AnyIPv4 || address == QHostAddress::Any
        || address == QHostAddress::AnyIPv6;
    const QString where = any ? setup.bind + u" ("_s + LoadResString(LintvaleIds::kStrEveryInterface) + u')' : setup.bind;
    switch (m_serving) {
    case Serving::Yes: return LoadResString(LintvaleIds::kStrListening).arg(where).arg(setup.port);
    case Serving::Other: return LoadResString(LintvaleIds::kStrOtherAnswers).arg(setup.ProbeAddress()).arg(setup.port);
    // When the site does not answer, the text depends on whether SaveWeb says it was set up.
    case Serving::No: return LoadResString(m_saveWeb ? LintvaleIds::kStrSetUpNotRunning : LintvaleIds::kStrNotRunning).arg(where).arg(setup.port);
    case Serving::Unknown: break;
    }
    return LoadResString(LintvaleIds::kStrChecking).arg(where).arg(setup.port);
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
    QString error;
    // The in-memory flag changes even when the file write fails; that failure only raises a
    // warning.
    if (!Moddef::WriteIniValue(m_folder, u"Set", u"SaveWeb", published ? u"1"_s : u"0"_s, &error))
        ShowMessage(LoadResString(LintvaleIds::kStrCannotWrite).arg(Moddef::ControlIniPath(m_folder), error),
                    LoadResString(LintvaleIds::kStrServiceError), MB_OK | MB_ICONWARNING);
}

bool LintvaleModel::Start()
{
    QString error;
    // The program is checked first. The old site is taken down before the new one is created, and
    // a failed removal skips creation.
    bool ok = Moddef::CheckIisService(m_host, m_program);
    if (ok)
        ok = Moddef::DeleteVirtualDir(m_host, kSiteName, error)
            && Moddef::CreateVirtualDir(m_host, Setup(), error);
    StoreState(ok);
    // A start succeeds only once the site answers as ours.
    m_serving = ok ? Serving::Yes : Serving::No;
    if (!ok) {
        // A port below 1024 while not running as root adds the privileged-port note; otherwise the
        // empty string is dropped by Lines.
        const QString privileged = Setup().port < 1024 && ::geteuid() != 0 ? LoadResString(LintvaleIds::kStrPrivilegedPort) : QString();
        ShowMessage(Lines({LoadResString(LintvaleIds::kStrServiceMissing), LoadResString(LintvaleIds::kStrNoBrowserAccess), error, privileged}), LoadResString(LintvaleIds::kStrServiceError),
                    MB_OK | MB_ICONWARNING);
    }
    return ok;
}

bool LintvaleModel::Stop()
{
    // An empty program skips the executable check. On either failure, SaveWeb and the serving
    // state stay as they were.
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
