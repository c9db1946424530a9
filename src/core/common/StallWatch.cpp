#include "core/common/StallWatch.h"

#include <QFile>

std::unique_ptr<StallWatch> StallWatch::FromEnvironment()
{
    const QString path = qEnvironmentVariable("CORVANE_STALL_FILE");
    if (path.isEmpty())
        return nullptr;
    return std::make_unique<StallWatch>(path);
}

StallWatch::StallWatch(const QString& path, int periodMs, QObject* parent)
    : QObject(parent), m_path(path), m_periodMs(periodMs)
{
    // Armed anew at each expiry: a repeating timer would catch up after a
    // stall and hide part of it.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StallWatch::Tick);
    // The file says from the start that the watch runs.
    Write();
    m_armed.start();
    m_timer.start(m_periodMs);
}

void StallWatch::Tick()
{
    const qint64 late = m_armed.elapsed() - m_periodMs;
    if (late > m_longest) {
        m_longest = late;
        Write();
    }
    m_armed.start();
    m_timer.start(m_periodMs);
}

void StallWatch::Write()
{
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(m_longest) + '\n');
}
