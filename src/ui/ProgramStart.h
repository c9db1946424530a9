#pragma once

// Start-up steps that every program of the system takes alike.
namespace ProgramStart {

// Asks for the X11 platform when an X server is reachable and nothing else was
// chosen (before the QApplication is built): under Wayland a program can neither
// place nor raise its own windows.
void PreferXcb();

// The interface font (12 pixels, a face with the Chinese glyphs) and the default
// locale of the language (0 Chinese, else English).
void ApplyLanguage(int language);

} // namespace ProgramStart
