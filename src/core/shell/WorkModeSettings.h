#pragma once

#include <QString>

class ShellFrameState;

// The work-mode dialog's OK without the dialog: what the chosen mode and the
// typed port and address mean for config.ini [WorkMode] and for the running
// host or client channel. A port must lie in 1 ... 65535 and an address be an
// IPv4 address or a host name before anything is written.
namespace WorkModeSettings {

struct Choice
{
    int mode = 1;        // the checked radio button: 1 acquisition, 2 host, 3 client
    QString portText;    // the port box
    QString ipText;      // the address control
};

struct InForce
{
    int mode = 1;
    int port = 60000;
    QString ip;
};

struct Decision
{
    enum class Error { None, Port, Address };
    Error error = Error::None;   // a field holds no valid value: nothing is done
    int newMode = 1;
    bool writePort = false;
    int port = 0;
    bool writeIp = false;
    QString ip;
    bool stopHost = false;       // close the listening socket (a new port in host mode)
    bool stopClient = false;     // close the connection (a new port or address in client mode)
    bool restartMessage = false; // the mode differs from the one in force
};

// A port text of digits only whose value lies in 1 ... 65535; -1 otherwise.
int ParsePort(const QString& text);
// A dotted-decimal IPv4 address (four numbers 0 ... 255) or a host name
// (labels of letters, digits and inner hyphens, 1 ... 63 characters each,
// at most 253 in all; not all digits).
bool IsHostAddress(const QString& text);
// "host" or "host:port" with a valid host address and port.
bool IsServerAddress(const QString& text);

Decision Decide(const Choice& choice, const InForce& inForce);

// Carries out a decision without error: writes [WorkMode] of the frame's
// config.ini, takes the new port and address as the settings in force and closes
// the sockets that the decision names. The mode in force stays until the next
// start. False, with the reason, when the file could not be written: then
// nothing changes.
bool Apply(const Decision& decision, ShellFrameState& frame, QString* error = nullptr);

} // namespace WorkModeSettings
