#pragma once

#include <QString>

// The alarm setting of one channel of a station (packed into ResWarn).
struct CAlarmConfig
{
    bool configured = false;
    bool enabled = false;
    bool sound = false;
    int duration = 1;
    double upper = 10.0;
    double lower = 0.0;
    QString wavFile = QStringLiteral("./Tools/WarnSound.wav");
};
