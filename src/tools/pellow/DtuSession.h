#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QIODevice;
struct DtuForm;

// Asks the installer and tells the outcome of an exchange.
class DtuPrompter
{
public:
    virtual ~DtuPrompter() = default;
    // OK (true) or Cancel.
    virtual bool Ask(const QString& text, const QString& title) = 0;
    virtual void Tell(const QString& text, const QString& title) = 0;
};

// Over the program's message boxes.
class MessageBoxPrompter : public DtuPrompter
{
public:
    bool Ask(const QString& text, const QString& title) override;
    void Tell(const QString& text, const QString& title) override;
};

// Brings the unit into configuration mode: asks with 0x63 at a steady pace
// until the first byte of an answer is 0x01, or the port is closed.
class DtuConfigMode : public QObject
{
    Q_OBJECT

public:
    explicit DtuConfigMode(QIODevice& port, QObject* parent = nullptr);
    void Start(int paceMs = 100);
    void Stop();
    bool IsRunning() const { return m_timer.isActive(); }
    int Requests() const { return m_requests; }

signals:
    void entered();
    void portClosed();

private:
    void Tick();

    QIODevice& m_port;
    QTimer m_timer;
    int m_requests = 0;
};

// Reads and writes the unit's parameter blocks, one exchange at a time, and
// judges the replies. Widget-free: the form's values live in a DtuForm.
class DtuSession : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        ReadDone,
        ReadIllegal,     // good checksum, but the block cannot be shown
        ReadFailed,      // bad checksum, no retry wanted
        WriteDone,
        WriteFailed,     // the unit refused, no retry wanted
        IllegalForm,     // the form's values make no block; nothing sent
        Cancelled,       // the write question was answered with Cancel
        NoReply,
        PortError,       // the request could not be written
    };
    Q_ENUM(Outcome)

    DtuSession(QIODevice& port, DtuForm& form, DtuPrompter& prompter, QObject* parent = nullptr);

    // How long a reply may take before the exchange ends as "no reply".
    void SetReplyTimeout(int ms) { m_timer.setInterval(ms); }

    void ReadBlock(int n);   // cmdRec(n)
    void WriteBlock(int n);  // cmdSend(n)

    bool IsPending() const { return m_expected > 0; }
    QByteArray LastSent() const { return m_frame; }
    QByteArray LastReceived() const { return m_received; }

signals:
    void blockShown(int block);
    void exchangeEnded(DtuSession::Outcome outcome);

private:
    void Send(const QByteArray& frame, int expected);
    bool SendWriteFrame();
    void OnReadyRead();
    void CheckReply();
    void OnTimeout();
    void End(Outcome outcome);

    QIODevice& m_port;
    DtuForm& m_form;
    DtuPrompter& m_prompter;
    QTimer m_timer;
    int m_block = 0;
    unsigned char m_lastCommand = 0;
    QByteArray m_frame;
    QByteArray m_received;
    int m_expected = 0;
};
