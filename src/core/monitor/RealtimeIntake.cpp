/*
 * Takes realtime and history records from the GUI thread, fills the station curve buffers, and
 * queues the readings for the IntakeWriter, which stores them in the local and web databases and
 * reports back through reportsReady. Realtime readings go over in passes keyed by the writer's
 * tickets; only once a pass's ticket is reported finished are its values emitted and its alarms
 * checked, driving pop-ups, sound and SMS. While a station delete is held, new records wait; after
 * the removal, FollowRemoval renumbers what waits. Undecided deletes can save those records to a
 * file that ResumeDelete reloads on the next start. Store failures, paused history downloads and
 * delete states are logged and summarised on the status bar.
 */
#include "core/monitor/RealtimeIntake.h"

#include "core/common/CommonHelpers.h"
#include "core/common/GuiThread.h"
#include "core/common/LogFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/monitor/AlarmCheck.h"
#include "core/monitor/AlarmEpisodes.h"
#include "core/monitor/AlarmOutputs.h"
#include "core/monitor/HeldReadings.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/MonitorIds.h"
#include "core/monitor/MonitorLog.h"
#include "core/monitor/RealtimeXml.h"
#include "core/registry/ChannelElementText.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationRegistry.h"


#include <QUuid>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The platform's shortest timer period: a duration of 0 does not spin.
constexpr int kMinTimerMs = 10;

// A delete's outcome as the operator reads it: the databases it names in the
// words of the program's language (the writer names them language-free).
StationRemoval::Outcome InOperatorsWords(StationRemoval::Outcome out)
{
    const int language = Session::Current().language;
    out.database = DbConnectionSettings::Described(out.database, language);
    // The own-row entries and the unfinished list carry database names too, so each is rewritten
    // and the log and status texts all name databases the same way.
    for (StationRemoval::OwnRows& own : out.own)
        own.database = DbConnectionSettings::Described(own.database, language);
    for (QString& database : out.unfinished)
        database = DbConnectionSettings::Described(database, language);
    return out;
}

} // namespace

// The writer's language is taken from the session once, here; later language changes reach only
// the texts built in this class.
RealtimeIntake::RealtimeIntake(StationRegistry& registry, FrameStatus& status, const ProgramFolder& folder,
                               CLogFile& log, QObject* parent)
    : QObject(parent)
    , m_registry(registry)
    , m_status(status)
    , m_folder(folder)
    , m_log(log)
    , m_curves(kCurveBuffers)
    , m_writer(folder, log, Session::Current().language)
{
    // Every writer report goes through ActOnReports; WaitForWriter calls it directly as well.
    connect(&m_writer, &IntakeWriter::reportsReady, this, &RealtimeIntake::ActOnReports);
    // A coarse timer is enough: it only bounds how long an alarm sound plays.
    m_alarmSound.setTimerType(Qt::CoarseTimer);
    // The timer is not stopped at expiry: it goes on stopping any alarm sound
    // still playing every period, until an alarm arms it anew.
    connect(&m_alarmSound, &QTimer::timeout, this, [this] {
        // Without a sound module the timer still fires but does nothing.
        if (m_sound)
            m_sound->StopAll();
    });
}

RealtimeIntake::~RealtimeIntake()
{
    // The end cuts a station delete under way short: the writer ends the step
    // it is in, and says what came of it. What waited for it goes under the
    // numbers they have now; the writer's end stores or spools it - unless
    // those numbers are not settled, when it is kept for the next start.
    if (m_delete) {
        // Stop's removal outcomes are walked in order; once a refusal has cleared the delete,
        // later entries are ignored.
        for (const StationRemoval::Outcome& reported : m_writer.Stop().removals) {
            if (!m_delete)
                break;
            const StationRemoval::Outcome out = InOperatorsWords(reported);
            // The first Removed outcome renumbers what waits here and logs the counts; moved keeps
            // this from happening twice.
            if (out.result == StationRemoval::Result::Removed && !m_delete->moved) {
                m_delete->moved = true;
                LogDelete(out, FollowRemoval(out.request.FacIndex, out.request.deleteOwnRows));
            } else if (out.result == StationRemoval::Result::Unknown) {
                // An undecided outcome is kept so the held data below is saved under this delete's
                // id.
                m_delete->carried = out;
            } else if (out.result == StationRemoval::Result::Refused) {
                LogRefusal(out);
                m_delete.reset();
            }
        }
        // If data is still held back, an undecided or unfinished delete keeps it on file for the
        // next start; otherwise only the cut-short delete is logged.
        if (Holding()) {
            if (m_delete->carried)
                KeepHeld();
            else
                m_log.WriteLog(LoadResString(MonitorIds::kStrStationDeleteEnded).arg(m_delete->request.name));
        }
    }
    // After KeepHeld has emptied the queues this returns at once, so saved data is not also handed
    // over.
    HandOverDeferred();
}

