#pragma once

#include <QString>

// Codes of a station change, as the station pages, the frame, the tree and the
// tab view hand them on with the station record.
inline constexpr int STATION_MODIFY = 0;
inline constexpr int STATION_ADD = 1;
inline constexpr int STATION_DELETE = 2;
inline constexpr int STATION_SELECT = 3;

// For the handlers of the superuser's settings: true for the superuser; for
// anybody else it says so in a message box and returns false.
bool SuperuserOnly();

// Tells in a message box that the settings file `path` could not be written,
// and why; the settings in it stay as they were.
void ShowSettingsNotSaved(const QString& path, const QString& error);
