#pragma once

#include "core/monitor/AlarmCheck.h"
#include "core/registry/StationNumberKeepers.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <utility>

class AlarmSentWriter;
class CLogFile;
class ProgramFolder;

// What of the alarm check reaches the operator and the phones. A channel's
// alarm (its episode) starts with the record that takes it beyond a limit and
// ends only once it has stayed within its limits (or unwatched) for the
// "clear" minutes (0: at the first record within), so a value that goes back
// and forth across a limit makes one alarm, not one per crossing; crossing to
// the other limit starts a new one. Until the alarm ends its pop-up stays as
// it was last shown.
//
// A station's message is due for a number when one of its channels in alarm
// has had no message to that number in this alarm, and again while the alarm
// lasts every "repeat" minutes (0: never). A message counts as sent only when
// the modem took it (Finished); one on its way holds back the next to that
// number. Closing a channel's pop-up acknowledges its alarm: the pop-up stays
// closed and its sound silent until the alarm is over.
//
// The time of the last message per station, channel and number survives a
// restart in a small file, so a program started again in the middle of an
// alarm does not send it again before its repeat is due; the file is written
// off the GUI thread (AlarmSentWriter). An alarm restored at the start (from
// that file, or from a message the last run left waiting) ends as one of this
// run would, its clear time running from its own last reading: when its
// channel's first reading of the new run is within the limits and that
// reading is older than the clear minutes, it has ended (the time the program
// was down counts), and the next excursion is a new alarm with its own
// message; a first reading still beyond the limit is the same lasting alarm.
//
// Everything is kept by station number and follows its station through a
// delete (StationNumberKeeper): the deleted station's alarms end, the later
// stations' move down with them, in the file too. GUI thread.
class AlarmEpisodes : public StationNumberKeeper
{
public:
    using Clock = std::function<QDateTime()>;

    // <program folder>/Data/Log/AlarmSent.txt
    static QString DefaultPath(const ProgramFolder& folder);

    // Reads the file (none: nothing is kept across runs); the clock gives the
    // current time (the system clock when empty). A file that cannot be read
    // or written is told in `log`, when given, in `language` (0 Chinese,
    // else English).
    explicit AlarmEpisodes(QString stateFile = QString(), Clock clock = {}, CLogFile* log = nullptr,
                           int language = 0);
    // Hands the last state to the file's writer and waits a short while for it.
    ~AlarmEpisodes() override;
    AlarmEpisodes(const AlarmEpisodes&) = delete;
    AlarmEpisodes& operator=(const AlarmEpisodes&) = delete;

    // Asked at every record; 60 and 10 until set. Negative counts as 0.
    void SetRepeatMinutes(std::function<int()> minutes) { m_repeatMinutes = std::move(minutes); }
    void SetClearMinutes(std::function<int()> minutes) { m_clearMinutes = std::move(minutes); }

    // Narrows the check of one record of station FacIndex: acknowledged
    // channels are neither shown nor sounded, a channel back within its
    // limits is hidden only when its alarm ends, and `out.messages` gets the
    // record's text (with its parts) for each of the numbers that a message
    // is due for.
    void Apply(int FacIndex, AlarmOutcome& out, const QStringList& numbers);

    // The messages the last run left waiting (their id is 0): each counts as
    // on its way to its number for the channels it carries, so that an alarm
    // that lasts across the restart is not due again for that number while
    // it waits; once taken by the modem it counts as that alarm's message.
    // One over the other limit than the channel's alarm of the file is of
    // another alarm and counts for none.
    void Expect(const std::vector<AlarmMessage>& kept);

    // What became of a message of Apply, or of one of Expect: taken by the
    // modem (sent), or given up (dropped); one that failed and waits to be
    // tried again is not finished. A message may carry the lines of earlier
    // ones of its station and number that it was joined with: it finishes
    // them too. One kept from the last run counts only for the alarms it was
    // expected for that have not ended since.
    void Finished(const AlarmMessage& message, bool sent);

    // The operator closed the channel's pop-up; false when the channel is in
    // no alarm.
    bool Acknowledge(int FacIndex, int channel);
    bool IsAcknowledged(int FacIndex, int channel) const;
    // Whether a channel in alarm that asks for a sound is not acknowledged.
    bool AnyUnacknowledgedSound() const;

    // --- StationNumberKeeper
    void StationDeleted(int FacIndex) override;

    // Returns once the file holds what was handed to its writer, true; false
    // when its writer took longer than 10 s (tests).
    bool WaitForFile();

private:
    enum class Level { Above, Below };
    struct Channel
    {
        Level level = Level::Above;
        bool acknowledged = false;
        bool sound = false;
        quint64 since = 0;        // messages with a larger id belong to this alarm
        QDateTime clearSince;     // the first record back within, while it stays so
        QDateTime lastBeyond;     // the alarm's last record beyond the limit
        bool restored = false;    // of the last run, no record of this run yet
        QString station;          // the name its messages were sent for
        // Per number the last message the modem took; "" (of an older file):
        // for every number without one of its own.
        std::map<QString, QDateTime> sent;
        // Per number the message on its way that carries this channel's line
        // (or a later one it was joined into); kKept: one of the last run.
        std::map<QString, quint64> pending;
    };
    using Key = std::pair<int, int>;   // station, channel 0 … 15
    static constexpr quint64 kKept = 0;   // the id of a message kept from the last run

    // The channel's alarm over `level` at `now`: the one that goes on, or a new one.
    Channel& Enter(const Key& key, Level level, const QString& station, const QDateTime& now, bool& changed);
    // A record back within: true when that ended an alarm of which a message was sent.
    bool Leave(const Key& key, const QDateTime& now, AlarmOutcome::PopUp& popUp);
    bool Due(const Channel& ch, const QString& number, const QDateTime& now) const;
    // Restored from the last run: its clear time runs from `reading`, its own
    // last reading, unless one of this run came since.
    static void Restored(Channel& ch, const QDateTime& reading);
    void Load(CLogFile* log, int language);
    // Hands what the file must hold to its writer.
    void Save();

    QString m_path;
    std::unique_ptr<AlarmSentWriter> m_writer;
    Clock m_clock;
    std::function<int()> m_repeatMinutes;
    std::function<int()> m_clearMinutes;
    std::map<Key, Channel> m_channels;
    quint64 m_serial = 0;    // ids of alarms and messages, in the order they began
    bool m_readingsUnsaved = false;   // a booked alarm had a reading since the last write
};