DbConnectionSettings RealtimeIntake::WebDataDbSettings(const ProgramFolder& folder)
{
    // The web data database is a SQLite file at a fixed path inside the program folder.
    return DbConnectionSettings::SqliteFile(folder.Path(u"Web/data/dat.db"));
}

void RealtimeIntake::SetDBConn(const DbConnectionSettings& data)
{
    // The caption becomes the title of the message box shown if this open fails.
    OpenTarget(IntakeWriter::Local, data, DbKind::Data, u"CCurDataFormView::SetDBConn"_s);
}

void RealtimeIntake::SetWebDBConn(const DbConnectionSettings& web)
{
    OpenTarget(IntakeWriter::Web, web, DbKind::WebData, u"CCurDataFormView::SetWebDBConn"_s);
}

void RealtimeIntake::OpenTarget(IntakeWriter::Target which, const DbConnectionSettings& settings, DbKind kind,
                                const QString& caption)
{
    // The writer takes it after what was handed over before.
    HandOverQueued();
    Target& target = which == IntakeWriter::Local ? m_local : m_web;
    target.description = settings.Describe(Session::Current().language);
    target.caption = caption;
    // Not opened until an Opened report from the writer says so; the failing flag restarts so the
    // next failure is logged again.
    target.opened = false;
    target.failing = false;
    m_writer.Open(which, settings, kind);
}

bool RealtimeIntake::Opened(IntakeWriter::Target which) const
{
    return (which == IntakeWriter::Local ? m_local : m_web).opened;
}

void RealtimeIntake::SetXmlOutput(bool on, const QString& path)
{
    // XmlView yields nothing while output is off or the path is empty, so no XML is written then.
    m_xmlOn = on;
    m_xmlPath = path;
}

void RealtimeIntake::OnRealtimeRecord(int FacIndex, const COneData& record)
{
    GuiThread::Assert(Q_FUNC_INFO);
    // The time text is made once and serves the curve, the stored row and the alarm check.
    const QString timeText = IntakeText::RecordTimeText(record);
    // The forward hook sees each record before it is queued, even one for an unknown station.
    if (m_forward)
        m_forward(record, FacIndex);
    QueueRealtimeRecord(FacIndex, record.value.data(), record.dots.data(), timeText);
}

void RealtimeIntake::StoreHistoryRecords(int FacIndex, const QList<COneData>& batch)
{
    // No kept callback: nothing is told when this batch is stored.
    StoreHistoryBatch(FacIndex, batch, {});
}

void RealtimeIntake::StoreHistoryBatch(int FacIndex, const QList<COneData>& batch, std::function<void()> kept)
{
    // While holding, the raw records wait; they become a HistoryBatch only when handed over, so a
    // batch renumbered by FollowRemoval is typed by the station it then belongs to.
    if (Holding()) {
        m_deferredBatches.append(DeferredBatch{FacIndex, batch, std::move(kept)});
        return;
    }
    HandOverBatch(FacIndex, BatchOf(FacIndex, batch), std::move(kept));
}

HistoryBatch RealtimeIntake::BatchOf(int FacIndex, const QList<COneData>& batch)
{
    const CStationRecord* station = m_registry.Stations().Station(FacIndex);
    // A missing station counts as not an evaporation station.
    const bool evaporation = station && station->FacType == HistoryStore::kEvaporationStation;
    QStringList impossible;
    // From lists the time texts of rows that cannot be stored; each is logged, with "-" when the
    // local database has no description.
    HistoryBatch rows = HistoryBatch::From(FacIndex, evaporation, batch, &impossible);
    for (const QString& timeText : impossible) {
        m_log.WriteLog(LoadResString(MonitorIds::kStrHistoryRowFailed)
                           .arg(timeText, QString::number(FacIndex),
                                m_local.description.isEmpty() ? u"-"_s : m_local.description, timeText));
    }
    return rows;
}

void RealtimeIntake::HandOverBatch(int FacIndex, HistoryBatch batch, std::function<void()> kept)
{
    // The ticket keys m_historyWaiting, so later historyInMemory and historyKept reports can find
    // the station and its callback.
    const quint64 ticket = m_writer.HandOverHistory(std::move(batch));
    m_historyWaiting.insert(ticket, WaitingBatch{FacIndex, std::move(kept)});
}

bool RealtimeIntake::HistoryMayBeAsked(int FacIndex)
{
    // A station told no is paused (and logged once) here; the flag is refreshed by every report.
    if (!m_historyMayBeAsked)
        PauseDownload(FacIndex);
    return m_historyMayBeAsked;
}

