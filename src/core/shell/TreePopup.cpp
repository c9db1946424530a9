#include "core/shell/TreePopup.h"

namespace TreePopup {

QList<int> FullMenu()
{
    return {kDeviceConfig, 0, kCreateDevice, kDeleteDevice, 0, kStartComm, kCloseComm};
}

QList<int> Entries(bool onItem, int userPerm, int curFacComm, int workMode)
{
    QList<int> menu = FullMenu();
    if (!onItem) {
        if (userPerm != 0)
            return {};
        // Off every item only a new station makes sense.
        menu.remove(0, 2);
        menu.resize(1);
        return menu;
    }
    if (userPerm != 0) {
        while (menu.size() > 2)
            menu.removeFirst();
    }
    if (curFacComm == 1 || workMode == 3) {
        menu.removeAll(kStartComm);
        menu.removeAll(kCloseComm);
    }
    return menu;
}

} // namespace TreePopup
