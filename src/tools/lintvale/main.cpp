/*
 * Starts the Lintvale window. It loads the program folder and its language setting, then joins the
 * systemd and process site hosts under one LinuxSiteHost that the model and the window use.
 */
#include "tools/lintvale/FrmMain.h"
#include "tools/lintvale/LinuxSiteHost.h"
#include "tools/lintvale/LintvaleModel.h"
#include "core/common/Session.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ProgramFolder.h"
#include "core/common/ResStrings.h"
#include "ui/GuiMessageBox.h"

#include <QApplication>

#include <clocale>

using namespace Qt::StringLiterals;

// Lintvale: publishes the weather site of the program folder and takes it down.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(u"lintvale"_s);
    // On Unix, QApplication takes its locale from the environment. Numeric formatting is set back
    // to C so that decimal points stay ".".
    std::setlocale(LC_NUMERIC, "C");
    SetResStringModule(u"lintvale"_s);
    GuiMessageBox boxes;
    const ProgramFolder folder = ProgramFolder::FromEnvironment();
    // Without a usable program folder there is nothing to publish, so the program exits with 1.
    if (!folder.Fill())
        return 1;
    // Language type 0 selects language 0, and any other value selects 1.
    Session::Set(Session::WithLanguage(ProgramConfig(folder).LanguageType() == 0 ? 0 : 1));

    // Both hosts count a site as created only once it answers as the site server within 5 seconds.
    const auto probe = [](const SiteSetup& setup, QString& error) { return WaitUntilServing(setup, 5000, error); };
    ProcessRunner runner;
    SystemdSiteHost systemd(runner, probe);
    ProcessSiteHost process(folder.Path(u"Web"), probe);
    LinuxSiteHost host(systemd, process);
    // The site server's executable is expected in the same folder as this program.
    LintvaleModel model(host, folder, QCoreApplication::applicationDirPath() + u"/weathersite"_s);

    FrmMain window(model);
    window.show();
    return QApplication::exec();
}
