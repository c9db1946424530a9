#pragma once

#include <QList>

// The buttons a Win32 message-box type asks for, as result ids in the order the
// platform lays them out (MB_YESNOCANCEL gives IDYES, IDNO, IDCANCEL). An
// unknown button code gives a single OK button.
QList<int> MessageBoxButtonIds(unsigned type);

// The id of the button that MB_DEFBUTTONn selects; the first button when the
// type has fewer buttons than n.
int MessageBoxDefaultButtonId(unsigned type);
