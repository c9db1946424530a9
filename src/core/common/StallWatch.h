#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// How late the event loop of the thread that made it lets a timer fire: a
// diagnostic for the end-to-end tests, which hold the longest lateness of the
// GUI thread against what the station polling may bear. Off unless the
// environment names a file (CORVANE_STALL_FILE); the longest lateness seen so
// far, in whole milliseconds, is written there whenever it grows, so that a
// killed run leaves it behind as well.
class StallWatch : public QObject
{
public:
    static constexpr int kPeriodMs = 50;

    // Null when the environment names no file.
    static std::unique_ptr<StallWatch> FromEnvironment();

    explicit StallWatch(const QString& path, int periodMs = kPeriodMs, QObject* parent = nullptr);

    qint64 LongestMs() const { return m_longest; }

private:
    void Tick();
    void Write();

    QString m_path;
    int m_periodMs;
    QTimer m_timer;
    QElapsedTimer m_armed;
    qint64 m_longest = 0;
};
