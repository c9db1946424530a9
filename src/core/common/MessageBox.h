#pragma once

#include <QString>

// Message boxes with the Win32 flag and result values the program's texts were
// written for. Core code only asks; the GUI installs a handler that shows a
// QMessageBox on the GUI thread, and tests install a recording fake.

// Buttons
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
// Icons
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
// Default button
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
// Results
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class MessageBoxHandler
{
public:
    virtual ~MessageBoxHandler() = default;
    // Modal: returns the id of the button that closed the box.
    virtual int Show(const QString& text, const QString& caption, unsigned type) = 0;
    // Shown without a nested modal loop; nobody waits for the answer.
    virtual void Post(const QString& text, const QString& caption, unsigned type) = 0;
};

// Installs the handler (not owned; nullptr restores the headless default, which
// prints the box to stderr and answers with its default button). Returns the
// handler it replaces.
MessageBoxHandler* SetMessageBoxHandler(MessageBoxHandler* handler);

// An empty caption shows string 120 ("提示" / "Prompt"). Callable from any thread.
int ShowMessage(QString text, QString caption, unsigned type);
// For callers that must not block their event loop (the socket channels).
void PostMessageBox(QString text, QString caption, unsigned type);
