#include "core/monitor/AlarmEpisodes.h"

#include "core/common/LogFile.h"
#include "core/common/ProgramFolder.h"
#include "core/common/ResStrings.h"
#include "core/monitor/AlarmSentWriter.h"
#include "core/monitor/MonitorLog.h"
#include "core/monitor/SmsIds.h"
#include "core/monitor/SmsSettings.h"

#include <QFile>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// A station name on one line of the file.
QString OneLine(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

qint64 Seconds(const std::function<int()>& minutes)
{
    return qint64(std::max(0, minutes())) * 60;
}

// The check's alarm lines (in channel order) by channel, each of the
// record's reading.
std::array<AlarmMessage::Line, 16> ChannelLines(quint16 inAlarm, const AlarmOutcome& out)
{
    std::array<AlarmMessage::Line, 16> lines;
    qsizetype next = 0;
    for (int c = 0; c < 16 && next < out.lines.size(); ++c) {
        if (inAlarm & (1u << c))
            lines[c] = AlarmMessage::Line{out.lines[next++], out.timeText, out.below[c]};
    }
    return lines;
}

// The time of a record as the intake gives it (the PC's local time), as UTC;
// invalid when it is no such time.
QDateTime ReadingTime(const QString& text)
{
    const QDateTime local = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    return local.isValid() ? local.toUTC() : QDateTime();
}

} // namespace

QString AlarmEpisodes::DefaultPath(const ProgramFolder& folder)
{
    return folder.Path(u"Data/Log/AlarmSent.txt");
}

AlarmEpisodes::AlarmEpisodes(QString stateFile, Clock clock, CLogFile* log, int language)
    : m_path(std::move(stateFile)), m_clock(std::move(clock)),
      m_repeatMinutes([] { return SmsSettings::kDefaultRepeatMinutes; }),
      m_clearMinutes([] { return SmsSettings::kDefaultClearMinutes; })
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    Load(log, language);
    if (!m_path.isEmpty())
        m_writer = std::make_unique<AlarmSentWriter>(m_path, log, language);
}

AlarmEpisodes::~AlarmEpisodes()
{
    // The alarms' last readings since the last write, so that the next start
    // knows how long ago each lasting alarm was last beyond its limit.
    if (m_readingsUnsaved)
        Save();
}

void AlarmEpisodes::Apply(int FacIndex, AlarmOutcome& out, const QStringList& numbers)
{
    const QDateTime now = m_clock();
    bool changed = false;
    quint16 inAlarm = 0;
    for (int c = 0; c < 16; ++c) {
        const Key key{FacIndex, c};
        if (out.popUp[c] == AlarmOutcome::PopUp::Unchanged)
            continue;
        if (out.popUp[c] == AlarmOutcome::PopUp::Hide) {
            changed = Leave(key, now, out.popUp[c]) || changed;
            continue;
        }
        inAlarm |= quint16(1u << c);
        Channel& ch = Enter(key, out.below[c] ? Level::Below : Level::Above, out.texts[c].stationName, now, changed);
        ch.sound = out.sound[c];
        if (ch.acknowledged)
            out.popUp[c] = AlarmOutcome::PopUp::Unchanged;
    }

    out.playSound = false;
    for (int c = 0; c < 16; ++c) {
        if (out.popUp[c] == AlarmOutcome::PopUp::Show && out.sound[c]) {
            out.playSound = true;
            out.durationSeconds = out.soundSeconds[c];
        }
    }
    // Every line of a message counts as sent with it, acknowledged or not.
    for (const QString& number : numbers) {
        bool due = false;
        for (int c = 0; c < 16 && !due; ++c)
            due = (inAlarm & (1u << c)) && Due(m_channels[{FacIndex, c}], number, now);
        if (!due)
            continue;
        // Made only for a message due, not at every record of an alarm.
        const AlarmMessage message = AlarmMessage::Compose(++m_serial, FacIndex, number, out.timeText,
                                                           out.stationName, ChannelLines(inAlarm, out));
        for (int c = 0; c < 16; ++c) {
            if (inAlarm & (1u << c))
                m_channels[{FacIndex, c}].pending[number] = message.id;
        }
        out.messages.push_back(message);
    }
    if (changed)
        Save();
}

