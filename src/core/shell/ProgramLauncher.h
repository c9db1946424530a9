#pragma once

#include "core/common/ProgramFolder.h"

#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// Starts the programs of the Tools and Data menus and the help document, each
// as a process of its own without a shell. The companion programs lie next to
// the running program; the outside tools are commands of config.ini [Tools]
// (program and arguments, quoted as a command line is); the help document is a
// file of the program folder opened with the desktop's program for it.
class ProgramLauncher
{
public:
    enum class Target {
        ReportProgram,   // [Tools] Report: the monthly report program
        WebSetup,        // the web-site setup tool, next to this program
        SerialTerminal,  // [Tools] SerialTerminal
        PortMonitor,     // [Tools] PortMonitor
        DiskFormat,      // the logger-disk format tool, next to this program
        Help             // [Tools] Help: the help document, default the guide in Help/
    };

    // The settings and documents of the program folder; the companion programs
    // in companionFolder (the running program's folder).
    ProgramLauncher(const ProgramFolder& folder, QString companionFolder);

    // Program and arguments that the target starts; an empty list when nothing is
    // configured or the program (or document) does not exist.
    QStringList Command(Target target) const;

    // Starts the target detached; false when it could not be started.
    bool Start(Target target) const;

    // The command of the menu: starts the target and shows the "cannot open"
    // message when that fails.
    void OnLaunchCommand(Target target) const;

    // Opens the help document with xdg-open, without waiting for it. Without
    // the document it shows the "cannot open" message; when xdg-open is
    // missing, or ends with an error (as it does where no program shows the
    // file), a message that names the file, so that the reader can open it
    // some other way. `starting` hears true once xdg-open runs and false when
    // it has ended, before any message: a window shows meanwhile that the
    // viewer is on its way. Returns the running xdg-open, which deletes itself
    // when it has ended; null when none was started.
    QProcess* OpenHelp(std::function<void(bool)> starting = {}) const;

private:
    QString ResolveProgram(const QString& program) const;
    QString HelpDocument() const;

    ProgramFolder m_folder;
    QString m_companionFolder;
};
