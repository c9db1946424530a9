/*
 * Two message-box helpers for the shell: one lets only the superuser through and warns everyone
 * else, and one reports a settings file that could not be written.
 */
#include "core/shell/ShellGlobals.h"

#include "core/shell/HostIds.h"

#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"

#include <QDir>

bool SuperuserOnly()
{
    if (Session::Current().Superuser())
        return true;
    ShowMessage(LoadResString(HostIds::kStrNotPermitted), QString(), MB_OK | MB_ICONWARNING);
    return false;
}

void ShowSettingsNotSaved(const QString& path, const QString& error)
{
    // The path is shown with the platform's own separators.
    ShowMessage(LoadResString(HostIds::kStrSettingsNotSaved).arg(QDir::toNativeSeparators(path), error), QString(),
                MB_OK | MB_ICONWARNING);
}