AlarmEpisodes::Channel& AlarmEpisodes::Enter(const Key& key, Level level, const QString& station,
                                             const QDateTime& now, bool& changed)
{
    auto [it, added] = m_channels.try_emplace(key);
    Channel& ch = it->second;
    // Back within for long enough before this record (a station may have
    // been silent meanwhile), beyond the other limit now, or of another
    // station that had this number (kept from an earlier run, or a station
    // list loaded anew), acknowledged or booked: a new alarm.
    const bool over = ch.clearSince.isValid() && ch.clearSince <= now
        && ch.clearSince.secsTo(now) >= Seconds(m_clearMinutes);
    if (added || over || ch.level != level || ch.station != station) {
        changed = changed || !ch.sent.empty();
        ch = Channel{};
        ch.level = level;
        ch.station = station;
        ch.since = ++m_serial;
    }
    // One restored from the last run lasts: it is an alarm of this run now.
    ch.restored = false;
    ch.clearSince = QDateTime();
    ch.lastBeyond = now;
    m_readingsUnsaved = m_readingsUnsaved || !ch.sent.empty();
    // A clock set back must not hold the repeat off by as much.
    for (auto& [number, at] : ch.sent)
        at = std::min(at, now);
    return ch;
}

bool AlarmEpisodes::Leave(const Key& key, const QDateTime& now, AlarmOutcome::PopUp& popUp)
{
    const auto it = m_channels.find(key);
    if (it == m_channels.end())
        return false;
    Channel& ch = it->second;
    // Restored from the last run: within since its own last reading, for all
    // this run knows, the time the program was down included.
    if (!ch.clearSince.isValid() || now < ch.clearSince)
        ch.clearSince = ch.restored && ch.lastBeyond.isValid() && ch.lastBeyond <= now ? ch.lastBeyond : now;
    ch.restored = false;
    if (ch.clearSince.secsTo(now) < Seconds(m_clearMinutes)) {
        // Not over yet: the pop-up keeps showing the alarm's last reading.
        popUp = AlarmOutcome::PopUp::Unchanged;
        return false;
    }
    const bool booked = !ch.sent.empty();
    m_channels.erase(it);
    return booked;
}

bool AlarmEpisodes::Due(const Channel& ch, const QString& number, const QDateTime& now) const
{
    if (ch.pending.contains(number))
        return false;
    auto it = ch.sent.find(number);
    if (it == ch.sent.end())
        it = ch.sent.find(QString());
    if (it == ch.sent.end())
        return true;
    const qint64 repeat = Seconds(m_repeatMinutes);
    return repeat > 0 && it->second.secsTo(now) >= repeat;
}

void AlarmEpisodes::Expect(const std::vector<AlarmMessage>& kept)
{
    for (const AlarmMessage& message : kept) {
        // Of a station deleted while it waited: of no alarm that can go on.
        if (message.FacIndex < 1)
            continue;
        for (int c = 0; c < 16; ++c) {
            if (!(message.channels & (1u << c)))
                continue;
            const Level level = message.lines[c].below ? Level::Below : Level::Above;
            auto [it, added] = m_channels.try_emplace(Key{message.FacIndex, c});
            Channel& ch = it->second;
            if (added) {
                ch.level = level;
                ch.station = message.station;
                ch.since = ++m_serial;
            } else if (ch.level != level) {
                // Of another alarm than the one the file says was last sent.
                continue;
            }
            ch.pending[message.number] = kKept;
            Restored(ch, ReadingTime(message.lines[c].time));
        }
    }
}

