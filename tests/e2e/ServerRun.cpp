/*
 * Prepares a server run by checking that the built program exists, creating a PostgreSQL database
 * named e2e, and placing the program folder inside scratch.
 */
#include "ServerRun.h"

#include "HostProgram.h"

#include <QFile>

using namespace Qt::StringLiterals;

bool ServerRun::Make()
{
    if (!QFile::exists(HostProgram::Program())) {
        error = u"the corvane program is not built"_s;
        return false;
    }
    if (!server.CreateWithDatabase(u"e2e"_s)) {
        error = server.Error();
        return false;
    }
    data = server.Settings(u"e2e"_s);
    home = scratch.filePath(u"home"_s);
    return true;
}
