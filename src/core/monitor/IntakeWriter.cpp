#include "core/monitor/IntakeWriter.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/IntakeSlot.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/MonitorIds.h"
#include "core/monitor/MonitorLog.h"
#include "core/monitor/SpoolFile.h"
#include "core/monitor/SpoolRoom.h"
#include "core/monitor/SpoolTag.h"
#include "core/monitor/StationRemovalItem.h"
#include "core/registry/StationRemovalRecord.h"
#include "core/storage/AnswerWatch.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QMutexLocker>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

using namespace Qt::StringLiterals;

quint64 IntakeWriter::XmlView::ElementKey(int code, int FacIndex)
{
    // Catalogue elements are the same for every station.
    return (quint64(quint32(code)) << 32) | quint32(code >= 101 && code <= 499 ? 0 : FacIndex);
}

// Everything here runs on the writer's thread, except HandOver, HandOverHistory,
// HandOverXml, HandOverRemoval, ForgetXmlRows and Collect, which the GUI thread calls
// under the lock, and End, which it calls before the last call it waits for.
class IntakeWriter::Worker : public QObject
{
public:
    explicit Worker(IntakeWriter& owner)
        : m_owner(owner), m_retry(this), m_run(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &Worker::Pass);
    }

    void SetBounds(const Bounds& bounds)
    {
        m_bounds = bounds;
        m_xmlFaults.SetPeriod(bounds.faultSummaryMs);
    }

    void Open(Target target, const DbConnectionSettings& settings, DbKind kind)
    {
        ResumeRemoval();
        IntakeSlot& slot = m_slots[target];
        m_settings[target] = settings;
        // Before its first session; whatever the slot learns of its server stays.
        if (!slot.IsConfigured())
            slot.GuardAnswers(m_watch, AnswerMs(), &m_ending);
        slot.Configure(settings, kind, target == Local ? u"realtime-intake"_s : u"realtime-intake-web"_s,
                       target == Local, SpoolOf(target, settings));
        // An end that came first leaves the spool to the next run, untried.
        if (m_ending)
            return;
        // A web copy that has yet to take a station delete is opened once it has.
        const bool held = target == Web && m_removal.HoldsWeb();
        if (held) {
            slot.Hold();
            m_removalHoldsWeb = true;
        }
        Opened opened{target, held || slot.Open(), QString(), {}};
        // An end that came meanwhile is served first.
        if (m_ending)
            return;
        if (!opened.ok)
            opened.error = slot.LastError();
        opened.keptForOthers = slot.KeptForOthers();
        {
            const QMutexLocker lock(&m_lock);
            m_opened.append(opened);
            // What an earlier run left in the spool goes first; and whether
            // history may be asked for is told anew.
            PostPass();
        }
        emit m_owner.reportsReady();
    }

    // The end: told from the GUI thread while the writer may be in a pass,
    // which then stores no more of the spool.
    void End() { m_ending = true; }

    // What was handed over goes the way of a pass, without a connection
    // attempt or a slice of the spool; then everything closes.
    void Finish()
    {
        Pass();
        for (IntakeSlot& slot : m_slots)
            slot.End();
        m_retry.stop();
        m_removal.Drop();
        // Batches that came before any database was named are kept nowhere.
        qint64 orphaned = 0;
        for (const HistoryBatch& batch : std::as_const(m_orphans))
            orphaned += batch.rows.size();
        if (orphaned > 0) {
            const QString text =
                LoadResString(MonitorIds::kStrHistoryLostAtEnd, m_owner.m_language).arg(QString::number(orphaned), u"-"_s);
            m_owner.m_log.WriteLog(text);
            qCWarning(lcIntake).noquote() << text;
        }
    }

    void Hold(Target target)
    {
        m_onHold[target] = true;
        m_slots[target].Hold();
        {
            const QMutexLocker lock(&m_lock);
            m_held.append(target);
        }
        emit m_owner.reportsReady();
    }

    void Release(Target target)
    {
        m_onHold[target] = false;
        m_slots[target].Release();
        const QMutexLocker lock(&m_lock);
        PostPass();
    }

    quint64 HandOver(QList<Reading>&& rows, std::shared_ptr<const XmlView>&& xml, const QString& xmlPath)
    {
        const QMutexLocker lock(&m_lock);
        const quint64 ticket = ++m_handed;
        if (m_rows.isEmpty())
            m_rows = std::move(rows);
        else
            m_rows.append(rows);
        // A hand-over without a view leaves the rebuild asked for before it.
        if (xml) {
            m_xml = std::move(xml);
            m_xmlPath = xmlPath;
        }
        PostPass();
        return ticket;
    }

    void HandOverXml(std::shared_ptr<const XmlView>&& xml, const QString& xmlPath)
    {
        const QMutexLocker lock(&m_lock);
        m_xml = std::move(xml);
        m_xmlPath = xmlPath;
        PostPass();
    }

    void HandOverRemoval(const StationRemoval::Request& request)
    {
        const QMutexLocker lock(&m_lock);
        m_handedRemoval = request;
        PostPass();
    }

    void ForgetXmlRows()
    {
        const QMutexLocker lock(&m_lock);
        m_forgetXml = true;
    }

    quint64 HandOverHistory(HistoryBatch&& batch)
    {
        const QMutexLocker lock(&m_lock);
        batch.ticket = ++m_historyHanded;
        m_batches.append(std::move(batch));
        PostPass();
        return m_historyHanded;
    }

    Reports Collect()
    {
        const QMutexLocker lock(&m_lock);
        Reports reports;
        reports.lastFinished = m_lastFinished;
        reports.results = std::exchange(m_results, {});
        reports.historyKept = std::exchange(m_historyKept, {});
        reports.historyInMemory = std::exchange(m_historyInMemory, {});
        reports.opened = std::exchange(m_opened, {});
        reports.held = std::exchange(m_held, {});
        reports.historyMayBeAsked = m_historyMayBeAsked;
        reports.removals = std::exchange(m_removals, {});
        return reports;
    }

    // Whether a pass is due at once: asked for by a hand-over, an opening or
    // a pass that left more of a spool.
    bool PassDue()
    {
        const QMutexLocker lock(&m_lock);
        return m_passPosted;
    }

    bool WriteXml(const XmlView& view, const QString& path)
    {
        IntakeSlot& local = m_slots[Local];
        if (!local.HasWriter() || !local.Xml() || path.isEmpty())
            return false;
        // A failed rebuild leaves the last good file; the next pass tries again.
        QString why;
        const bool written = local.Xml()->Write(
            view.stations,
            [&view](int code, int FacIndex, QString& name, QString& unit) {
                const auto it = view.elements.constFind(XmlView::ElementKey(code, FacIndex));
                if (it == view.elements.cend() || !it->found)
                    return false;
                name = it->name;
                unit = it->unit;
                return true;
            },
            view.texts, path, &why);
        if (written)
            m_xmlFaults.Written(path);
        else
            m_xmlFaults.Failed(path, why);
        return written;
    }

