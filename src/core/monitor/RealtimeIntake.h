#pragma once

#include "core/acquisition/RecordIntake.h"
#include "core/monitor/CurveBuffer.h"
#include "core/registry/AlarmConfig.h"
#include "core/monitor/IntakeWriter.h"
#include "core/registry/StationRemovalRecord.h"
#include "core/storage/DbConnection.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AlarmEpisodes;
class CLogFile;
class AlarmPopups;
class AlarmSmsSender;
class CStationRecord;
class FrameStatus;
class SoundService;
class StationRegistry;

// The record intake: every real-time record of every station, whichever road
// it came by, is forwarded to the relay clients (host mode), kept for the
// curves, stored as the station's current data in the data database and its
// web copy, announced to the map, written to the XML snapshot when that is on,
// and checked against the station's alarm limits. GUI thread.
//
// The records that arrive in one pass of the event loop go together, once
// control is back in the loop, to the intake's writer thread, which stores
// them in one transaction per database and then rebuilds the snapshot from
// them (a disk flush per record would cap the rate on slow disks, and a flush
// on the GUI thread would stall the windows). Once the writer reports their
// hand-over finished, each is announced to the map and checked against its
// limits. Finished is not stored (the table in IntakeWriter.h): while a
// database fails the records wait in its spool, and an alarm does not wait
// for the outage to end; the snapshot alone is made from stored rows. A record
// alone in its pass takes the same road at once after it.
//
// History batches are stored by the same writer thread, in the same
// databases. While a database cannot store, the writer keeps what it was
// given in a spool on the disk and stores it when the database works again,
// in this run or the next; the log and the frame status say so, with the
// number of readings that wait. Nothing here waits for the writer: its
// answers (an opening, a hold, a pass stored) come back by its signal.
class RealtimeIntake : public QObject, public RecordIntake
{
    Q_OBJECT

public:
    static constexpr int kCurveBuffers = 500;

    // The web copy and the alarm sounds are those of the folder; what the
    // stores lose or refuse is written to `log`, by the writer in the
    // language of the session in force when the intake is made.
    RealtimeIntake(StationRegistry& registry, FrameStatus& status, const ProgramFolder& folder, CLogFile& log,
                   QObject* parent = nullptr);
    ~RealtimeIntake() override;

    // Opens the connections to the data database and to the web copy, on the
    // writer's thread after what was handed over before. A failure is shown
    // under the caption of the operation when the writer reports it; the
    // writer tries that connection again with every pass, and keeps what it
    // cannot store.
    void SetDBConn(const DbConnectionSettings& data);
    void SetWebDBConn(const DbConnectionSettings& web);
    // Whether the writer reported the target's last opening a success (false
    // while it has not reported yet, and when it failed).
    bool Opened(IntakeWriter::Target which) const;
    // The web copy of the program folder.
    static DbConnectionSettings WebDataDbSettings(const ProgramFolder& folder);

    // Called with every record, before it is stored; the host mode's relay sets it.
    void SetForwarder(std::function<void(const COneData&, int)> forward) { m_forward = std::move(forward); }
    void SetAlarmPopups(AlarmPopups* popups) { m_popups = popups; }
    void SetSoundService(SoundService* sound) { m_sound = sound; }
    void SetSmsSender(AlarmSmsSender* sms) { m_sms = sms; }
    // What of each check reaches pop-ups, sound and phones; none, and all of it does.
    void SetAlarmEpisodes(AlarmEpisodes* episodes) { m_episodes = episodes; }
    // How much the writer keeps while a database fails (before SetDBConn).
    void SetBounds(const IntakeWriter::Bounds& bounds) { m_writer.SetBounds(bounds); }
    // config.ini [XML] OpenXml and XmlDir as the program holds them.
    void SetXmlOutput(bool on, const QString& path);
    bool XmlOutputOn() const { return m_xmlOn; }
    const QString& XmlPath() const { return m_xmlPath; }

    // --- RecordIntake
    void OnRealtimeRecord(int FacIndex, const COneData& record) override;
    // History batches go to the writer; `kept` runs once every database has
    // the batch stored or in its spool on the disk, and while the writer says
    // no station may be asked for history it is held back until it may (the
    // station asks for nothing meanwhile). A station whose download pauses so
    // is told in the log and on standard error, once, and so is its download
    // going on.
    void StoreHistoryRecords(int FacIndex, const QList<COneData>& batch) override;
    void StoreHistoryBatch(int FacIndex, const QList<COneData>& batch, std::function<void()> kept) override;
    bool HistoryMayBeAsked(int FacIndex) override;

    // The steps, in the order OnRealtimeRecord runs them: the record is kept
    // for the curve and joins the pass, which goes to the writer once the
    // loop gets control, and is checked when the writer has finished it.
    void QueueRealtimeRecord(int FacIndex, const double values[16], const int decimals[16], const QString& timeText);
    // Has the writer rebuild the snapshot (when it is on) in its next pass.
    void WriteRealtimeXml();
    // The next snapshot reads the newest rows from the data database again.
    void ForgetXmlRows() { m_writer.ForgetXmlRows(); }
    void CheckAlarms(const double values[16], int FacIndex, const QString& timeText);

