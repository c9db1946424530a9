/*
 * Parses --home, --bind and --port, picks the program folder and language, and serves the site
 * with SiteServer until the event loop ends. Bad arguments print the usage and exit 2; a folder
 * that cannot be filled or an address that cannot be listened on exits 1.
 */
#include "tools/weathersite/SiteIds.h"
#include "tools/weathersite/SiteServer.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ProgramFolder.h"
#include "core/common/ResStrings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <clocale>
#include <cstdio>

using namespace Qt::StringLiterals;

// The weather site: serves the web copies of the program folder read-only.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(u"weathersite"_s);
    // With LC_NUMERIC at "C", C-level number parsing and printing use a dot as decimal point,
    // whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    SetResStringModule(u"weathersite"_s);

    QCommandLineParser args;
    const QCommandLineOption home(u"home"_s, {}, u"folder"_s);
    const QCommandLineOption bind(u"bind"_s, {}, u"address"_s, u"0.0.0.0"_s);
    const QCommandLineOption port(u"port"_s, {}, u"port"_s, u"8080"_s);
    args.addOptions({home, bind, port});
    args.addHelpOption();
    const QString usage = LoadResString(SiteIds::kStrUsage, 1) + u'\n';
    if (!args.parse(app.arguments())) {
        std::fputs(qPrintable(usage), stderr);
        return 2;
    }
    bool portOk = false;
    const uint number = args.value(port).toUInt(&portOk);
    const QHostAddress address(args.value(bind));
    // Port 0 or above 65535 and any positional argument are refused; bind must be a literal
    // address, since a host name such as localhost gives a null QHostAddress.
    if (!portOk || number == 0 || number > 65535 || address.isNull() || !args.positionalArguments().isEmpty()) {
        std::fputs(qPrintable(usage), stderr);
        return 2;
    }
    // The folder given, as it stands; the program's own is filled first.
    const ProgramFolder folder = args.isSet(home) ? ProgramFolder(QDir(args.value(home)).absolutePath())
                                                  : ProgramFolder::FromEnvironment();
    if (!args.isSet(home) && !folder.Fill())
        return 1;
    // Any language type but 0 becomes 1.
    const int language = ProgramConfig(folder).LanguageType() == 0 ? 0 : 1;

    SiteServer server(folder, language);
    server.SetLimits(SiteServer::ConfiguredLimits(folder));
    if (!server.Listen(address, quint16(number))) {
        std::fputs(qPrintable(LoadResString(SiteIds::kStrCannotListen, 1).arg(address.toString()).arg(number).arg(server.ErrorString())
                              + u'\n'),
                   stderr);
        return 1;
    }
    return QCoreApplication::exec();
}