void AlarmEpisodes::Finished(const AlarmMessage& message, bool sent)
{
    const QDateTime now = m_clock();
    bool changed = false;
    for (int c = 0; c < 16; ++c) {
        if (!(message.channels & (1u << c)))
            continue;
        const auto it = m_channels.find({message.FacIndex, c});
        if (it == m_channels.end())
            continue;
        Channel& ch = it->second;
        const auto pending = ch.pending.find(message.number);
        if (message.id == kKept) {
            // Kept from the last run: it counts for the alarm it was
            // expected for, unless that one is over.
            if (pending == ch.pending.end() || pending->second != kKept)
                continue;
        } else if (ch.since > message.id) {
            // Of an alarm that is over: it counts for no later one.
            continue;
        }
        // A later message carries the lines of those it was joined with.
        if (pending != ch.pending.end() && pending->second <= message.id)
            ch.pending.erase(pending);
        if (sent) {
            ch.sent[message.number] = now;
            changed = true;
        }
    }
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

void AlarmEpisodes::Restored(Channel& ch, const QDateTime& reading)
{
    ch.restored = true;
    if (reading.isValid() && (!ch.lastBeyond.isValid() || ch.lastBeyond < reading))
        ch.lastBeyond = reading;
}

void AlarmEpisodes::StationDeleted(int FacIndex)
{
    std::map<Key, Channel> followed;
    bool booked = false;
    for (auto& [key, ch] : m_channels) {
        const std::optional<int> to = StationNumberKeepers::Follow(key.first, FacIndex);
        booked = booked || (!ch.sent.empty() && to != key.first);
        if (to)
            followed.emplace(Key{*to, key.second}, std::move(ch));
    }
    m_channels = std::move(followed);
    if (booked)
        Save();
}

bool AlarmEpisodes::WaitForFile()
{
    return !m_writer || m_writer->WaitIdle();
}

void AlarmEpisodes::Load(CLogFile* log, int language)
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // None yet is the usual case; one that cannot be read repeats every message it kept back.
        if (file.exists()) {
            qCWarning(lcAlarm) << "alarm episodes" << m_path << "cannot be read:" << file.errorString();
            if (log)
                log->WriteLog(LoadResString(SmsIds::kStrSentBookUnreadable, language).arg(m_path, file.errorString()));
        }
        return;
    }
    // One line per channel and number: station number, channel 1 … 16,
    // "above" or "below", the UTC time of the last message the modem took,
    // the station's name, the number, the UTC time of the alarm's last
    // reading beyond the limit when the file was written. Without the number
    // (older files, or empty): the time the message went to all numbers;
    // without the last reading, that of the message stands for it.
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
        auto [it, added] = m_channels.try_emplace(Key{FacIndex, channel - 1});
        Channel& ch = it->second;
        if (added) {
            ch.level = f[2] == u"below"_s ? Level::Below : Level::Above;
            ch.station = f.size() > 4 ? f[4] : QString();
            ch.since = ++m_serial;
        }
        ch.sent[f.size() > 5 ? f[5] : QString()] = sent.toUTC();
        const QDateTime last = f.size() > 6 ? QDateTime::fromString(f[6], Qt::ISODate) : QDateTime();
        Restored(ch, last.isValid() ? last.toUTC() : sent.toUTC());
    }
}

void AlarmEpisodes::Save()
{
    m_readingsUnsaved = false;
    if (!m_writer)
        return;
    QByteArray text;
    for (const auto& [key, ch] : m_channels) {
        const QString head = QString::number(key.first) + u'\t' + QString::number(key.second + 1) + u'\t'
            + (ch.level == Level::Below ? u"below"_s : u"above"_s) + u'\t';
        const QString last = ch.lastBeyond.isValid() ? u'\t' + ch.lastBeyond.toUTC().toString(Qt::ISODate) : QString();
        for (const auto& [number, at] : ch.sent) {
            const QString line = head + at.toUTC().toString(Qt::ISODate) + u'\t' + OneLine(ch.station) + u'\t' + number + last;
            text += (line + u'\n').toUtf8();
        }
    }
    m_writer->Write(text);
}
