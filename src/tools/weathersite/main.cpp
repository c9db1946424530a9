#include "tools/weathersite/SiteIds.h"
#include "tools/weathersite/SiteServer.h"

#include "core/common/AppDir.h"
#include "core/common/ProgramConfig.h"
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
    if (!portOk || number == 0 || number > 65535 || address.isNull() || !args.positionalArguments().isEmpty()) {
        std::fputs(qPrintable(usage), stderr);
        return 2;
    }
    if (args.isSet(home))
        g_strAppDir = QDir::cleanPath(QDir(args.value(home)).absolutePath());
    else if (!InitAppDir())
        return 1;
    const int language = ProgramConfig(ConfigIniPath()).LanguageType() == 0 ? 0 : 1;

    SiteServer server(g_strAppDir, language);
    server.SetLimits(SiteServer::ConfiguredLimits(g_strAppDir));
    if (!server.Listen(address, quint16(number))) {
        std::fputs(qPrintable(LoadResString(SiteIds::kStrCannotListen, 1).arg(address.toString()).arg(number).arg(server.ErrorString())
                              + u'\n'),
                   stderr);
        return 1;
    }
    return QCoreApplication::exec();
}