private:
    // Must hold m_lock.
    void PostPass()
    {
        if (!m_passPosted) {
            m_passPosted = true;
            QMetaObject::invokeMethod(this, &Worker::Pass, Qt::QueuedConnection);
        }
    }

    // The database a spool keeps readings for, as its segments name it: the
    // server's address and database, or the file - by its place in the
    // program folder when it lies there, so that the folder moved elsewhere
    // still finds its own.
    QString SpoolDatabase(const DbConnectionSettings& settings) const
    {
        QString name = settings.Describe();
        if (settings.engine == DbEngine::Sqlite) {
            const QString relative = QDir(m_owner.m_folder.Root()).relativeFilePath(QDir::cleanPath(settings.path));
            if (!relative.startsWith(u"../"_s) && !QDir::isAbsolutePath(relative))
                name = u"file "_s + relative;
        }
        if (name.toUtf8().size() <= SpoolFile::kMaxDatabaseBytes)
            return name;
        // Too long to name in a segment: a digest stands for it.
        return u"sha256 "_s
            + QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    IntakeSlot::Spool SpoolOf(Target target, const DbConnectionSettings& settings)
    {
        if (!m_room) {
            m_dir = m_bounds.spoolDir.isEmpty() ? m_owner.m_folder.Path(u"Data/Spool") : m_bounds.spoolDir;
            QDir().mkpath(m_dir);
            m_tag = SpoolTag(m_dir, m_run);
            m_room = std::make_unique<SpoolRoom>(m_dir, m_bounds.spoolBytes, m_bounds.keepFreeBytes);
        }
        IntakeSlot::Spool spool;
        spool.dir = m_dir;
        spool.base = target == Local ? u"intake-data"_s : u"intake-web"_s;
        spool.tag = m_tag;
        spool.run = m_run;
        spool.database = SpoolDatabase(settings);
        spool.ending = &m_ending;
        spool.room = m_room.get();
        // Segments small against the bound, so that dropping one costs little.
        spool.segmentBytes = std::min(m_bounds.segmentBytes, std::max<qint64>(m_bounds.spoolBytes / 16, 4096));
        spool.historyReserveBytes = m_bounds.historyReserveBytes;
        spool.memoryRows = m_bounds.memoryRows;
        spool.faultSummaryMs = m_bounds.faultSummaryMs;
        return spool;
    }

    // What the GUI thread handed over since the last pass.
    struct Handed
    {
        QList<DataRecord> rows;
        QList<HistoryBatch> batches;
        std::shared_ptr<const XmlView> xml;
        QString xmlPath;
        bool forgetXml = false;
        quint64 ticket = 0;
    };

    Handed TakeHanded()
    {
        Handed h;
        QList<Reading> readings;
        {
            const QMutexLocker lock(&m_lock);
            h.ticket = m_handed;
            readings = std::exchange(m_rows, {});
            h.batches = std::exchange(m_batches, {});
            h.xml = std::move(m_xml);
            m_xml.reset();
            h.xmlPath = m_xmlPath;
            h.forgetXml = std::exchange(m_forgetXml, false);
            m_passPosted = false;
            // A removal comes after what was handed over before it, taken here with it.
            if (m_handedRemoval)
                m_removal.Take(*std::exchange(m_handedRemoval, std::nullopt));
        }
        h.rows.reserve(readings.size());
        for (Reading& r : readings) {
            for (int c = 0; c < 16; ++c)
                r.row.values[size_t(c)] = IntakeText::StoredValue(r.row.values[size_t(c)], r.decimals[size_t(c)]);
            h.rows.append(std::move(r.row));
        }
        for (const HistoryBatch& batch : h.batches)
            m_unkept.append(batch.ticket);
        return h;
    }

    bool AnyConfigured() const
    {
        return std::any_of(m_slots.begin(), m_slots.end(), [](const IntakeSlot& s) { return s.IsConfigured(); });
    }

    void Pass()
    {
        Handed h = TakeHanded();
        // History batches wait until there is a database to keep them for.
        if (!AnyConfigured()) {
            m_orphans.append(std::exchange(h.batches, {}));
        } else if (!m_orphans.isEmpty()) {
            h.batches = std::exchange(m_orphans, {}) + h.batches;
        }
        if (h.forgetXml && m_slots[Local].Xml())
            m_slots[Local].Xml()->Forget();
        const IntakeSlot::Slice slice{QDeadlineTimer(m_bounds.replaySliceMs), &m_ending};
        QList<Result> results;
        bool waiting = false;
        bool localFailing = false;
        bool replaying = false;
        for (Target target : {Local, Web}) {
            IntakeSlot& slot = m_slots[target];
            if (!slot.IsConfigured()) {
                Unconfigured(target, h, results);
                continue;
            }
            if (h.rows.isEmpty() && h.batches.isEmpty() && !slot.NeedsPass())
                continue;
            Result r;
            static_cast<IntakeOutcome&>(r) = slot.Store(h.rows, qint64(h.ticket), h.batches, slice);
            r.target = target;
            waiting = waiting || r.waiting > 0;
            replaying = replaying || slot.Replaying();
            localFailing = localFailing || (target == Local && !r.ok);
            results.append(r);
        }
        // The snapshot is read from the data database: not while that fails,
        // which would only try its connection once more.
        if (h.xml && !localFailing)
            WriteXml(*h.xml, h.xmlPath);
        ReachRemoval(results, replaying);
        ArmRetry(waiting, replaying);
        QList<quint64> kept;
        QList<quint64> inMemory;
        CollectKept(kept, inMemory);
        const bool mayBeAsked = AnyConfigured()
            && std::all_of(m_slots.begin(), m_slots.end(), [](const IntakeSlot& s) { return s.HistoryMayBeAsked(); });
        {
            const QMutexLocker lock(&m_lock);
            m_results.append(results);
            m_historyKept.append(kept);
            m_historyInMemory.append(inMemory);
            m_historyMayBeAsked = mayBeAsked;
            m_lastFinished = h.ticket;
            m_removals.append(std::exchange(m_decided, {}));
            // The rest of the spool goes on after what is handed over meanwhile.
            if (replaying && !m_ending)
                PostPass();
        }
        emit m_owner.reportsReady();
    }

    // What waits is tried again after a while, unless the next pass goes on
    // at once; so is a delete not settled everywhere, as long as it takes.
    void ArmRetry(bool waiting, bool replaying)
    {
        if (((waiting && !replaying) || m_removal.Carried()) && !m_ending)
            m_retry.start(m_bounds.retryMs);
        else
            m_retry.stop();
    }

    // A pending station removal, once the pass stored what it could of what
    // came before it; what is decided is reported with the pass.
    void ReachRemoval(const QList<Result>& results, bool replaying)
    {
        if (!m_removal.Pending() || m_ending)
            return;
        StationRemovalItem::Waiting waiting;
        waiting.replaying = replaying;
        waiting.unusable = !m_slots[Local].IsConfigured();
        for (Target target : {Local, Web}) {
            waiting.rows += m_slots[target].Waiting();
            waiting.unusable = waiting.unusable || m_onHold[target];
        }
        for (const HistoryBatch& batch : std::as_const(m_orphans))
            waiting.rows += batch.rows.size();
        for (const Result& r : results) {
            if (!r.ok && waiting.database.isEmpty()) {
                waiting.database = m_settings[r.target].Describe();
                waiting.error = r.error.isEmpty() ? LoadResString(MonitorIds::kStrNotConnected, m_owner.m_language)
                                                  : r.error;
            }
        }
        // Readings kept for a database not in use cannot be stored before the
        // delete, and would keep the old numbers when that database is in use again.
        for (Target target : {Local, Web}) {
            for (const KeptForOther& other : m_slots[target].KeptForOthers()) {
                waiting.rows += other.rows;
                if (waiting.database.isEmpty()) {
                    waiting.database = other.database;
                    waiting.forOther = true;
                    waiting.error = LoadResString(MonitorIds::kStrSpoolForOther, m_owner.m_language)
                                        .arg(QString::number(other.rows),
                                             DbConnectionSettings::Described(other.database, m_owner.m_language));
                }
            }
        }
        if (waiting.unusable && waiting.error.isEmpty())
            waiting.error = LoadResString(MonitorIds::kStrNotConnected, m_owner.m_language);
        const DbConnectionSettings web = m_slots[Web].IsConfigured()
            ? m_settings[Web]
            : DbConnectionSettings::SqliteFile(m_owner.m_folder.Path(u"Web/data/dat.db"));
        StationRemoval::Databases databases = StationRemoval::Databases::Of(m_owner.m_folder, m_settings[Local], web);
        databases.watch = &m_watch;
        databases.answerMs = AnswerMs();
        std::optional<StationRemoval::Outcome> out = m_removal.Reached(waiting, databases, &m_ending);
        HoldWebForRemoval();
        if (!out)
            return;
        if (out->result == StationRemoval::Result::Unknown && out->error.isEmpty())
            out->error = LoadResString(MonitorIds::kStrDeleteDataNotInUse, m_owner.m_language);
        // The snapshot's newest rows carry the old numbers.
        if (out->result != StationRemoval::Result::Refused && m_slots[Local].Xml())
            m_slots[Local].Xml()->Forget();
        m_decided.append(*out);
    }

    // A delete the last run did not settle goes on from its record, before
    // anything is stored.
    void ResumeRemoval()
    {
        if (std::exchange(m_resumed, true))
            return;
        QString error;
        const QString path = StationRemovalRecord::Path(m_owner.m_folder);
        if (const std::optional<StationRemovalRecord> record = StationRemovalRecord::Load(path, &error)) {
            m_removal.Resume(*record);
        } else if (!error.isEmpty()) {
            const QString text = LoadResString(MonitorIds::kStrDeleteRecordDamaged, m_owner.m_language).arg(path, error);
            m_owner.m_log.WriteLog(text);
            qCWarning(lcIntake).noquote() << text;
        }
    }

    // The web copy stores nothing while it has yet to take a station delete:
    // what comes meanwhile carries the numbers after it, and waits in the spool.
    void HoldWebForRemoval()
    {
        const bool hold = m_removal.HoldsWeb();
        if (hold == m_removalHoldsWeb)
            return;
        m_removalHoldsWeb = hold;
        IntakeSlot& web = m_slots[Web];
        if (!web.IsConfigured())
            return;
        if (hold) {
            web.Hold();
        } else if (!m_onHold[Web]) {
            web.Release();
            const QMutexLocker lock(&m_lock);
            PostPass();
        }
    }

    // A batch is kept once a database has it and none holds it in memory only.
    void CollectKept(QList<quint64>& kept, QList<quint64>& inMemory)
    {
        const auto orphaned = [this](quint64 ticket) {
            return std::any_of(m_orphans.begin(), m_orphans.end(),
                               [ticket](const HistoryBatch& batch) { return batch.ticket == ticket; });
        };
        for (auto it = m_unkept.begin(); it != m_unkept.end();) {
            if (m_slots[Local].HistoryInMemory(*it) || m_slots[Web].HistoryInMemory(*it) || orphaned(*it)) {
                inMemory.append(*it++);
                continue;
            }
            kept.append(*it);
            it = m_unkept.erase(it);
        }
    }

    // Nowhere to keep them for: as before any database was named.
    static void Unconfigured(Target target, const Handed& h, QList<Result>& results)
    {
        if (h.rows.isEmpty())
            return;
        Result r;
        r.target = target;
        r.ok = false;
        r.connected = false;
        results.append(r);
    }

    static constexpr qint64 kMaxAnswerMs = 30000;
    qint64 AnswerMs() const { return std::min<qint64>(m_bounds.answerMs, kMaxAnswerMs); }

    IntakeWriter& m_owner;
    // Before the slots: their connections leave the watch, and their probes
    // stop looking at the end, when they go.
    AnswerWatch m_watch;
    std::atomic<bool> m_ending{false};
    std::array<IntakeSlot, 2> m_slots{
        {IntakeSlot(m_owner.m_log, m_owner.m_language), IntakeSlot(m_owner.m_log, m_owner.m_language)}};
    Bounds m_bounds;
    QTimer m_retry;
    const QString m_run;
    QString m_dir;
    QString m_tag;
    std::unique_ptr<SpoolRoom> m_room;
    QList<quint64> m_unkept;     // batches handed over and not yet kept, in order
    QList<HistoryBatch> m_orphans;   // handed over before any database was named
    std::array<DbConnectionSettings, 2> m_settings;   // of each target, as last opened
    std::array<bool, 2> m_onHold{};                   // closed for a while by Hold
    StationRemovalItem m_removal;                     // the station removal the passes work towards
    bool m_resumed = false;                           // the last run's record was looked for
    bool m_removalHoldsWeb = false;                   // the web copy waits for a delete
    QList<StationRemoval::Outcome> m_decided;         // by this pass, reported with it

    QMutex m_lock;
    QList<Reading> m_rows;
    QList<HistoryBatch> m_batches;
    std::shared_ptr<const XmlView> m_xml;
    QString m_xmlPath;
    RealtimeXml::FaultLog m_xmlFaults{m_owner.m_log, m_owner.m_language};
    bool m_forgetXml = false;
    bool m_passPosted = false;
    quint64 m_handed = 0;          // hand-overs so far
    quint64 m_historyHanded = 0;   // history batches so far
    quint64 m_lastFinished = 0;    // the last hand-over a pass has been through
    QList<Result> m_results;
    QList<quint64> m_historyKept;
    QList<quint64> m_historyInMemory;
    QList<Opened> m_opened;
    QList<Target> m_held;
    std::optional<StationRemoval::Request> m_handedRemoval;
    QList<StationRemoval::Outcome> m_removals;
    bool m_historyMayBeAsked = true;
};

