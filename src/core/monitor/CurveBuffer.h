#pragma once

#include <QString>

#include <array>

// One station's last 200 real-time records for the curve chart: point 0 the
// oldest, point 199 the newest, 32767 where there is no point. Before the
// buffer is full the empty points carry the label of the oldest real one, so
// the chart shows the real points at its right end.
class CurveBuffer
{
public:
    static constexpr int kPoints = 200;
    static constexpr int kChannels = 16;

    CurveBuffer();

    void Append(const double values[kChannels], const QString& timeText);

    bool valid = false;
    std::array<std::array<double, kPoints>, kChannels> value;
    std::array<QString, kPoints> time;
    // Records appended since the buffer was made; not capped at kPoints.
    int count = 0;
};
