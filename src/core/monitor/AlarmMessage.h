#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One alarm text on its way to one mobile number. `channels` has bit c set
// for each channel c (0 … 15) of the station whose line the text carries, so
// that the modem's answer can be booked to those channels' alarms; `id` tells
// one message from another (later messages have larger ids).
struct AlarmMessage
{
    quint64 id = 0;
    int FacIndex = 0;
    QString number;
    QString text;
    quint16 channels = 0;

    bool operator==(const AlarmMessage&) const = default;
};

Q_DECLARE_METATYPE(AlarmMessage)