    // Station FacIndex's curve buffer (1 … kCurveBuffers), null beyond.
    const CurveBuffer* Curve(int FacIndex) const;
    CurveBuffer* Curve(int FacIndex);
    // Deletes a station, which moves the station numbers: hands the pass
    // over, then the delete to the writer, which carries it out in every
    // database once everything handed over before is stored under the numbers
    // it was taken with (IntakeWriter::HandOverRemoval). Records and history
    // batches that come meanwhile wait here, until the numbers after the
    // delete are settled: committed in the data database (the rest follows,
    // now or later), or refused. Then the records and curves that wait follow
    // their station (FollowRemoval), the log counts the deleted station's
    // readings, and what waited goes to the writer. `done` runs with every
    // outcome the operator is to hear of - the first decision, and each change
    // of a delete not settled everywhere (StationRemoval::Outcome) - and with
    // `moved` true exactly once, when the numbers after the delete hold: the
    // caller then moves its station list and objects. One delete at a time:
    // false, and nothing done, while one is under way, which it is until it
    // is settled in every database. An end first cuts it short: before the
    // first commit it does not happen; after it the next start finishes it,
    // and readings that still waited for its outcome are kept for that start
    // (HeldReadings).
    using DeleteDone = std::function<void(const StationRemoval::Outcome&, bool moved)>;
    bool DeleteStation(const StationRemoval::Request& request, DeleteDone done);
    // A delete the last run did not settle, as its record says. When the data
    // database is known to have committed it, the caller's station list has
    // the numbers after it already; otherwise readings wait here until the
    // data database says, those the last run kept for it first.
    void ResumeDelete(const StationRemovalRecord& record, DeleteDone done);
    bool DeleteUnderWay() const { return m_delete.has_value(); }
    // What the delete under way waits for, as the status pane says it; empty
    // while it waits only for the readings before it.
    QString DeleteState() const;

    // Hands the records of the pass over and waits until the writer is idle
    // (IntakeWriter::WaitIdle: everything finished, the spools stored as far
    // as the databases take them), then acts on its reports (the records are
    // checked, a failed opening is shown), again until no hand-over waits
    // for its report and no station delete is under way. For tests and
    // benchmarks: while the program runs, nothing waits for the writer.
    void WaitForWriter();

    // The timer whose expiry stops every alarm sound (IDT_ALARM_SOUND).
    const QTimer& AlarmSoundTimer() const { return m_alarmSound; }

    // Readings kept for a database that cannot store them now (both databases).
    qint64 WaitingRows() const { return m_local.waiting + m_web.waiting; }
    // Readings the spool keeps for databases not in use (another data
    // database than this run's), which wait there until one is in use again;
    // known once the writer reported its openings.
    QList<KeptForOther> KeptForOthers() const { return m_local.keptForOthers + m_web.keptForOthers; }

    // While the data file is replaced (a restore): the writer closes it,
    // then `closed` runs, and the writer keeps the rows until ReleaseDataDb
    // opens the file in its place again.
    void HoldDataDb(std::function<void()> closed);
    void ReleaseDataDb() { m_writer.Release(IntakeWriter::Local); }

signals:
    // The map's real-time message: a stored record's 16 values.
    void realtimeValues(int FacIndex, const std::array<double, 16>& values);

private:
    // What the GUI thread keeps of a database the writer stores in.
    struct Target
    {
        QString description;
        QString caption;   // of its opening
        bool opened = false;
        bool failing = false;
        QString error;   // why, while it fails
        qint64 waiting = 0;
        QList<KeptForOther> keptForOthers;
    };

    // A record of the pass, waiting to be announced and checked.
    struct Pending
    {
        int FacIndex;
        std::array<double, 16> values;
        QString timeText;
    };

