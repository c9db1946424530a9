// Plays a GPRS data unit's configuration side on a pseudo-terminal until it is
// stopped, for trying the configuration tool by hand. See --help.

#include "sim/SimDataUnit.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

// Opens a simulated data unit on a pseudo-terminal, applies the command-line settings to how it
// answers, and prints the device path. It then runs the Qt event loop, which serves the unit until
// the process is stopped. When no pseudo-terminal could be opened, no setting is applied and the
// tool exits with status 2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Simulated data unit on a pseudo-terminal: open the printed device in the "
                                     "configuration tool's port box."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"config-delay"_s, u"Requests for configuration mode to ignore first."_s, u"n"_s, u"0"_s},
        {u"split"_s, u"Send read replies in two pieces, the first of n bytes."_s, u"n"_s, u"0"_s},
        {u"bad-checksum"_s, u"The first n read replies carry a wrong checksum."_s, u"n"_s, u"0"_s},
        {u"write-status"_s, u"Status byte of write replies (1 done, 2 refused)."_s, u"byte"_s, u"1"_s},
        {u"silent"_s, u"Answer no read or write."_s},
    });
    parser.process(app);

    SimDataUnit unit;
    if (!unit.IsOpen()) {
        std::fprintf(stderr, "corvane_dtusim: no pseudo-terminal\n");
        return 2;
    }
    unit.SetConfigDelay(parser.value(u"config-delay"_s).toInt());
    unit.SetSplitReply(parser.value(u"split"_s).toInt(), 200);
    unit.SetBadChecksum(parser.value(u"bad-checksum"_s).toInt());
    // Base 0 accepts 1, 0x02 or a leading-0 octal value, and an unreadable value gives 0; the cast
    // keeps only the low byte, so 257 becomes 1.
    unit.SetWriteStatus(static_cast<unsigned char>(parser.value(u"write-status"_s).toUInt(nullptr, 0)));
    unit.SetSilent(parser.isSet(u"silent"_s));
    std::printf("data unit on %s\n", unit.SlavePath().toLocal8Bit().constData());
    // The flush lets a reader on a pipe see the path before the event loop takes over.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