void RealtimeIntake::QueueRealtimeRecord(int FacIndex, const double values[16], const int decimals[16],
                                         const QString& timeText)
{
    // A record of an unknown station is dropped entirely: not shown, stored or checked.
    if (!m_registry.Stations().Station(FacIndex))
        return;
    // Curve returns null outside 1..kCurveBuffers; such records are stored but not drawn.
    if (CurveBuffer* curve = Curve(FacIndex)) {
        curve->valid = true;
        curve->Append(values, timeText);
    }
    IntakeWriter::Reading reading;
    reading.row.idfac = FacIndex;
    reading.row.time = WallClockFromText(timeText);
    std::copy_n(values, 16, reading.row.values.begin());
    std::copy_n(decimals, 16, reading.decimals.begin());
    // The values are kept apart from the stored row, for emitting and alarm checks once the writer
    // reports the pass.
    m_pending.append(Pending{FacIndex, reading.row.values, timeText});
    // A record whose time cannot be stored is still shown and checked.
    if (reading.row.time.isValid())
        m_rows.append(reading);
    // One HandOverQueued is posted per burst: every record queued before it runs goes over in a
    // single pass.
    if (!m_handOverPosted) {
        m_handOverPosted = true;
        QMetaObject::invokeMethod(this, &RealtimeIntake::HandOverQueued, Qt::QueuedConnection);
    }
}

void RealtimeIntake::WaitForWriter()
{
    // Again for what waited for a station delete and went over once it was decided.
    do {
        // Repeats until every handed-over pass is reported and any delete under way has finished
        // or been carried as undecided or unfinished.
        HandOverQueued();
        m_writer.WaitIdle();
        ActOnReports();
    } while (!m_handedOver.isEmpty() || (m_delete && !m_delete->carried));
}

void RealtimeIntake::HandOverQueued()
{
    // Cleared first, so a record queued after an early return posts a new call.
    m_handOverPosted = false;
    // Held records stay queued; HandOverDeferred sends them once the delete is decided.
    if (m_pending.isEmpty() || Holding())
        return;
    HandOver();
}

quint64 RealtimeIntake::HandOver()
{
    // Called with possibly empty queues, e.g. from DeleteStation, which still yields a ticket that
    // orders what follows.
    const quint64 ticket = m_writer.HandOver(std::exchange(m_rows, {}), XmlView(), m_xmlPath);
    // Tickets are taken as ordered: ActOnReports releases a pass once reports.lastFinished reaches
    // its ticket.
    m_handedOver.append({ticket, std::exchange(m_pending, {})});
    return ticket;
}

void RealtimeIntake::HandOverDeferred()
{
    // Nothing waiting means no empty pass is handed over.
    if (m_deferredBatches.isEmpty() && m_heldBatches.isEmpty() && m_pending.isEmpty() && m_rows.isEmpty())
        return;
    // Batches read back from the held file go first, already converted; deferred batches follow
    // and are converted now, under the current numbers.
    for (HistoryBatch& batch : std::exchange(m_heldBatches, {})) {
        const int FacIndex = batch.FacIndex;
        HandOverBatch(FacIndex, std::move(batch), {});
    }
    for (DeferredBatch& batch : std::exchange(m_deferredBatches, {}))
        StoreHistoryBatch(batch.FacIndex, batch.records, std::move(batch.kept));
    HandOver();
    // What the last run kept for the delete is with the writer now.
    if (std::exchange(m_heldFromFile, false))
        HeldReadings::Remove(HeldReadings::Path(m_folder));
}

bool RealtimeIntake::DeleteStation(const StationRemoval::Request& request, DeleteDone done)
{
    GuiThread::Assert(Q_FUNC_INFO);
    // One delete at a time: a second request is refused while one is under way.
    if (m_delete)
        return false;
    StationRemoval::Request named = request;
    if (named.id.isEmpty())
        named.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_delete = PendingDelete{named, std::move(done), false, std::nullopt};
    // What was taken so far goes first, under the numbers it was taken with.
    HandOver();
    // The removal is handed over after the pass above, so the writer stores those readings first.
    m_writer.HandOverRemoval(named);
    return true;
}

