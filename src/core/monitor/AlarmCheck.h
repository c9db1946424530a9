#pragma once

#include "core/monitor/AlarmMessage.h"
#include "core/registry/AlarmConfig.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// What an alarm pop-up shows of one channel in alarm.
struct AlarmPopupTexts
{
    QString stationName;
    QString elementName;
    QString timeText;
    double value = 0.0;
    double upper = 0.0;
    double lower = 0.0;
    QString unit;
    int decimals = 0;
};

// Everything the alarm check needs of one record of one station.
struct AlarmInput
{
    std::array<CAlarmConfig, 16> configs;
    std::array<int, 16> codes{};       // element code per channel
    std::array<int, 16> decimals{};    // of each channel's element, 0 where none
    std::array<double, 16> values{};   // 32767 = no value
    QString stationName;
    QString timeText;
    // Name and unit of the element of a code (catalogue element for 101 … 499,
    // the station's user element from 501 on); false when there is none.
    std::function<bool(int code, QString& name, QString& unit)> findElement;
};

// What the check decided, before anything is shown or played.
struct AlarmOutcome
{
    enum class PopUp { Unchanged, Hide, Show };

    std::array<PopUp, 16> popUp;
    std::array<AlarmPopupTexts, 16> texts;   // of the channels to show
    // Of the channels to show: under the lower limit (else over the upper),
    // and whether their setting asks for a sound, for how long.
    std::array<bool, 16> below{};
    std::array<bool, 16> sound{};
    std::array<int, 16> soundSeconds{};
    QStringList lines;                       // alarm lines, in channel order
    // The sound of the last channel in alarm that asks for one.
    bool playSound = false;
    QString wavFile;
    int durationSeconds = 0;
    // "[time]station:lines" when any channel is in alarm, else empty; the
    // record's time and the station's name.
    QString smsText;
    QString timeText;
    QString stationName;
    // The messages of smsText that are due, one per number (the alarm
    // episodes decide which).
    std::vector<AlarmMessage> messages;

    AlarmOutcome() { popUp.fill(PopUp::Unchanged); }
};

// The alarm check of one real-time record: a channel is in alarm when it has
// a value, its setting is configured and enabled, its element code is a real
// one (not 100 and below, not 500), and the value lies below the lower or
// above the upper limit (a value equal to a limit is not).
AlarmOutcome EvaluateAlarms(const AlarmInput& input);

// "name=value unit direction!" of one channel.
QString AlarmLine(const QString& name, int decimals, double value, const QString& unit, bool below);
