/*
 * Validates the work-mode dialog's port and address text and turns a choice into a Decision by
 * comparing it with the settings in force. Decide only computes; Apply then writes config.ini,
 * updates the frame's port and address and stops a running host or client channel. Apply does
 * nothing for a Decision that carries an error.
 */
#include "core/shell/WorkModeSettings.h"

#include "core/shell/ShellFrameState.h"

#include "core/acquisition/workmode/ClientModeThread.h"
#include "core/acquisition/workmode/HostModeThread.h"
#include "core/common/ProgramConfig.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace WorkModeSettings {

int ParsePort(const QString& text)
{
    // The length limit runs before toInt, so long digit strings never reach the conversion.
    // "00080" gives 80, while "0" and "65536" give -1.
    if (text.isEmpty() || text.size() > 5)
        return -1;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    const int port = text.toInt();
    return port >= 1 && port <= 65535 ? port : -1;
}

bool IsHostAddress(const QString& text)
{
    static const QRegularExpression ipv4(u"^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"_s);
    if (const QRegularExpressionMatch m = ipv4.match(text); m.hasMatch()) {
        for (int i = 1; i <= 4; ++i) {
            if (m.captured(i).toInt() > 255)
                return false;
        }
        return true;
    }
    static const QRegularExpression label(u"^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"_s);
    if (text.isEmpty() || text.size() > 253)
        return false;
    const QStringList labels = text.split(u'.');
    bool allDigits = true;
    for (const QString& part : labels) {
        if (!label.match(part).hasMatch())
            return false;
        for (const QChar c : part)
            allDigits = allDigits && c.isDigit();
    }
    // Digits and dots only, yet not a valid IPv4 address: a mistyped address.
    return !allDigits;
}

bool IsServerAddress(const QString& text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return IsHostAddress(text);
    // The split is at the last colon, so "host:" fails on the empty port, and a text with several
    // colons fails in IsHostAddress.
    return IsHostAddress(text.left(colon)) && ParsePort(text.mid(colon + 1)) > 0;
}

Decision Decide(const Choice& choice, const InForce& inForce)
{
    Decision d;
    // Any other mode becomes 1, acquisition, which validates and writes neither port nor address.
    d.newMode = choice.mode == 2 || choice.mode == 3 ? choice.mode : 1;
    if (d.newMode != 1) {
        d.port = ParsePort(choice.portText);
        if (d.port < 0) {
            d.error = Decision::Error::Port;
            return d;
        }
        d.writePort = true;
        if (d.newMode == 3) {
            if (!IsHostAddress(choice.ipText)) {
                d.error = Decision::Error::Address;
                return d;
            }
            d.writeIp = true;
            d.ip = choice.ipText;
        }
        const bool portChanged = d.port != inForce.port;
        if (d.newMode == 2)
            d.stopHost = portChanged;
        else
            d.stopClient = portChanged || d.ip != inForce.ip;
    }
    // The restart message depends only on the mode and is independent of the stop flags.
    d.restartMessage = d.newMode != inForce.mode;
    return d;
}

bool Apply(const Decision& decision, ShellFrameState& frame, QString* error)
{
    if (decision.error != Decision::Error::None)
        return false;
    // Values not to be written go as empty optionals to SetWorkModeSettings.
    const std::optional<int> port = decision.writePort ? std::optional<int>(decision.port) : std::nullopt;
    const std::optional<QString> ip = decision.writeIp ? std::optional<QString>(decision.ip) : std::nullopt;
    if (!ProgramConfig(frame.Folder()).SetWorkModeSettings(decision.newMode, port, ip, error))
        return false;
    // The frame keeps its current mode, which changes only at the next start. Port and address
    // take the written values, and unwritten ones keep those in force.
    frame.SetWorkModeSettings(frame.WorkMode(), port.value_or(frame.WorkModePort()), ip.value_or(frame.WorkModeIp()));
    // A channel that does not run has nothing to close; the operator starts it
    // again with the new settings from the menu.
    if (decision.stopHost && frame.Host() && frame.Host()->IsRunning())
        frame.Host()->Stop();
    if (decision.stopClient && frame.Client() && frame.Client()->IsRunning())
        frame.Client()->Stop();
    return true;
}

} // namespace WorkModeSettings
