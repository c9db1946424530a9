/*
 * Builds the tree's pop-up menu by starting from the full list and cutting entries according to
 * the click target, the permission, the channel kind and the work mode.
 */
#include "core/shell/TreePopup.h"

#include "core/shell/HostIds.h"

#include "core/registry/ChannelKind.h"

namespace TreePopup {

using namespace HostIds;

QList<int> FullMenu()
{
    return {kCmdDeviceConfig, 0, kCmdCreateDevice, kCmdDeleteDevice, 0, kCmdStartComm, kCmdCloseComm};
}

QList<int> Entries(bool onItem, int userPerm, int curFacComm, int workMode)
{
    QList<int> menu = FullMenu();
    if (!onItem) {
        if (userPerm != 0)
            return {};
        // Off every item only a new station makes sense.
        menu.remove(0, 2);
        // Removing two entries drops kCmdDeviceConfig and its separator; resizing to one then
        // keeps only kCmdCreateDevice.
        menu.resize(1);
        return menu;
    }
    if (userPerm != 0) {
        // Of the seven entries, only kCmdStartComm and kCmdCloseComm are left.
        while (menu.size() > 2)
            menu.removeFirst();
    }
    if (IsChannelKind(curFacComm, ChannelKind::Serial) || workMode == 3) {
        // For a non-superuser this empties the list, so no menu appears.
        menu.removeAll(kCmdStartComm);
        menu.removeAll(kCmdCloseComm);
    }
    return menu;
}

} // namespace TreePopup
