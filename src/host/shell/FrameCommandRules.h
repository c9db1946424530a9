#pragma once

#include "core/shell/ProgramLauncher.h"

#include <optional>

// Which frame commands exist in this build, which are the superuser's, and
// which program a command starts: one place for the menus, the tray and the
// command handler.
namespace FrameCommandRules {

// The program a menu command starts, if it starts one.
std::optional<ProgramLauncher::Target> LaunchTarget(int id);
// The commands that work in this build; the others belong to windows that do
// not exist yet and stay greyed.
bool CommandAvailable(int id);
// Destructive and configuration commands: the superuser's only.
bool NeedsSuperuser(int id);
// Available, and the user of the session in force may give it.
bool CommandEnabled(int id);

} // namespace FrameCommandRules
