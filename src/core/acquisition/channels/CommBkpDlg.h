#pragma once

#include "core/acquisition/channels/ChannelTimings.h"
#include "core/acquisition/channels/SerialLineSettings.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class ProgramFolder;
class SerialPortChannel;

// The serial engine: one for the whole program, serving COM1 ... COM32. Every
// station on a port puts its commands into the port's one queue; the port
// writes them one at a time, each after the previous one was answered, timed
// out or failed, and 200 ms later. Replies and statuses go to the command's
// channel (a CommReceiver); a channel that was deleted meanwhile gets nothing.
class CCommBkpDlg : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 32;

    // Maps a port number to its device path.
    using DeviceResolver = std::function<QString(int port)>;

    // The resolver defaults to config.ini [Serial] COMn.
    // Ports map to the devices of the folder's config.ini [Serial], read at
    // every command so that a changed entry counts from the next one.
    explicit CCommBkpDlg(const ProgramFolder& folder, QObject* parent = nullptr);
    ~CCommBkpDlg() override;

    void SetDeviceResolver(DeviceResolver resolver);
    void SetTimings(const ChannelTimings& timings);

    // The reply time-out of commands that carry no settings of their own.
    void SetReplyTimeout(int port, int timeoutMs);
    // Makes the port usable with these settings for commands that carry none;
    // the port itself is opened only to write each command.
    void OpenPort(int port, int baudRate, int parity, int dataBits, int stopBits);
    void ClosePort(int port);

    // Queues a command for the port; false when the port number is outside
    // 1 ... 32 or 49 commands already wait there. `line` is the asking
    // station's settings; without it the port's own apply.
    bool SendCommand(const QString& caption, const QByteArray& frame, int expectedLength, int type,
                     QObject* requester, QObject* channel, int port,
                     std::optional<SerialLineSettings> line = std::nullopt);

    bool IsPortOpen(int port) const;
    int WaitingCommands(int port) const;
    // Whether a history request of the station `channel` waits at the port or is on its way.
    bool HistoryAsked(int port, const QObject* channel) const;
    // The settings of a port for commands without their own (defaults for an unknown port).
    SerialLineSettings PortLine(int port) const;

private:
    static bool IsValidPort(int port) { return port >= kFirstPort && port <= kLastPort; }
    // The port's channel, made on first use; `port` must be valid.
    SerialPortChannel& Port(int port);
    const SerialPortChannel* Find(int port) const;

    std::array<SerialPortChannel*, kLastPort> m_ports {};
    DeviceResolver m_resolve;
    ChannelTimings m_timings;
};
