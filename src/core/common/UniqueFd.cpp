/*
 * Owns one descriptor. The destructor and Reset close it only when it is non-negative. Release
 * gives it up without closing it. WriteAll loops over write until every byte has gone.
 */
#include "core/common/UniqueFd.h"

#include <unistd.h>

#include <cerrno>

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void UniqueFd::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

int UniqueFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool UniqueFd::WriteAll(const void* data, std::size_t length) const
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(m_fd, bytes, length);
        // A write interrupted by a signal is retried; any other error, or a write of zero bytes,
        // gives false.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}