void RealtimeIntake::ResumeDelete(const StationRemovalRecord& record, DeleteDone done)
{
    GuiThread::Assert(Q_FUNC_INFO);
    const StationRemoval::Request request{record.FacIndex, record.count, record.deleteOwnRows, record.name, record.id};
    // A removal already committed counts as moved: a Removed report will not renumber the queues
    // again.
    m_delete = PendingDelete{request, std::move(done), record.dataCommitted, std::nullopt};
    // Until the writer has tried it, the delete waits for the database it names.
    StationRemoval::Outcome waiting;
    waiting.request = request;
    // A committed removal waits only for the data database, listed as unfinished; otherwise the
    // outcome is undecided.
    waiting.result = record.dataCommitted ? StationRemoval::Result::Removed : StationRemoval::Result::Unknown;
    waiting.database = record.data;
    if (record.dataCommitted)
        waiting.unfinished.append(record.data);
    m_delete->carried = InOperatorsWords(waiting);
    m_log.WriteLog(LoadResString(MonitorIds::kStrDeleteResumed).arg(record.name));
    // A committed removal reads no held readings back and skips the status refresh.
    if (record.dataCommitted)
        return;
    QString error;
    const QString path = HeldReadings::Path(m_folder);
    // Load is keyed by the delete id; an empty result without error text is passed over silently,
    // only a read error is logged.
    if (std::optional<HeldReadings> held = HeldReadings::Load(path, record.id, &error)) {
        // Held rows go before any queued since start, keeping the readings in time order.
        m_rows = held->rows + m_rows;
        m_heldBatches = held->batches;
        // Marks the file for removal once HandOverDeferred has passed its contents to the writer.
        m_heldFromFile = true;
    } else if (!error.isEmpty()) {
        m_log.WriteLog(LoadResString(MonitorIds::kStrHeldUnreadable).arg(path, error));
    }
    ShowStoreStatus();
}

void RealtimeIntake::FinishDelete(const StationRemoval::Outcome& reported)
{
    // Reports arriving with no delete under way are ignored.
    if (!m_delete)
        return;
    const StationRemoval::Outcome out = InOperatorsWords(reported);
    PendingDelete& pending = *m_delete;
    const std::optional<StationRemoval::Outcome> before = pending.carried;
    bool moved = false;
    switch (out.result) {
    case StationRemoval::Result::Unknown:
        // An undecided result is logged only when it differs from the one carried, so retries do
        // not repeat the warning.
        if (!before || before->result != out.result)
            LogCarried(out);
        pending.carried = out;
        break;
    case StationRemoval::Result::Removed:
        // Only the first Removed report renumbers the queues; later ones report the databases
        // still unfinished.
        if (!pending.moved) {
            pending.moved = moved = true;
            LogDelete(out, FollowRemoval(out.request.FacIndex, out.request.deleteOwnRows));
        }
        if (!out.Finished()) {
            // Logged only on a change of result or unfinished list; e.g. ["web"] then ["web"] logs
            // once.
            if (!before || before->result != out.result || before->unfinished != out.unfinished)
                LogCarried(out);
            pending.carried = out;
        } else if (before) {
            // The finish is logged only if an earlier undecided or unfinished state was shown.
            m_log.WriteLog(LoadResString(MonitorIds::kStrDeleteFinished).arg(out.request.name));
        }
        break;
    case StationRemoval::Result::Refused:
        LogRefusal(out);
        break;
    case StationRemoval::Result::Ended:
        break;
    }
    // Copied first: resetting m_delete destroys the pending delete and its callback.
    const DeleteDone done = pending.done;
    // Undecided and unfinished outcomes keep the delete; refused, ended or finished ones clear it.
    if (out.result == StationRemoval::Result::Refused || out.result == StationRemoval::Result::Ended
        || out.Finished())
        m_delete.reset();
    ShowStoreStatus();
    // moved tells the caller whether this report was the one that renumbered the queues.
    if (done)
        done(out, moved);
    // Under the numbers they were taken with when those stay, else the new ones.
    if (!Holding())
        HandOverDeferred();
}

void RealtimeIntake::LogDelete(const StationRemoval::Outcome& out, qint64 waitedHere)
{
    // One line per database in out.own; e.g. 120 rows removed there and 3 readings waiting here
    // logs 123.
    const unsigned id = out.request.deleteOwnRows ? MonitorIds::kStrStationDeletedRows
                                                  : MonitorIds::kStrStationDeletedKept;
    // What waited here goes to both databases.
    for (const StationRemoval::OwnRows& own : out.own)
        m_log.WriteLog(LoadResString(id).arg(out.request.name, QString::number(own.rows + waitedHere), own.database));
}

void RealtimeIntake::LogCarried(const StationRemoval::Outcome& out)
{
    // Undecided outcomes and unfinished removals get different texts; both go to the log file and
    // standard error.
    const QString text = out.result == StationRemoval::Result::Unknown
        ? LoadResString(MonitorIds::kStrDeleteUnknown).arg(out.request.name, out.database, out.error)
        : LoadResString(MonitorIds::kStrDeleteUnfinished).arg(out.request.name, out.database, out.error);
    m_log.WriteLog(text);
    qCWarning(lcIntake).noquote() << text;
}

