/*
 * Resolves the program folder, from the environment unless g_strAppDir was set first, and derives
 * paths and one shared log per folder root from it.
 */
#include "core/common/AppDir.h"

#include "core/common/LogFile.h"

#include <map>
#include <memory>
#include <mutex>

QString g_strAppDir;

bool InitAppDir()
{
    if (g_strAppDir.isEmpty())
        g_strAppDir = ProgramFolder::FromEnvironment().Root();
    return ProgramFolder(g_strAppDir).Fill();
}

ProgramFolder AppFolder()
{
    return g_strAppDir.isEmpty() ? ProgramFolder::FromEnvironment() : ProgramFolder(g_strAppDir);
}

QString AppPath(QStringView relative)
{
    return AppFolder().Path(relative);
}

QString ConfigIniPath()
{
    return AppPath(u"Lang/config.ini");
}

CLogFile& AppLog()
{
    static std::mutex lock;
    static std::map<QString, std::unique_ptr<CLogFile>> logs;
    const ProgramFolder folder = AppFolder();
    const std::lock_guard<std::mutex> guard(lock);
    // One CLogFile per root, made on first use and never removed, so the returned reference stays
    // valid.
    auto& log = logs[folder.Root()];
    if (!log)
        log = std::make_unique<CLogFile>(folder);
    return *log;
}
