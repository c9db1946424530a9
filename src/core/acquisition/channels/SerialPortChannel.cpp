/*
 * Drives one COM port through the command cycle. For each current command, WriteCommand reports
 * it, reopens the port with the command's own line settings or the channel's, writes the frame and
 * flushes. It then waits for a reply, waits for the bytes to leave, or finishes at once. Failures
 * in opening, writing or later port errors go through Fail, which closes the port, rests three
 * pauses and reports to the station's CommReceiver. Received bytes are handed to the cycle, which
 * drops them when no command awaits them.
 */
#include "core/acquisition/channels/SerialPortChannel.h"

#include "core/acquisition/AcquisitionIds.h"
#include "core/acquisition/channels/ChannelLog.h"
#include "core/acquisition/channels/ChannelStatus.h"
#include "core/acquisition/channels/ChannelText.h"
#include "core/acquisition/CommReceiver.h"

#include <termios.h>

using namespace Qt::StringLiterals;

namespace {

// The longest error text a status carries.
constexpr qsizetype kMaxReasonLength = 255;
// After a failed open or write the port rests this many pauses.
constexpr int kFailurePauses = 3;

// The double modulo keeps negative indexes in 0 to 4: -1 gives ((-1 % 5) + 5) % 5 = 4, space
// parity; 7 gives 2, even parity.
QSerialPort::Parity ParityOf(int index)
{
    // The settings letter is "noems"[index mod 5].
    switch (((index % 5) + 5) % 5) {
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    case 3: return QSerialPort::MarkParity;
    case 4: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

// Opening a tty raises DTR and RTS, and with HUPCL set every close drops them
// again; the port is reopened for every command, so keep the lines steady.
void KeepModemLinesOnClose(int fd)
{
    termios tio {};
    // When the attributes cannot be read or HUPCL is already clear, the line settings are left as
    // they are.
    if (tcgetattr(fd, &tio) != 0 || !(tio.c_cflag & HUPCL))
        return;
    tio.c_cflag &= ~tcflag_t(HUPCL);
    tcsetattr(fd, TCSANOW, &tio);
}

} // namespace

// The cycle starts at once, so commands sent before SetUp reach WriteCommand, which finishes them
// with a no-serial-control report.
SerialPortChannel::SerialPortChannel(int port, DeviceResolver resolver, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_resolve(std::move(resolver))
    , m_cycle(*this, this)
{
    m_cycle.SetLinkName(LinkName(), lcSerial);
    m_cycle.Start();
}

void SerialPortChannel::SetUp()
{
    // A second call is a no-op; the port object is made once, owned by this channel, and opened
    // only per command.
    if (m_serial)
        return;
    m_serial = new QSerialPort(this);
    m_serial->setReadBufferSize(CommandCycle::kReadBufferBytes);
    connect(m_serial, &QSerialPort::readyRead, this, &SerialPortChannel::OnReadyRead);
    connect(m_serial, &QSerialPort::bytesWritten, this, &SerialPortChannel::OnBytesWritten);
    connect(m_serial, &QSerialPort::errorOccurred, this, &SerialPortChannel::OnError);
}

void SerialPortChannel::Close()
{
    if (IsOpen())
        m_serial->close();
    // Closing drops what was not yet written; the command is over either way.
    if (m_finishWhenWritten) {
        m_finishWhenWritten = false;
        m_cycle.Finish();
    }
}

void SerialPortChannel::Report(const CCmdHeaderData& command, const QString& text, int code) const
{
    // Statuses reach only a channel object that is a CommReceiver; a command of any other channel
    // reports nothing.
    if (auto* receiver = dynamic_cast<CommReceiver*>(command.channel.data()))
        receiver->OnSerialStatus(text, code);
}

bool SerialPortChannel::Reopen(const SerialLineSettings& line, QString& reason)
{
    if (m_serial->isOpen())
        m_serial->close();
    // Clearing the old error lets PortReason describe only what this open and write raise.
    m_serial->clearError();
    // Linux has no 1.5 stop bits, and the port would take both settings
    // without complaint and run with something else.
    if (line.stopBits == 1) {
        reason = ChannelText(AcquisitionIds::kStrNoOneAndHalfStopBits);
        return false;
    }
    if (line.dataBits < 5 || line.dataBits > 8) {
        reason = ChannelText(AcquisitionIds::kStrBadDataBits, {QString::number(line.dataBits)});
        return false;
    }

    // Without a resolver the port name is empty and the open below fails.
    m_serial->setPortName(m_resolve ? m_resolve(m_port) : QString());
    m_serial->setBaudRate(line.baudRate);
    m_serial->setDataBits(QSerialPort::DataBits(line.dataBits));
    m_serial->setParity(ParityOf(line.parity));
    // Stop bits 1 were refused above, so 2 gives two stop bits and every other value gives one.
    m_serial->setStopBits(line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        reason = PortReason();
        return false;
    }
    KeepModemLinesOnClose(int(m_serial->handle()));
    // Whatever the device sent before this command belongs to no reply.
    m_serial->clear(QSerialPort::Input);
    // Reading everything also drops bytes the port object had buffered before the clear.
    m_serial->readAll();
    return true;
}

void SerialPortChannel::WriteCommand(const CCmdHeaderData& command)
{
    if (!m_serial) {
        m_cycle.Finish();
        Report(command, ChannelText(AcquisitionIds::kStrNoSerialControl, {command.caption}), ChannelStatus::SerialInfo);
        return;
    }
    Report(command, ChannelText(AcquisitionIds::kStrSerialCommunicating, {command.caption}), ChannelStatus::SerialInfo);

    const SerialLineSettings line = command.line.value_or(m_line);
    QString reason;
    // While set, errors the port raises inside these calls are ignored by OnError; the failure is
    // handled below through Fail instead.
    m_inCall = true;
    bool ok = Reopen(line, reason);
    if (ok) {
        // A short write counts as a failure, and an error raised by the flush is caught by the
        // check after it.
        ok = m_serial->write(command.frame) == command.frame.size();
        if (ok)
            m_serial->flush();
        ok = ok && m_serial->error() == QSerialPort::NoError;
        if (!ok)
            reason = PortReason();
    }
    m_inCall = false;
    if (!ok) {
        Fail(command, reason);
        return;
    }
    ChannelLog::Raw("tx", LinkName(), command.frame);

    // A command that awaits a reply starts the reply time-out; one without a reply ends when
    // OnBytesWritten sees nothing left to write, or now if nothing is left already.
    if (command.awaitsReply())
        m_cycle.AwaitReply(line.timeoutMs);
    else if (m_serial->bytesToWrite() > 0)
        m_finishWhenWritten = true;
    else
        m_cycle.Finish();
}

QString SerialPortChannel::PortReason() const
{
    const QSerialPort::SerialPortError error = m_serial->error();
    // An unknown error gives no reason, so Fail reports the generic unknown-error text.
    if (error == QSerialPort::NoError || error == QSerialPort::UnknownError)
        return QString();
    return m_serial->errorString();
}

QString SerialPortChannel::LinkName() const
{
    // Port 3 is named "COM3".
    return QStringLiteral("COM") + QString::number(m_port);
}

void SerialPortChannel::Fail(const CCmdHeaderData& command, const QString& reason)
{
    qCWarning(lcSerial).noquote() << LinkName() << (m_serial ? m_serial->portName() : QString())
                                  << "cannot be opened or written:" << (reason.isEmpty() ? u"unknown"_s : reason);
    // Cleared first so that Close does not finish the command with the usual pause; the Finish
    // below rests three pauses instead, 600 ms with the 200 ms default.
    m_finishWhenWritten = false;
    Close();
    m_cycle.Finish(kFailurePauses * m_cycle.PauseMs());
    if (reason.isEmpty())
        Report(command, ChannelText(AcquisitionIds::kStrUnknownError, {command.caption}), ChannelStatus::SerialSendError);
    else
        Report(command, ChannelText(AcquisitionIds::kStrSerialSendFailed, {command.caption, QString::number(m_port),
                                          reason.left(kMaxReasonLength)}),
               ChannelStatus::SerialSendError);
}

void SerialPortChannel::ReplyTimedOut(const CCmdHeaderData& command)
{
    // The cycle is already reset here; only the log line and the time-out status remain.
    qCDebug(lcSerial).noquote() << LinkName() << "no complete reply of" << command.expectedLength
                                << "bytes in time";
    Report(command, ChannelText(AcquisitionIds::kStrReplyTimeout, {command.caption}), ChannelStatus::SerialTimeout);
}

void SerialPortChannel::OnReadyRead()
{
    // Bytes that no command awaits are dropped.
    const QByteArray bytes = m_serial->readAll();
    ChannelLog::Raw("rx", LinkName(), bytes);
    m_cycle.Receive(bytes);
}

void SerialPortChannel::OnBytesWritten()
{
    // bytesWritten may come for part of the data; the command ends only when nothing is left to
    // write.
    if (m_finishWhenWritten && m_serial->bytesToWrite() == 0) {
        m_finishWhenWritten = false;
        m_cycle.Finish();
    }
}

void SerialPortChannel::OnError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_inCall)
        return;
    if (m_cycle.IsBusy()) {
        // A copy, since Fail calls Finish, which empties the current command that Fail still
        // reports about.
        const CCmdHeaderData command = m_cycle.Current();
        Fail(command, PortReason());
        return;
    }
    // With no command in flight the port is only closed, with no report.
    Close();
}
