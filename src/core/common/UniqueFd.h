#pragma once

#include <cstddef>

// A POSIX file descriptor closed on every way out of a scope.
class UniqueFd
{
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

    // Closes the descriptor held and takes `fd` instead.
    void Reset(int fd = -1);
    // Hands the descriptor over (to be closed by the caller) and holds none.
    int Release();

    // Writes everything, going on after short writes and signals.
    bool WriteAll(const void* data, std::size_t length) const;

private:
    int m_fd;
};
