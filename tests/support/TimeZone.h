#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Sets TZ for the C library's time conversions and puts the old value back
// when it goes.
class ScopedTimeZone
{
public:
    ScopedTimeZone() : m_old(qgetenv("TZ")) {}
    explicit ScopedTimeZone(const QByteArray& tz) : ScopedTimeZone() { Set(tz); }
    ~ScopedTimeZone()
    {
        if (m_old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    void Set(const QByteArray& tz)
    {
        qputenv("TZ", tz);
        tzset();
    }

private:
    QByteArray m_old;
};
