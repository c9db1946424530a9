/*
 * Drives the serial configuration dialogue with the data unit. DtuConfigMode sends the config
 * request byte on a timer until an answer begins with the config answer byte. DtuSession then
 * reads or writes one parameter block at a time, collecting the reply through readyRead until the
 * expected count arrives or a 3-second single-shot timer fires. The form decodes and encodes the
 * blocks, the prompter asks about retries, and a finished exchange reports its Outcome through
 * exchangeEnded. Only one exchange runs at a time: m_expected, the timer and m_received belong to
 * it.
 */
#include "tools/pellow/DtuSession.h"

#include "tools/pellow/Define.h"
#include "tools/pellow/DtuForm.h"
#include "tools/pellow/PellowTexts.h"

#include "core/common/MessageBox.h"

#include <QIODevice>

using namespace PellowTexts;

bool MessageBoxPrompter::Ask(const QString& text, const QString& title)
{
    // Only OK counts as yes, and closing the box counts as Cancel.
    return ShowMessage(text, title, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void MessageBoxPrompter::Tell(const QString& text, const QString& title)
{
    ShowMessage(text, title, MB_OK | MB_ICONINFORMATION);
}

DtuConfigMode::DtuConfigMode(QIODevice& port, QObject* parent)
    : QObject(parent)
    , m_port(port)
{
    connect(&m_timer, &QTimer::timeout, this, &DtuConfigMode::Tick);
}

void DtuConfigMode::Start(int paceMs)
{
    // The count starts again with each Start, so it reports the requests of the current attempt.
    m_requests = 0;
    m_timer.start(paceMs);
}

void DtuConfigMode::Stop()
{
    m_timer.stop();
}

void DtuConfigMode::Tick()
{
    if (!m_port.isOpen()) {
        Stop();
        emit portClosed();
        return;
    }
    // A request goes out on every tick. An answer is only seen when a later tick finds bytes
    // waiting, because nothing here waits for the reply.
    m_port.write(&Dtu::kConfigRequest, 1);
    ++m_requests;
    if (m_port.bytesAvailable() > 0) {
        const QByteArray answer = m_port.readAll();
        // Only the first byte of what has arrived is tested. Anything else is read and dropped,
        // and the requests go on.
        if (!answer.isEmpty() && static_cast<unsigned char>(answer[0]) == Dtu::kConfigAnswer) {
            Stop();
            emit entered();
        }
    }
}

DtuSession::DtuSession(QIODevice& port, DtuForm& form, DtuPrompter& prompter, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_form(form)
    , m_prompter(prompter)
{
    // The table is filled before any exchange asks for a length.
    Dtu::InitTableLengths();
    m_timer.setSingleShot(true);
    m_timer.setInterval(3000);
    connect(&m_timer, &QTimer::timeout, this, &DtuSession::OnTimeout);
    connect(&m_port, &QIODevice::readyRead, this, &DtuSession::OnReadyRead);
}

void DtuSession::Send(const QByteArray& frame, int expected)
{
    // A new exchange: whatever an old one left behind is not its reply.
    if (m_port.bytesAvailable() > 0)
        m_port.readAll();
    m_received.clear();
    m_frame = frame;
    // The expected count must be set before writing, so that a quick reply is counted by
    // OnReadyRead.
    m_expected = expected;
    // A short write fails at once as a port error, and no reply timer is started for it.
    if (m_port.write(frame) != frame.size()) {
        End(Outcome::PortError);
        return;
    }
    m_timer.start();
}

void DtuSession::ReadBlock(int n)
{
    const int length = Dtu::TableLength(n);
    if (length == 0)
        return;
    m_block = n;
    m_lastCommand = static_cast<unsigned char>(Dtu::kReadBase + n);
    // A read reply is the block's data plus one checksum byte: 63 bytes for block 1 and 43 for
    // block 2.
    Send(QByteArray(1, static_cast<char>(m_lastCommand)), length + 1);
}

void DtuSession::WriteBlock(int n)
{
    if (Dtu::TableLength(n) == 0)
        return;
    // The question below runs its own event loop. With no reply expected, bytes or a timeout
    // arriving meanwhile cannot end an exchange.
    m_timer.stop();
    m_expected = 0;
    if (!m_prompter.Ask(Text(IDS_WRITE_QUESTION), Text(IDS_TITLE_ATTENTION))) {
        End(Outcome::Cancelled);
        return;
    }
    m_block = n;
    m_lastCommand = static_cast<unsigned char>(Dtu::kWriteBase + n);
    SendWriteFrame();
}

bool DtuSession::SendWriteFrame()
{
    const std::optional<QByteArray> block = m_form.Get_Table_Data(m_block);
    if (!block) {
        m_prompter.Tell(Text(IDS_ILLEGAL_FORM), Text(IDS_TITLE_PROMPT));
        End(Outcome::IllegalForm);
        return false;
    }
    // A write is answered by a single status byte.
    Send(QByteArray(1, static_cast<char>(m_lastCommand)) + *block, 1);
    return true;
}

void DtuSession::OnReadyRead()
{
    if (m_expected == 0)
        return; // nothing asked: left for the next exchange to discard
    // Bytes may come in several chunks. Bytes beyond the expected count stay in m_received and are
    // ignored.
    m_received += m_port.readAll();
    if (m_received.size() >= m_expected)
        CheckReply();
}

void DtuSession::CheckReply()
{
    m_timer.stop();
    m_expected = 0; // the questions below run their own event loop
    // Read commands are 0xE1 and 0xE2, which are above kReadBase. Write commands are 0xD1 and
    // 0xD2, which are below it. The last command therefore tells a read reply from a write reply.
    if (m_lastCommand > Dtu::kReadBase) {
        const int length = Dtu::TableLength(m_block);
        const QByteArray data = m_received.left(length);
        // The byte right after the data must equal the sum of the data bytes modulo 256.
        if (Dtu::Checksum(data) == static_cast<unsigned char>(m_received[length])) {
            if (m_form.ShowTableData(m_block, data)) {
                emit blockShown(m_block);
                m_prompter.Tell(Text(IDS_READ_DONE), Text(IDS_TITLE_PROMPT));
                End(Outcome::ReadDone);
            } else {
                m_prompter.Tell(Text(IDS_READ_ILLEGAL), Text(IDS_TITLE_PROMPT));
                End(Outcome::ReadIllegal);
            }
        } else if (m_prompter.Ask(Text(IDS_READ_RETRY), Text(IDS_TITLE_PROMPT))) {
            // A retry sends the read command again and starts a new exchange. The old reply bytes
            // are cleared in Send.
            ReadBlock(m_block);
        } else {
            End(Outcome::ReadFailed);
        }
        return;
    }
    const auto status = static_cast<unsigned char>(m_received[0]);
    if (status == Dtu::kWriteDone || status == Dtu::kWriteDoneAlt) {
        m_prompter.Tell(Text(IDS_WRITE_DONE), Text(IDS_TITLE_PROMPT));
        End(Outcome::WriteDone);
    } else if (m_prompter.Ask(Text(IDS_WRITE_RETRY), Text(IDS_TITLE_PROMPT))) {
        // The frame is rebuilt from the form, so an edit made meanwhile is what goes out.
        SendWriteFrame();
    } else {
        End(Outcome::WriteFailed);
    }
}

void DtuSession::OnTimeout()
{
    // The check ignores a timeout that comes after the exchange has already ended.
    if (m_expected == 0)
        return;
    m_expected = 0;
    m_prompter.Tell(Text(IDS_NO_REPLY), Text(IDS_TITLE_PROMPT));
    End(Outcome::NoReply);
}

void DtuSession::End(Outcome outcome)
{
    m_timer.stop();
    m_expected = 0;
    // Timer and expected count are cleared before the signal, so a slot may start the next
    // exchange at once.
    emit exchangeEnded(outcome);
}
