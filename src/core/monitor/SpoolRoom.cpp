/*
 * Decides whether more spool bytes fit by checking two limits: the settings' bound against the
 * running total kept by Add and Remove, and the reserve against the folder's free space, read from
 * the file system on each call.
 */
#include "core/monitor/SpoolRoom.h"

#include <QFile>

#include <algorithm>

#include <sys/statvfs.h>

SpoolRoom::SpoolRoom(const QString& dir, qint64 limitBytes, qint64 reserveBytes)
    : m_dir(dir), m_limit(limitBytes), m_reserve(reserveBytes)
{
}

qint64 SpoolRoom::FreeBytes() const
{
    struct statvfs fs{};
    if (::statvfs(QFile::encodeName(m_dir).constData(), &fs) != 0)
        return 0;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

qint64 SpoolRoom::Shortfall(qint64 bytes) const
{
    const qint64 overBound = m_used + bytes - m_limit;
    // When statvfs fails, free space counts as 0, so any write falls short by at least reserve +
    // bytes.
    const qint64 intoReserve = m_reserve + bytes - FreeBytes();
    // The larger overrun wins, and it is never negative: e.g. with used 90, bytes 20 and limit
    // 100, 10 bytes must go.
    return std::max<qint64>({0, overBound, intoReserve});
}
