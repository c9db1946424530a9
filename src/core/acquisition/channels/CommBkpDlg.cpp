/*
 * Keeps up to 32 serial port channels in an array indexed by port - 1, each made on first use and
 * parented to the engine. The resolver and timings reach both the channels already made and those
 * made later. Commands are wrapped into a CCmdHeaderData and queued on their port's channel.
 * Queries about a port that was never used return defaults without making its channel, and so does
 * ClosePort.
 */
#include "core/acquisition/channels/CommBkpDlg.h"

#include "core/acquisition/channels/SerialPortChannel.h"
#include "core/acquisition/CmdHeaderData.h"
#include "core/common/ProgramConfig.h"

CCommBkpDlg::CCommBkpDlg(const ProgramFolder& folder, QObject* parent)
    : QObject(parent)
    , m_resolve([config = folder.ConfigIni()](int port) { return ProgramConfig(config).SerialDevice(port); })
{
}

CCommBkpDlg::~CCommBkpDlg() = default;

void CCommBkpDlg::SetDeviceResolver(DeviceResolver resolver)
{
    m_resolve = std::move(resolver);
    // Channels made later get the resolver when Port constructs them.
    for (SerialPortChannel* port : m_ports) {
        if (port)
            port->SetResolver(m_resolve);
    }
}

void CCommBkpDlg::SetTimings(const ChannelTimings& timings)
{
    m_timings = timings;
    for (SerialPortChannel* port : m_ports) {
        if (port)
            port->SetPauseMs(timings.pauseMs);
    }
}

SerialPortChannel& CCommBkpDlg::Port(int port)
{
    // COM1 lands in index 0 and COM32 in index 31; there is no range check here, so every caller
    // validates the port first.
    SerialPortChannel*& slot = m_ports[std::size_t(port - kFirstPort)];
    if (!slot) {
        // The new channel gets the current resolver and pause; its parent is the engine, which
        // deletes it.
        slot = new SerialPortChannel(port, m_resolve, this);
        slot->SetPauseMs(m_timings.pauseMs);
    }
    return *slot;
}

const SerialPortChannel* CCommBkpDlg::Find(int port) const
{
    return IsValidPort(port) ? m_ports[std::size_t(port - kFirstPort)] : nullptr;
}

void CCommBkpDlg::SetReplyTimeout(int port, int timeoutMs)
{
    if (!IsValidPort(port))
        return;
    // Creates the channel if needed and changes only the time-out, keeping the rest of the line.
    SerialPortChannel& channel = Port(port);
    SerialLineSettings line = channel.Line();
    line.timeoutMs = timeoutMs;
    channel.SetLine(line);
}

void CCommBkpDlg::OpenPort(int port, int baudRate, int parity, int dataBits, int stopBits)
{
    if (!IsValidPort(port))
        return;
    SerialPortChannel& channel = Port(port);
    SerialLineSettings line = channel.Line();
    line.baudRate = baudRate;
    line.parity = parity;
    line.dataBits = dataBits;
    line.stopBits = stopBits;
    channel.SetLine(line);
    // SetUp runs after SetLine, once the new line settings are in place.
    channel.SetUp();
}

void CCommBkpDlg::ClosePort(int port)
{
    // Find keeps a never-used port from being made just to be closed.
    if (Find(port))
        Port(port).Close();
}

bool CCommBkpDlg::SendCommand(const QString& caption, const QByteArray& frame, int expectedLength,
                              int type, QObject* requester, QObject* channel, int port,
                              std::optional<SerialLineSettings> line)
{
    if (!IsValidPort(port))
        return false;
    CCmdHeaderData command(caption, type, frame, expectedLength, requester, channel);
    // Without line settings, the port's own settings apply.
    command.line = line;
    return Port(port).Send(command);
}

bool CCommBkpDlg::IsPortOpen(int port) const
{
    const SerialPortChannel* channel = Find(port);
    return channel && channel->IsOpen();
}

bool CCommBkpDlg::HistoryAsked(int port, const QObject* channel) const
{
    const SerialPortChannel* serial = Find(port);
    return serial && serial->HistoryAsked(channel);
}

int CCommBkpDlg::WaitingCommands(int port) const
{
    const SerialPortChannel* channel = Find(port);
    // 0 for an invalid port or one never used.
    return channel ? channel->Waiting() : 0;
}

SerialLineSettings CCommBkpDlg::PortLine(int port) const
{
    const SerialPortChannel* channel = Find(port);
    return channel ? channel->Line() : SerialLineSettings {};
}