IntakeWriter::IntakeWriter(const ProgramFolder& folder, CLogFile& log, int language, QObject* parent)
    : QObject(parent), m_folder(folder), m_log(log), m_language(language), m_worker(new Worker(*this))
{
    m_thread.setObjectName(u"realtime-intake-writer"_s);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

IntakeWriter::~IntakeWriter()
{
    m_worker->End();
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->Finish(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void IntakeWriter::Open(Target target, const DbConnectionSettings& settings, DbKind kind)
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker, target, settings, kind] { w->Open(target, settings, kind); });
}

void IntakeWriter::Hold(Target target)
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker, target] { w->Hold(target); });
}

void IntakeWriter::Release(Target target)
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker, target] { w->Release(target); });
}

void IntakeWriter::SetBounds(const Bounds& bounds)
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker, bounds] { w->SetBounds(bounds); });
}

quint64 IntakeWriter::HandOverHistory(HistoryBatch batch)
{
    return m_worker->HandOverHistory(std::move(batch));
}

quint64 IntakeWriter::HandOver(QList<Reading> readings, std::shared_ptr<const XmlView> xml, const QString& xmlPath)
{
    return m_worker->HandOver(std::move(readings), std::move(xml), xmlPath);
}

void IntakeWriter::HandOverXml(std::shared_ptr<const XmlView> xml, const QString& xmlPath)
{
    if (xml)
        m_worker->HandOverXml(std::move(xml), xmlPath);
}

void IntakeWriter::ForgetXmlRows()
{
    m_worker->ForgetXmlRows();
}

void IntakeWriter::WaitIdle()
{
    // A pass asked for while this call waited comes behind it.
    for (bool due = true; due;) {
        QMetaObject::invokeMethod(
            m_worker, [&due, w = m_worker] { due = w->PassDue(); }, Qt::BlockingQueuedConnection);
    }
}

IntakeWriter::Reports IntakeWriter::CollectReports()
{
    return m_worker->Collect();
}

void IntakeWriter::HandOverRemoval(const StationRemoval::Request& request)
{
    m_worker->HandOverRemoval(request);
}

IntakeWriter::Reports IntakeWriter::Stop()
{
    m_worker->End();
    // Comes behind the step under way, which the end cuts short.
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
    return m_worker->Collect();
}