void RealtimeIntake::LogRefusal(const StationRemoval::Outcome& out)
{
    // Three texts: rows waiting for another database, rows waiting here, or a plain refusal, with
    // "-" for an unnamed database.
    const QString where = out.database.isEmpty() ? u"-"_s : out.database;
    QString text;
    if (out.forOther)
        text = LoadResString(MonitorIds::kStrDeleteRefusedForOther).arg(out.request.name, QString::number(out.waiting), where);
    else if (out.waiting > 0)
        text = LoadResString(MonitorIds::kStrDeleteRefusedWaiting).arg(out.request.name, QString::number(out.waiting), where, out.error);
    else
        text = LoadResString(MonitorIds::kStrDeleteRefused).arg(out.request.name, where, out.error);
    m_log.WriteLog(text);
}

void RealtimeIntake::KeepHeld()
{
    // Needs a delete under way: its id keys the saved file.
    HeldReadings held;
    held.deleteId = m_delete->request.id;
    held.rows = std::exchange(m_rows, {});
    held.batches = std::exchange(m_heldBatches, {});
    // Deferred batches are converted now, under the numbers they have at shutdown.
    for (const DeferredBatch& batch : std::exchange(m_deferredBatches, {}))
        held.batches.append(BatchOf(batch.FacIndex, batch.records));
    // Values waiting to be shown are dropped; they are neither shown nor checked.
    m_pending.clear();
    m_heldFromFile = false;
    const QString path = HeldReadings::Path(m_folder);
    // With nothing to keep, a stale file from an earlier run is removed instead.
    if (held.Count() == 0) {
        HeldReadings::Remove(path);
        return;
    }
    QString error;
    const QString name = m_delete->request.name;
    // Whether saved or lost, the count is told on the log and on standard error.
    const QString text = held.Save(path, &error)
        ? LoadResString(MonitorIds::kStrDeleteHeldKept).arg(name, QString::number(held.Count()))
        : LoadResString(MonitorIds::kStrDeleteHeldLost).arg(name, QString::number(held.Count()), error);
    m_log.WriteLog(text);
    qCWarning(lcIntake).noquote() << text;
}

QString RealtimeIntake::DeleteState() const
{
    // Empty unless a delete is carried as undecided or unfinished.
    if (!m_delete || !m_delete->carried)
        return {};
    const StationRemoval::Outcome& c = *m_delete->carried;
    if (c.result == StationRemoval::Result::Unknown)
        return LoadResString(MonitorIds::kStrDeleteStateUnknown).arg(c.request.name, c.database);
    return LoadResString(MonitorIds::kStrDeleteStateUnfinished).arg(c.request.name, c.unfinished.join(u", "_s));
}

void RealtimeIntake::HoldDataDb(std::function<void()> closed)
{
    // Callbacks accumulate; all are run when the next report says the local target is held.
    m_onHeld.append(std::move(closed));
    m_writer.Hold(IntakeWriter::Local);
}

void RealtimeIntake::ActOnReports()
{
    const IntakeWriter::Reports reports = m_writer.CollectReports();
    for (const IntakeWriter::Result& r : reports.results)
        TellStoreResult(r.target == IntakeWriter::Local ? m_local : m_web, r);
    if (!reports.results.isEmpty())
        ShowStoreStatus();
    // History reports are handled before passes are released.
    ActOnHistoryReports(reports);
    // Each pass leaves the list before its records are checked: a pop-up
    // that runs the event loop may come back here.
    while (!m_handedOver.isEmpty() && m_handedOver.constFirst().first <= reports.lastFinished) {
        const QList<Pending> pass = m_handedOver.takeFirst().second;
        // All values of a pass are emitted before any of its alarms is checked.
        for (const Pending& p : pass)
            emit realtimeValues(p.FacIndex, p.values);
        for (const Pending& p : pass)
            CheckAlarms(p.values.data(), p.FacIndex, p.timeText);
    }
    // Delete outcomes come after the passes of this report.
    for (const StationRemoval::Outcome& out : reports.removals)
        FinishDelete(out);
    // A hold is taken after the passes handed over before it: answered after them.
    if (reports.held.contains(IntakeWriter::Local)) {
        for (const std::function<void()>& closed : std::exchange(m_onHeld, {}))
            closed();
    }
    for (const IntakeWriter::Opened& opened : reports.opened) {
        Target& target = opened.target == IntakeWriter::Local ? m_local : m_web;
        target.opened = opened.ok;
        // The status bar is redrawn only when the count kept for others changes.
        if (target.keptForOthers != opened.keptForOthers) {
            target.keptForOthers = opened.keptForOthers;
            ShowStoreStatus();
        }
        if (!opened.ok)
            ShowMessage(opened.error, target.caption, MB_OK);
    }
}

