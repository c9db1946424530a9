/*
 * Decides for each channel of one record whether it is in alarm, and fills its pop-up texts, alarm
 * line and sound request. It then joins the lines into the message text; nothing is shown, played
 * or sent here.
 */
#include "core/monitor/AlarmCheck.h"

#include "core/common/CommonHelpers.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorIds.h"

using namespace Qt::StringLiterals;

QString AlarmLine(const QString& name, int decimals, double value, const QString& unit, bool below)
{
    return name + u'=' + FormatFixed(value, decimals) + unit + u' '
        + LoadResString(below ? MonitorIds::kStrBelowLimit : MonitorIds::kStrAboveLimit) + u'!';
}

AlarmOutcome EvaluateAlarms(const AlarmInput& in)
{
    AlarmOutcome out;
    for (int c = 0; c < 16; ++c) {
        const double v = in.values[c];
        const CAlarmConfig& config = in.configs[c];
        // A missing value leaves the pop-up Unchanged rather than hiding it.
        if (IsMissingValue(v))
            continue;
        if (!config.configured || !config.enabled || (config.lower <= v && v <= config.upper)) {
            out.popUp[c] = AlarmOutcome::PopUp::Hide;
            continue;
        }
        const int code = in.codes[c];
        // These codes are skipped only after the limit test, so an out-of-limit one keeps its
        // pop-up Unchanged and adds no line.
        if (code <= 100 || code == 500)
            continue;
        QString name;
        QString unit;
        // An element that is gone still alarms, without name and unit.
        if (in.findElement && !in.findElement(code, name, unit)) {
            name.clear();
            unit.clear();
        }
        const bool below = v < config.lower;
        out.lines.append(AlarmLine(name, in.decimals[c], v, unit, below));
        out.below[c] = below;
        // Each sounding channel overwrites wavFile and durationSeconds, so the last one in channel
        // order wins.
        if (config.sound) {
            out.sound[c] = true;
            out.soundSeconds[c] = config.duration;
            out.playSound = true;
            out.wavFile = config.wavFile;
            out.durationSeconds = config.duration;
        }
        out.popUp[c] = AlarmOutcome::PopUp::Show;
        out.texts[c] = AlarmPopupTexts{in.stationName, name, in.timeText, v, config.upper, config.lower,
                                       unit, in.decimals[c]};
    }
    out.timeText = in.timeText;
    out.stationName = in.stationName;
    // The lines are joined with no separator after the time and station head.
    if (!out.lines.isEmpty())
        out.smsText = AlarmMessage::Head(in.timeText, in.stationName) + out.lines.join(QString());
    return out;
}
