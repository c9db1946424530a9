#pragma once

#include <QString>

// The room the intake's spool files may take together: at most the bound of
// the settings, and never the last bytes of the folder's free space (the
// reserve), which the rest of the system needs more than the spool does -
// save for a history batch asked for already, which has nowhere else to go
// (IntakeBacklog). Writer thread of the intake only.
class SpoolRoom
{
public:
    SpoolRoom(const QString& dir, qint64 limitBytes, qint64 reserveBytes);

    // How many bytes of the spool must go before `bytes` more fit; 0 when they fit.
    qint64 Shortfall(qint64 bytes) const;
    void Add(qint64 bytes) { m_used += bytes; }
    void Remove(qint64 bytes) { m_used -= bytes; }
    qint64 Used() const { return m_used; }

private:
    // Free bytes of the folder's file system for an ordinary user; 0 when it
    // cannot be asked.
    qint64 FreeBytes() const;

    QString m_dir;
    qint64 m_limit;
    qint64 m_reserve;
    qint64 m_used = 0;
};