void RealtimeIntake::ActOnHistoryReports(const IntakeWriter::Reports& reports)
{
    // Each report's answer replaces the last; HistoryMayBeAsked reads it between reports.
    m_historyMayBeAsked = reports.historyMayBeAsked;
    for (quint64 ticket : reports.historyInMemory) {
        const auto it = m_historyWaiting.constFind(ticket);
        if (it != m_historyWaiting.cend())
            PauseDownload(it->FacIndex);
    }
    for (quint64 ticket : reports.historyKept) {
        const auto it = m_historyWaiting.constFind(ticket);
        if (it != m_historyWaiting.cend())
            m_historyKept.append(m_historyWaiting.take(ticket));
    }
    if (!m_historyMayBeAsked) {
        // While asking is refused, every station with a kept batch stays paused.
        for (const WaitingBatch& batch : std::as_const(m_historyKept))
            PauseDownload(batch.FacIndex);
        return;
    }
    // A download goes on only now; what it does may come back here.
    for (const WaitingBatch& batch : std::exchange(m_historyKept, {})) {
        ResumeDownload(batch.FacIndex);
        if (batch.kept)
            batch.kept();
    }
    // The stations that were not asked meanwhile are asked again at their next turn.
    for (int FacIndex : QSet<int>(m_historyPaused))
        ResumeDownload(FacIndex);
}

// Told once however long it lasts; on standard error too, as the log file
// may be on the disk that is full.
void RealtimeIntake::PauseDownload(int FacIndex)
{
    // Already paused: nothing is logged again.
    if (m_historyPaused.contains(FacIndex))
        return;
    m_historyPaused.insert(FacIndex);
    const QString text = LoadResString(MonitorIds::kStrDownloadPaused).arg(StationName(FacIndex));
    m_log.WriteLog(text);
    qCWarning(lcIntake).noquote() << text;
}

void RealtimeIntake::ResumeDownload(int FacIndex)
{
    // Only a station actually paused is logged as going on.
    if (!m_historyPaused.remove(FacIndex))
        return;
    const QString text = LoadResString(MonitorIds::kStrDownloadGoesOn).arg(StationName(FacIndex));
    m_log.WriteLog(text);
    qCInfo(lcIntake).noquote() << text;
}

void RealtimeIntake::TellStoreResult(Target& target, const IntakeWriter::Result& result)
{
    const QString where = target.description.isEmpty() ? u"-"_s : target.description;
    // The waiting count is kept on both success and failure for the status bar.
    target.waiting = result.waiting;
    if (result.ok) {
        // Recovery is logged only after a failure and only if rows came back.
        if (target.failing && result.recovered > 0)
            m_log.WriteLog(LoadResString(MonitorIds::kStrStoreBack).arg(where, QString::number(result.recovered)));
        target.failing = false;
        target.error.clear();
        return;
    }
    // Without a connection and nothing waiting, the writer's error is replaced by the
    // not-connected text.
    const QString error = result.connected || result.waiting > 0 ? result.error
                                                                   : LoadResString(MonitorIds::kStrNotConnected);
    // The status bar shows the cause as it is now; the log the first.
    if (!error.isEmpty())
        target.error = error;
    // Logged and shown once per failure run; later failures only refresh the error.
    if (target.failing)
        return;
    target.failing = true;
    // Nothing is kept for a database that was never named: only the loss is told.
    const QString text = result.waiting > 0 ? LoadResString(MonitorIds::kStrStoreFailing).arg(where, error)
                                            : LoadResString(MonitorIds::kStrStoreFailed).arg(where, error);
    m_log.WriteLog(text);
    m_status.SetStatusText(text);
}

void RealtimeIntake::ShowStoreStatus()
{
    // Short, for the status bar, with the cause of the database that fails
    // (a server that does not answer, a locked file); the log says more.
    QStringList parts;
    // Parts in order: delete state, rows waiting, rows kept for other databases, joined by "; ".
    if (const QString state = DeleteState(); !state.isEmpty())
        parts.append(state);
    if (const qint64 waiting = WaitingRows(); waiting > 0) {
        // "Cannot store" only while a database fails; else what waits is on its way.
        const bool failing = m_local.failing || m_web.failing;
        QString text = LoadResString(failing ? MonitorIds::kStrStoreWaiting : MonitorIds::kStrStoreDraining).arg(waiting);
        for (const Target* target : {&m_local, &m_web}) {
            // Each failing target wraps the text with its cause; with both failing, the web cause
            // wraps the local one.
            if (target->failing && !target->error.isEmpty())
                text = LoadResString(MonitorIds::kStrStoreWaitingWhy).arg(text, target->description, target->error);
        }
        parts.append(text);
    }
    for (const KeptForOther& other : KeptForOthers())
        parts.append(LoadResString(MonitorIds::kStrWaitingForOther)
                         .arg(QString::number(other.rows),
                              DbConnectionSettings::Described(other.database, Session::Current().language)));
    m_status.SetStoreStatus(parts.join(u"; "_s));
}

