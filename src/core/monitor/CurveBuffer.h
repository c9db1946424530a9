#pragma once

#include <QString>

#include <array>

// One station's last 200 real-time records for the curve chart: point 0 the
// oldest, point 199 the newest, 32767 where there is no point. Before the
// buffer is full the empty points come first, so the chart shows the real
// points at its right end; once a record has come they have an empty label.
class CurveBuffer
{
public:
    static constexpr int kPoints = 200;
    static constexpr int kChannels = 16;

    CurveBuffer();

    void Append(const double values[kChannels], const QString& timeText);

    // Point 0 … kPoints - 1 of a channel, and its time label.
    double Value(int channel, int point) const { return m_value[size_t(channel)][size_t(m_start + point)]; }
    const QString& Time(int point) const { return m_time[size_t(m_start + point)]; }
    // The kPoints points of a channel and the labels, oldest first.
    const double* Values(int channel) const { return m_value[size_t(channel)].data() + m_start; }
    const QString* Times() const { return m_time.data() + m_start; }
    // The newest point of every channel (32767 before any record), and its label.
    void Newest(double values[kChannels]) const;
    const QString& NewestTime() const { return Time(kPoints - 1); }

    bool valid = false;
    // Records appended since the buffer was made; not capped at kPoints.
    int count = 0;

private:
    // Room for two windows of points: a record is written just past the
    // window, which then moves on by one; once per kPoints records the window
    // is moved back to the front. (Moving every point for each record was
    // most of the GUI thread's time per record of the intake.)
    static constexpr int kRoom = 2 * kPoints;
    std::array<std::array<double, kRoom>, kChannels> m_value;
    std::array<QString, kRoom> m_time;
    int m_start = 0;   // where point 0 is
};
