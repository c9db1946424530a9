#pragma once

#include "core/common/ProgramFolder.h"
#include "tools/lintvale/LocalAddress.h"
#include "tools/lintvale/SiteHost.h"

#include <functional>

// What the main window of the tool does, without the window: which button is
// enabled, the start and the stop of the site, its address. The state of
// control.ini [Set] SaveWeb is written once the outcome is known, so it always
// tells whether the site runs: a start that fails leaves "0", a stop that fails
// leaves "1". GUI-thread object.
class LintvaleModel
{
public:
    using Interfaces = std::function<QList<NetInterfaceInfo>()>;
    // Whether our site answers on its address, as last checked.
    enum class Serving { Unknown, Yes, No, Other };

    // serverProgram: the site server's executable.
    // The site of the folder's web copies, with the settings of its Lang/control.ini.
    LintvaleModel(SiteHost& host, const ProgramFolder& folder, QString serverProgram,
                  Interfaces interfaces = SystemInterfaces);

    // Reads SaveWeb.
    void Load();
    bool SaveWeb() const { return m_saveWeb; }
    // A site that is set up but does not answer (its process died, the
    // machine restarted) can be started again; Stop takes down what is set up.
    bool StartEnabled() const { return !m_saveWeb || m_serving == Serving::No || m_serving == Serving::Other; }
    bool StopEnabled() const { return m_saveWeb; }
    void SetServing(Serving serving) { m_serving = serving; }
    Serving CurrentServing() const { return m_serving; }

    // The site as the settings describe it now.
    SiteSetup Setup() const;
    QString Url() const;
    // The window's lines: the state of the site with its address and port, and
    // that the site has no login.
    QString BindText() const;
    QString NoLoginText() const;
    QString HostText() const;

    // StartLintvale: takes an old site down, publishes the new one; warnings on failure.
    bool Start();
    // Takes the site down; the stop message on success, a warning on failure.
    bool Stop();

private:
    void StoreState(bool published);

    SiteHost& m_host;
    const ProgramFolder m_folder;
    QString m_program;
    Interfaces m_interfaces;
    bool m_saveWeb = false;
    Serving m_serving = Serving::Unknown;
};