void RealtimeIntake::WriteRealtimeXml()
{
    // A null view when XML output is off is passed on as is.
    m_writer.HandOverXml(XmlView(), m_xmlPath);
}

std::shared_ptr<const IntakeWriter::XmlView> RealtimeIntake::XmlView()
{
    if (!m_xmlOn || m_xmlPath.isEmpty())
        return {};
    const COperateEqu& equ = m_registry.Stations();
    // The view is rebuilt when the stations, the element catalogue or the language change.
    const std::array<quint64, 3> madeFrom{equ.Generation(), m_registry.Catalogue().Generation(),
                                          quint64(Session::Current().language)};
    if (m_xmlView && madeFrom == m_xmlMadeFrom)
        return m_xmlView;
    // A change of the stations makes the writer drop its XML rows, which may name stations by old
    // numbers.
    if (madeFrom[0] != m_xmlMadeFrom[0])
        m_writer.ForgetXmlRows();
    m_xmlMadeFrom = madeFrom;
    auto view = std::make_shared<IntakeWriter::XmlView>();
    view->texts = RealtimeXml::Writer::RunningLanguageTexts();
    view->stations.reserve(equ.count());
    // Stations are numbered from 1 to count; missing numbers are skipped.
    for (int i = 1; i <= equ.count(); ++i) {
        const CStationRecord* record = equ.Station(i);
        if (!record)
            continue;
        RealtimeXml::StationInfo info;
        info.FacIndex = i;
        info.name = record->FacName;
        record->GetChannelElements(info.codes.data());
        for (int code : info.codes) {
            const quint64 key = IntakeWriter::XmlView::ElementKey(code, i);
            // Each code and station pair is looked up once, however many channels use it.
            if (view->elements.contains(key))
                continue;
            IntakeWriter::XmlView::Element e;
            e.found = FindElement(code, i, e.name, e.unit);
            view->elements.insert(key, e);
        }
        view->stations.append(info);
    }
    m_xmlView = std::move(view);
    return m_xmlView;
}

void RealtimeIntake::CheckAlarms(const double values[16], int FacIndex, const QString& timeText)
{
    const CStationRecord* station = m_registry.Stations().Station(FacIndex);
    if (!station)
        return;
    AlarmInput in;
    // What the check needs of the station is read from its record once per
    // change of the stations or the elements, not for every record.
    const std::array<quint64, 2> madeFrom{m_registry.Stations().Generation(), m_registry.Catalogue().Generation()};
    // The bases grow to cover the station; e.g. station 5 with 3 bases resizes to 5, slot 4
    // holding station 5.
    if (FacIndex > int(m_alarmBases.size()))
        m_alarmBases.resize(size_t(FacIndex));
    AlarmBasis& basis = m_alarmBases[size_t(FacIndex - 1)];
    // Configs, codes and decimals are reread only when a generation differs from the one the basis
    // was built from.
    if (basis.madeFrom != madeFrom) {
        station->GetAlarmConfigs(basis.configs.data());
        station->GetChannelElements(basis.codes.data());
        m_registry.GetChannelDecimals(basis.codes.data(), basis.decimals.data(), FacIndex);
        basis.madeFrom = madeFrom;
    }
    in.configs = basis.configs;
    in.codes = basis.codes;
    in.decimals = basis.decimals;
    std::copy_n(values, 16, in.values.begin());
    in.stationName = station->FacName;
    in.timeText = timeText;
    in.findElement = [this, FacIndex](int code, QString& name, QString& unit) {
        return FindElement(code, FacIndex, name, unit);
    };
    AlarmOutcome out = EvaluateAlarms(in);
    // Recipients are asked only with an SMS module and a non-empty text.
    const QStringList numbers = m_sms && !out.smsText.isEmpty() ? m_sms->Recipients() : QStringList();
    // With an episodes file, Apply decides the messages; without, every recipient gets one
    // message.
    if (m_episodes) {
        m_episodes->Apply(FacIndex, out, numbers);
    } else {
        for (const QString& number : numbers)
            out.messages.push_back(AlarmMessage{0, FacIndex, number, out.smsText, 0});
    }
    for (int c = 0; c < 16; ++c) {
        // Without a pop-up module nothing is shown or hidden.
        if (!m_popups)
            break;
        if (out.popUp[c] == AlarmOutcome::PopUp::Show)
            m_popups->ShowAlarm(FacIndex, c, out.texts[c]);
        else if (out.popUp[c] == AlarmOutcome::PopUp::Hide)
            m_popups->HideAlarm(FacIndex, c);
    }
    if (out.playSound) {
        // Restarted by each alarm; a 30 s duration runs 30000 ms, and 0 falls to kMinTimerMs.
        m_alarmSound.start(std::max(out.durationSeconds * 1000, kMinTimerMs));
        // A sound file that fails to play falls back to the built-in sound.
        if (m_sound && !m_sound->PlayLooped(ResolveSoundPath(out.wavFile)))
            m_sound->PlayBuiltInLooped();
    }
    for (const AlarmMessage& message : out.messages)
        m_sms->SendAlarmSms(message);
}

