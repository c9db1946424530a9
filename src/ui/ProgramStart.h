#pragma once


#include <QFont>
#include <QFuture>
#include <QString>

#include <functional>

// Start-up steps that every program of the system takes alike.
namespace ProgramStart {

// Asks for the X11 platform when an X server is reachable and nothing else was
// chosen (before the QApplication is built): under Wayland a program can neither
// place nor raise its own windows.
void PreferXcb();

// Where the program's windows would appear: on a screen; where nobody sees them
// (the offscreen and minimal platforms, as in tests); or nowhere, as under cron,
// a service or a login without a desktop, when Qt cannot even build the GUI
// application. platform is QT_QPA_PLATFORM (a list separated by ';', each name
// with options after ':'), x11 and wayland whether DISPLAY and WAYLAND_DISPLAY
// name a display.
enum class DisplayKind { Screen, Unseen, None };
DisplayKind DisplayOf(const QString& platform, bool x11, bool wayland);
// The same from the environment of the moment.
DisplayKind CurrentDisplay();

// The interface font (12 pixels, a face with the Chinese glyphs), the default
// locale of the language (0 Chinese, else English), which the display controls
// follow as well, and Qt's own translations for it.
void ApplyLanguage(int language);
// That interface font, from the application's font.
QFont ProgramFont();

// The workers of PrepareInBackground; each is waited for when this goes.
// Made only as PrepareInBackground's result, never copied or moved.
struct Preparation
{
    Preparation(QFuture<void> busRun, QFuture<void> fontsRun, QFuture<void> filesRun);
    Preparation(const Preparation&) = delete;
    Preparation& operator=(const Preparation&) = delete;
    ~Preparation();

    QFuture<void> bus;
    QFuture<void> fonts;
    QFuture<void> files;
};

// Loads on worker threads, after the QApplication is built, what the first
// window would otherwise load on the GUI thread while the user waits: the
// connection to the session bus (the accessibility bridge waits for it when the
// first window takes the focus, and without a bus that is the time of a failed
// bus launch); the system's font configuration and font list (some fifty configuration files);
// and the running program's string, dialog and menu tables, the image-format
// plug-ins (the first icon read probes them all), then whatever `more` loads.
// All of it is process-wide and guarded by its owner, so the GUI thread finds
// it ready, or waits for the worker to finish it. Keep the result until the
// first window is up.
[[nodiscard]] Preparation PrepareInBackground(std::function<void()> more = {});

} // namespace ProgramStart
