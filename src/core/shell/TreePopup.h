#pragma once

#include <QList>

// The entries of the station tree's pop-up menu (popup 0 of menu 328) that a
// right click leaves, in order: command ids, 0 for a separator. Empty: no menu.
namespace TreePopup {

// The popup as it stands in the menu.
QList<int> FullMenu();

// onItem: the click hit a station, group or line item (its station is then the
// current one, whose channel kind is curFacComm); userPerm as the session's;
// workMode the work mode in force.
QList<int> Entries(bool onItem, int userPerm, int curFacComm, int workMode);

} // namespace TreePopup
