#include "core/monitor/AlarmEpisodes.h"

#include "core/common/AppDir.h"
#include "core/monitor/MonitorLog.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultRepeatMinutes = 60;

// A station name on one line of the file.
QString OneLine(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

} // namespace

QString AlarmEpisodes::DefaultPath()
{
    return AppPath(u"Data/Log/AlarmSent.txt");
}

AlarmEpisodes::AlarmEpisodes(QString stateFile, Clock clock)
    : m_path(std::move(stateFile)), m_clock(std::move(clock)),
      m_repeatMinutes([] { return kDefaultRepeatMinutes; })
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    Load();
}

void AlarmEpisodes::Apply(int FacIndex, AlarmOutcome& out)
{
    const QDateTime now = m_clock();
    const qint64 repeatSeconds = qint64(std::max(0, m_repeatMinutes())) * 60;
    bool due = false;
    bool changed = false;
    std::array<bool, 16> inAlarm{};
    for (int c = 0; c < 16; ++c) {
        const Key key{FacIndex, c};
        if (out.popUp[c] == AlarmOutcome::PopUp::Unchanged)
            continue;
        if (out.popUp[c] == AlarmOutcome::PopUp::Hide) {
            const auto it = m_channels.find(key);
            if (it != m_channels.end()) {
                changed = changed || it->second.lastSent.isValid();
                m_channels.erase(it);
            }
            continue;
        }
        inAlarm[c] = true;
        const Level level = out.below[c] ? Level::Below : Level::Above;
        const QString& station = out.texts[c].stationName;
        auto [it, added] = m_channels.try_emplace(key);
        Channel& ch = it->second;
        // Kept from an earlier run for another station of that number, or
        // beyond the other limit now: a new alarm.
        if (added || ch.level != level || (ch.lastSent.isValid() && ch.station != station)) {
            changed = changed || ch.lastSent.isValid();
            ch = Channel{level, false, false, QDateTime(), station};
        }
        ch.sound = out.sound[c];
        // A clock set back must not hold the repeat off by as much.
        if (ch.lastSent.isValid() && now < ch.lastSent)
            ch.lastSent = now;
        if (!ch.lastSent.isValid() || (repeatSeconds > 0 && ch.lastSent.secsTo(now) >= repeatSeconds))
            due = true;
        if (ch.acknowledged)
            out.popUp[c] = AlarmOutcome::PopUp::Unchanged;
    }

    out.playSound = false;
    for (int c = 0; c < 16; ++c) {
        if (!inAlarm[c])
            continue;
        // Every line of the message counts as sent with it, acknowledged or not.
        if (due) {
            m_channels[{FacIndex, c}].lastSent = now;
            changed = true;
        }
        if (out.popUp[c] == AlarmOutcome::PopUp::Show && out.sound[c]) {
            out.playSound = true;
            out.durationSeconds = out.soundSeconds[c];
        }
    }
    if (!due)
        out.smsText.clear();
    if (changed)
        Save();
}

bool AlarmEpisodes::Acknowledge(int FacIndex, int channel)
{
    const auto it = m_channels.find({FacIndex, channel});
    if (it == m_channels.end())
        return false;
    it->second.acknowledged = true;
    return true;
}

bool AlarmEpisodes::IsAcknowledged(int FacIndex, int channel) const
{
    const auto it = m_channels.find({FacIndex, channel});
    return it != m_channels.end() && it->second.acknowledged;
}

bool AlarmEpisodes::AnyUnacknowledgedSound() const
{
    for (const auto& [key, ch] : m_channels) {
        if (ch.sound && !ch.acknowledged)
            return true;
    }
    return false;
}

void AlarmEpisodes::Load()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // None yet is the usual case; one that cannot be read repeats every message it kept back.
        if (file.exists())
            qCWarning(lcAlarm) << "alarm episodes" << m_path << "cannot be read:" << file.errorString();
        return;
    }
    // One line per channel: station number, channel 1 … 16, "above" or
    // "below", the UTC time of the last message, the station's name.
    while (!file.atEnd()) {
        const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (f.size() < 4)
            continue;
        bool okStation = false;
        bool okChannel = false;
        const int FacIndex = f[0].toInt(&okStation);
        const int channel = f[1].toInt(&okChannel);
        const QDateTime sent = QDateTime::fromString(f[3], Qt::ISODate);
        if (!okStation || !okChannel || FacIndex < 1 || channel < 1 || channel > 16 || !sent.isValid()
            || (f[2] != u"above"_s && f[2] != u"below"_s))
            continue;
        Channel ch;
        ch.level = f[2] == u"below"_s ? Level::Below : Level::Above;
        ch.lastSent = sent.toUTC();
        ch.station = f.size() > 4 ? f[4] : QString();
        m_channels[{FacIndex, channel - 1}] = ch;
    }
}

void AlarmEpisodes::Save() const
{
    if (m_path.isEmpty())
        return;
    QByteArray text;
    for (const auto& [key, ch] : m_channels) {
        if (!ch.lastSent.isValid())
            continue;
        text += (QString::number(key.first) + u'\t' + QString::number(key.second + 1) + u'\t'
                 + (ch.level == Level::Below ? u"below"_s : u"above"_s) + u'\t'
                 + ch.lastSent.toUTC().toString(Qt::ISODate) + u'\t' + OneLine(ch.station) + u'\n')
                    .toUtf8();
    }
    // Lost on a full disk at worst: the next alarm then sends once more.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        qCWarning(lcAlarm) << "alarm episodes" << m_path << "not saved:" << file.errorString();
}