QString RealtimeIntake::StationName(int FacIndex) const
{
    const CStationRecord* station = m_registry.Stations().Station(FacIndex);
    // An unknown station is named by its number.
    return station ? station->FacName : QString::number(FacIndex);
}

bool RealtimeIntake::FindElement(int code, int FacIndex, QString& name, QString& unit) const
{
    return FindChannelElement(m_registry, code, FacIndex, name, unit);
}

QString RealtimeIntake::ResolveSoundPath(const QString& path) const
{
    // Relative paths name files of the program folder, as the settings write them.
    return m_folder.Resolve(path);
}

const CurveBuffer* RealtimeIntake::Curve(int FacIndex) const
{
    if (FacIndex < 1 || FacIndex > int(m_curves.size()))
        return nullptr;
    const auto& curve = m_curves[size_t(FacIndex - 1)];
    // A station never drawn shares the empty m_noCurve instead of allocating a buffer.
    return curve ? curve.get() : &m_noCurve;
}

CurveBuffer* RealtimeIntake::Curve(int FacIndex)
{
    if (FacIndex < 1 || FacIndex > int(m_curves.size()))
        return nullptr;
    auto& curve = m_curves[size_t(FacIndex - 1)];
    if (!curve)
        curve = std::make_unique<CurveBuffer>(m_noCurve);
    return curve.get();
}

qint64 RealtimeIntake::FollowRemoval(int FacIndex, bool ownRowsGo)
{
    // Counts the station's readings in the queued rows, deferred records and held batch rows;
    // values only waiting to be shown are not counted.
    qint64 waited = 0;
    for (const IntakeWriter::Reading& r : std::as_const(m_rows))
        waited += r.row.idfac == FacIndex ? 1 : 0;
    for (const DeferredBatch& b : std::as_const(m_deferredBatches))
        waited += b.FacIndex == FacIndex ? b.records.size() : 0;
    for (const HistoryBatch& b : std::as_const(m_heldBatches))
        waited += b.FacIndex == FacIndex ? b.rows.size() : 0;
    // The number a record of `idfac` has after the change; none when it goes.
    const auto moved = [&](int idfac) -> std::optional<int> {
        if (idfac != FacIndex)
            return idfac > FacIndex ? idfac - 1 : idfac;
        return ownRowsGo ? std::nullopt : std::optional<int>(0);
    };
    // The removed station's rows are dropped, or kept as station 0 when its own rows stay.
    m_rows.removeIf([&](const IntakeWriter::Reading& r) { return !moved(r.row.idfac); });
    for (IntakeWriter::Reading& r : m_rows)
        r.row.idfac = *moved(r.row.idfac);
    // A station that is gone is neither shown nor checked.
    m_pending.removeIf([FacIndex](const Pending& p) { return p.FacIndex == FacIndex; });
    for (Pending& p : m_pending)
        p.FacIndex = *moved(p.FacIndex);
    m_deferredBatches.removeIf([&](const DeferredBatch& b) { return !moved(b.FacIndex); });
    for (DeferredBatch& b : m_deferredBatches)
        b.FacIndex = *moved(b.FacIndex);
    m_heldBatches.removeIf([&](const HistoryBatch& b) { return !moved(b.FacIndex); });
    for (HistoryBatch& b : m_heldBatches)
        b.FacIndex = *moved(b.FacIndex);
    // A paused download is told pausing and going on under the station's
    // name after the change, whether its batch is with the writer or kept.
    m_historyWaiting.removeIf(
        [FacIndex](QHash<quint64, WaitingBatch>::iterator it) { return it->FacIndex == FacIndex; });
    for (WaitingBatch& b : m_historyWaiting)
        b.FacIndex = *moved(b.FacIndex);
    m_historyKept.removeIf([FacIndex](const WaitingBatch& b) { return b.FacIndex == FacIndex; });
    for (WaitingBatch& b : m_historyKept)
        b.FacIndex = *moved(b.FacIndex);
    QSet<int> paused;
    for (int p : std::as_const(m_historyPaused)) {
        if (p != FacIndex)
            paused.insert(*moved(p));
    }
    m_historyPaused = paused;
    if (FacIndex >= 1 && FacIndex <= int(m_curves.size())) {
        // Later stations' curves shift down one slot; an empty slot is appended so the count stays
        // kCurveBuffers.
        m_curves.erase(m_curves.begin() + (FacIndex - 1));
        m_curves.emplace_back();
    }
    return waited;
}
