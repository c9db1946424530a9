#include "core/shell/ShellGlobals.h"

#include "core/shell/HostIds.h"

#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"

int g_nUserPerm = 1;

bool SuperuserOnly()
{
    if (g_nUserPerm == 0)
        return true;
    ShowMessage(LoadResString(HostIds::kStrNotPermitted), QString(), MB_OK | MB_ICONWARNING);
    return false;
}
