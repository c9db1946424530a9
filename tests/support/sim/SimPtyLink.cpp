/*
 * Opens a pseudo-terminal pair at construction and joins its master side to SimLink: a read
 * notifier hands each readable chunk to Receive, and WriteBytes appends to a pending buffer that
 * FlushPending writes out as far as the non-blocking descriptor allows, with a write notifier
 * retrying only while bytes remain. If any setup step fails, both descriptors stay -1, so IsOpen
 * reports false.
 */
#include "SimPtyLink.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

SimPtyLink::SimPtyLink(QObject* parent)
    : SimLink(parent)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    termios tio{};
    if (tcgetattr(slave, &tio) != 0 || (cfmakeraw(&tio), tcsetattr(slave, TCSANOW, &tio)) != 0
        || fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(master);
        ::close(slave);
        return;
    }
    // Close-on-exec keeps both descriptors out of any child process the test starts.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_master = master;
    m_slave = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SimPtyLink::ReadAvailable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Enabled only while FlushPending leaves bytes behind, because a write notifier on a ready
    // descriptor would fire continuously.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SimPtyLink::FlushPending);
}

SimPtyLink::~SimPtyLink()
{
    // The notifiers are deleted before the descriptors they watch are closed.
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

void SimPtyLink::ReadAvailable()
{
    char buffer[4096];
    for (;;) {
        // Reads until the non-blocking master has nothing left, so one notification empties the
        // line; a zero return or EAGAIN ends the loop.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            Receive(QByteArray(buffer, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all read
    }
}

void SimPtyLink::WriteBytes(const QByteArray& bytes)
{
    m_pending += bytes;
    FlushPending();
}

void SimPtyLink::FlushPending()
{
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), static_cast<size_t>(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            m_pending.clear(); // the line is gone; nobody will read these
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
}

void SimPtyLink::DropLink()
{
}
