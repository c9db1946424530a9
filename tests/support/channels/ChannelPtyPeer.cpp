/*
 * Opens a pseudo-terminal pair, whose slave path the code under test opens, and plays the device
 * on the master side. A socket notifier drives reads on the master. Each burst is stored with the
 * slave's termios at that moment and the milliseconds since construction, and is then announced.
 * Received joins all the bursts.
 */
#include "ChannelPtyPeer.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

ChannelPtyPeer::ChannelPtyPeer(QObject* parent)
    : QObject(parent)
{
    m_clock.start();
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        // With both descriptors at -1, the destructor closes nothing.
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // Raw before anything is written: the default echo would send the
    // device's bytes straight back.
    termios line {};
    tcgetattr(m_slave, &line);
    cfmakeraw(&line);
    tcsetattr(m_slave, TCSANOW, &line);
    // Non-blocking mode lets OnReadable drain until read reports no more data, instead of
    // blocking.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ChannelPtyPeer::OnReadable);
}

ChannelPtyPeer::~ChannelPtyPeer()
{
    delete m_notifier;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

termios ChannelPtyPeer::SlaveLine() const
{
    termios line {};
    tcgetattr(m_slave, &line);
    return line;
}

void ChannelPtyPeer::SetSlaveLine(const termios& line)
{
    tcsetattr(m_slave, TCSANOW, &line);
}

void ChannelPtyPeer::Write(const QByteArray& bytes)
{
    qsizetype done = 0;
    // Loops over partial writes and retries EINTR; any other error or a zero-byte write abandons
    // the rest.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

void ChannelPtyPeer::OnReadable()
{
    char buffer[4096];
    QByteArray bytes;
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (bytes.isEmpty())
        return;
    // The termios stored with each arrival shows the line settings the program had applied when it
    // wrote.
    m_arrivals.append({bytes, SlaveLine(), m_clock.elapsed()});
    emit arrived(bytes);
}

QByteArray ChannelPtyPeer::Received() const
{
    QByteArray all;
    for (const Arrival& a : m_arrivals)
        all += a.bytes;
    return all;
}
