#pragma once

#include <QString>

class ProgramFolder;

// Starting the program when the user logs in: an XDG autostart entry of the
// user ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) whose Exec line
// names the program (and the program folder, when it is not the default one),
// mirrored in config.ini [Set] AutoRun.
namespace AutoRun {

// The entry's file.
QString DesktopFilePath();

// The program the entry starts; empty when there is no entry.
QString EntryProgram();

// Whether the entry starts the program on the folder.
bool EntryMatches(const ProgramFolder& folder, const QString& program);

// Writes the entry for the program (an absolute path) on the folder, which it
// names in CORVANE_HOME unless it is the default one; false (with error) when
// it cannot be written.
bool Enable(const ProgramFolder& folder, const QString& program, QString* error = nullptr);

// Removes the entry; an entry that is not there counts as removed. False (with
// error) when it stays.
bool Disable(QString* error = nullptr);

// The autorun command with the menu item's current check mark: asks, switches the
// entry, writes [Set] AutoRun of the folder's config.ini and gives the new mark
// (the old one when the operator said no or the entry could not be changed, with
// the failure shown).
bool OnAutoRunCommand(const ProgramFolder& folder, bool checked, const QString& program);

} // namespace AutoRun