    void OpenTarget(IntakeWriter::Target which, const DbConnectionSettings& settings, DbKind kind,
                    const QString& caption);
    // Hands the records queued in this pass of the event loop to the writer,
    // unless a station delete is under way.
    void HandOverQueued();
    // Hands them over even when there are none; returns the hand-over's
    // number, which covers everything handed over before.
    quint64 HandOver();
    // Hands over what waited for a station delete.
    void HandOverDeferred();
    // The writer's word on a station delete.
    void FinishDelete(const StationRemoval::Outcome& out);
    // Whether readings wait here for a delete: its numbers are not settled.
    bool Holding() const { return m_delete && !m_delete->moved; }
    // At the end, while the data database has not said whether it took the
    // delete: what waits here is kept for the next start.
    void KeepHeld();
    // The log's line on a delete that the databases did not all take at once.
    void LogCarried(const StationRemoval::Outcome& out);
    // The log's line on a delete refused, as the operator reads it in the box.
    void LogRefusal(const StationRemoval::Outcome& out);
    // A station's history records as the writer takes them; records whose
    // time the calendar lacks are told in the log.
    HistoryBatch BatchOf(int FacIndex, const QList<COneData>& batch);
    void HandOverBatch(int FacIndex, HistoryBatch batch, std::function<void()> kept);
    // The station is gone from the databases: its curve buffer goes, the
    // later ones move down, and so do the records and batches not handed
    // over yet; the deleted station's go (`ownRowsGo`) or take number 0, as
    // its stored rows did. The downloads that wait for a batch to be kept are
    // told under the numbers after the change; the deleted station's is no
    // more told. Returns how many of the station's readings waited here.
    qint64 FollowRemoval(int FacIndex, bool ownRowsGo);
    // The log's lines of a station delete done: its readings counted.
    void LogDelete(const StationRemoval::Outcome& out, qint64 waitedHere);
    // The writer's reports since the last call: the records of each finished
    // hand-over go to the map and the alarm check, a station delete it
    // decided is finished, and failed openings are shown.
    void ActOnReports();
    // A run of failures is reported once in the log, and the frame's store
    // status follows the number of readings that wait.
    void TellStoreResult(Target& target, const IntakeWriter::Result& result);
    // The writer's word on history: held downloads go on when it says they may.
    void ActOnHistoryReports(const IntakeWriter::Reports& reports);
    void PauseDownload(int FacIndex);
    void ResumeDownload(int FacIndex);
    void ShowStoreStatus();
    QString ResolveSoundPath(const QString& path) const;
    // The station's name for the log, its number when it has none.
    QString StationName(int FacIndex) const;
    // Name and unit of a catalogue (101 … 499) or user element (501 on).
    bool FindElement(int code, int FacIndex, QString& name, QString& unit) const;
    // The snapshot's view of the stations, made again when the station list,
    // the catalogue or the language changed; null when the snapshot is off.
    std::shared_ptr<const IntakeWriter::XmlView> XmlView();

    StationRegistry& m_registry;
    FrameStatus& m_status;
    const ProgramFolder m_folder;
    CLogFile& m_log;
    std::function<void(const COneData&, int)> m_forward;
    AlarmPopups* m_popups = nullptr;
    SoundService* m_sound = nullptr;
    AlarmSmsSender* m_sms = nullptr;
    AlarmEpisodes* m_episodes = nullptr;
    bool m_xmlOn = false;
    QString m_xmlPath;
    Target m_local;
    Target m_web;
    // Made at a station's first record, not at the program's start. Until
    // then a station's curve is m_noCurve.
    std::vector<std::unique_ptr<CurveBuffer>> m_curves;
    CurveBuffer m_noCurve;
    QTimer m_alarmSound;
    // What the snapshot needs of the stations and their elements, by the
    // generations it was made from.
    std::shared_ptr<const IntakeWriter::XmlView> m_xmlView;
    std::array<quint64, 3> m_xmlMadeFrom{~quint64(0), 0, 0};
    QList<IntakeWriter::Reading> m_rows;
    QList<Pending> m_pending;
    bool m_handOverPosted = false;
    // Passes handed to the writer, by hand-over number, oldest first.
    QList<std::pair<quint64, QList<Pending>>> m_handedOver;
    // The station delete under way; meanwhile the records stay in the pass
    // and the history batches here.
    struct PendingDelete
    {
        StationRemoval::Request request;
        DeleteDone done;
        bool moved = false;   // the numbers after it hold here
        std::optional<StationRemoval::Outcome> carried;   // its last word while not settled everywhere
    };
    std::optional<PendingDelete> m_delete;
    // History batches the last run kept for the delete, handed over with the records that waited.
    QList<HistoryBatch> m_heldBatches;
    bool m_heldFromFile = false;   // the records and batches waiting here came from that file
    struct DeferredBatch
    {
        int FacIndex = 0;
        QList<COneData> records;
        std::function<void()> kept;
    };
    QList<DeferredBatch> m_deferredBatches;
    // What runs once the data file's connection is closed for a hold.
    QList<std::function<void()>> m_onHeld;
    // The history batches not kept yet, by their number, and those kept
    // whose download waits until a station may be asked again.
    struct WaitingBatch
    {
        int FacIndex = 0;
        std::function<void()> kept;
    };
    QHash<quint64, WaitingBatch> m_historyWaiting;
    QList<WaitingBatch> m_historyKept;
    bool m_historyMayBeAsked = true;
    // The stations whose download was told paused and not yet going on.
    QSet<int> m_historyPaused;
    // A station's alarm settings, channel elements and decimals as the alarm
    // check takes them, by station number - 1, and the generations of the
    // stations and elements they were read from.
    struct AlarmBasis
    {
        std::array<quint64, 2> madeFrom{~quint64(0), ~quint64(0)};
        std::array<CAlarmConfig, 16> configs;
        std::array<int, 16> codes{};
        std::array<int, 16> decimals{};
    };
    std::vector<AlarmBasis> m_alarmBases;
    // Declared last, so destroyed first: its thread has stopped before the rest goes.
    IntakeWriter m_writer;
};
