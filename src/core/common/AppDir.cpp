#include "core/common/AppDir.h"

#include "core/common/ProgramFolder.h"

QString g_strAppDir;

bool InitAppDir()
{
    if (g_strAppDir.isEmpty())
        g_strAppDir = ProgramFolder::FromEnvironment().Root();
    return ProgramFolder(g_strAppDir).Fill();
}

QString AppPath(QStringView relative)
{
    // Before InitAppDir the folder it would choose, never the file-system root.
    const ProgramFolder folder = g_strAppDir.isEmpty() ? ProgramFolder::FromEnvironment() : ProgramFolder(g_strAppDir);
    return folder.Path(relative);
}

QString ConfigIniPath()
{
    return AppPath(u"Lang/config.ini");
}
