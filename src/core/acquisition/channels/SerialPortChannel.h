#pragma once

#include "core/acquisition/channels/CommandCycle.h"
#include "core/acquisition/channels/SerialLineSettings.h"

#include <QObject>
#include <QSerialPort>

#include <functional>

// One COM port of the serial engine: its queue of the commands of every
// station on the port, and the port itself, closed and reopened with the
// command's line settings before every command.
class SerialPortChannel : public QObject, private CommandCycle::Hooks
{
    Q_OBJECT

public:
    // Maps a port number (1 ... 32) to its device path.
    using DeviceResolver = std::function<QString(int port)>;

    SerialPortChannel(int port, DeviceResolver resolver, QObject* parent = nullptr);

    void SetPauseMs(int ms) { m_cycle.SetPauseMs(ms); }
    void SetResolver(DeviceResolver resolver) { m_resolve = std::move(resolver); }

    // The settings a command without its own is written with.
    void SetLine(const SerialLineSettings& line) { m_line = line; }
    const SerialLineSettings& Line() const { return m_line; }

    // Makes the port usable (it is opened only to write a command).
    void SetUp();
    bool IsSetUp() const { return m_serial != nullptr; }
    void Close();
    bool IsOpen() const { return m_serial && m_serial->isOpen(); }

    bool Send(const CCmdHeaderData& command) { return m_cycle.Push(command); }
    int Waiting() const { return m_cycle.Waiting(); }
    bool HistoryAsked(const QObject* channel) const { return m_cycle.HistoryAsked(channel); }

private:
    void WriteCommand(const CCmdHeaderData& command) override;
    void ReplyTimedOut(const CCmdHeaderData& command) override;

    // Opens the port afresh with `line`; false with the reason (empty when
    // the port gave none) when it cannot be.
    bool Reopen(const SerialLineSettings& line, QString& reason);
    QString PortReason() const;
    QString LinkName() const;
    void OnReadyRead();
    void OnBytesWritten();
    void OnError(QSerialPort::SerialPortError error);
    // Open or write failed: report, close the port, rest and go on.
    void Fail(const CCmdHeaderData& command, const QString& reason);
    void Report(const CCmdHeaderData& command, const QString& text, int code) const;

    int m_port;
    DeviceResolver m_resolve;
    CommandCycle m_cycle;
    SerialLineSettings m_line;
    QSerialPort* m_serial = nullptr;
    bool m_inCall = false;            // errors raised inside our own port calls are handled there
    bool m_finishWhenWritten = false; // a command without a reply ends once its bytes are out
};
