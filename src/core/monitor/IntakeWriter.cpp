#include "core/monitor/IntakeWriter.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/IntakeBacklog.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/MonitorIds.h"
#include "core/storage/CommitMark.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/StorageLog.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QMutexLocker>
#include <QTimer>

#include <array>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Kept real-time rows stored again per transaction.
constexpr int kRowsPerRetry = 5000;

QByteArray SerializeRow(const DataRecord& row)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(row.idfac) << qint64(row.time.date().toJulianDay())
        << qint32(row.time.time().msecsSinceStartOfDay());
    for (double v : row.values)
        out << v;
    return bytes;
}

bool DeserializeRow(const QByteArray& bytes, DataRecord& row)
{
    QDataStream in(bytes);
    qint32 idfac = 0;
    qint64 day = 0;
    qint32 msecs = 0;
    in >> idfac >> day >> msecs;
    for (double& v : row.values)
        in >> v;
    row.idfac = idfac;
    row.time = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msecs), Qt::UTC);
    return in.status() == QDataStream::Ok;
}

} // namespace

quint64 IntakeWriter::XmlView::ElementKey(int code, int FacIndex)
{
    // Catalogue elements are the same for every station.
    return (quint64(quint32(code)) << 32) | quint32(code >= 101 && code <= 499 ? 0 : FacIndex);
}

// Everything here runs on the writer's thread, except Hand and Take, which
// the GUI thread calls under the lock.
class IntakeWriter::Worker : public QObject
{
public:
    explicit Worker(IntakeWriter& owner) : m_owner(owner), m_retry(this)
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &Worker::Pass);
    }

    void SetBounds(const Bounds& bounds) { m_bounds = bounds; }

    bool Open(Target target, const DbConnectionSettings& settings, DbKind kind, QString* error)
    {
        Slot& slot = m_slots[target];
        slot.configured = true;
        slot.settings = settings;
        slot.kind = kind;
        slot.description = settings.Describe();
        if (!slot.rows) {
            const QString dir = m_bounds.spoolDir.isEmpty() ? m_owner.m_folder.Path(u"") : m_bounds.spoolDir;
            const QString base = QDir(dir).filePath(target == Local ? u"intake-data"_s : u"intake-web"_s);
            slot.rows = std::make_unique<IntakeBacklog>(base + u"-rows.spool"_s, m_bounds.memoryBytes,
                                                        m_bounds.realtimeRows);
            slot.batches = std::make_unique<IntakeBacklog>(base + u"-history.spool"_s, m_bounds.memoryBytes, 0);
        }
        if (!OpenSlot(target)) {
            if (error)
                *error = slot.conn.LastError();
            return false;
        }
        return true;
    }

    void CloseAll()
    {
        for (Slot& slot : m_slots) {
            const qint64 left = slot.rows ? slot.rows->Rows() + slot.batches->Rows() : 0;
            if (left > 0) {
                m_owner.m_log.WriteLog(LoadResString(MonitorIds::kStrKeptRowsLost)
                                       .arg(QString::number(left), slot.description));
            }
            slot.history.reset();
            slot.xml.reset();
            slot.writer.reset();
            slot.conn.Close();
        }
        m_retry.stop();
    }

    void Hold(Target target)
    {
        Slot& slot = m_slots[target];
        slot.held = true;
        slot.history.reset();
        slot.xml.reset();
        slot.writer.reset();
        slot.conn.Close();
    }

    void Release(Target target)
    {
        Slot& slot = m_slots[target];
        if (!std::exchange(slot.held, false) || !slot.configured)
            return;
        OpenSlot(target);
        const QMutexLocker lock(&m_lock);
        PostPass();
    }

    quint64 Hand(QList<Reading>&& rows, std::shared_ptr<const XmlView>&& xml, const QString& xmlPath)
    {
        const QMutexLocker lock(&m_lock);
        const quint64 ticket = ++m_handed;
        if (m_rows.isEmpty())
            m_rows = std::move(rows);
        else
            m_rows.append(rows);
        m_xml = std::move(xml);
        m_xmlPath = xmlPath;
        PostPass();
        return ticket;
    }

    quint64 HandHistory(HistoryBatch&& batch)
    {
        const QMutexLocker lock(&m_lock);
        batch.ticket = ++m_historyHanded;
        m_batches.append(std::move(batch));
        PostPass();
        return m_historyHanded;
    }

    QList<Result> Take(quint64* stored, QList<quint64>* historyStored)
    {
        const QMutexLocker lock(&m_lock);
        if (stored)
            *stored = m_stored;
        if (historyStored)
            *historyStored = std::exchange(m_historyStored, {});
        return std::exchange(m_results, {});
    }

    bool WriteXml(const XmlView& view, const QString& path)
    {
        Slot& local = m_slots[Local];
        if (!local.writer || !local.xml || path.isEmpty())
            return false;
        // A failed rebuild leaves the last good file; the next pass tries again.
        return local.xml->Write(
            view.stations,
            [&view](int code, int FacIndex, QString& name, QString& unit) {
                const auto it = view.elements.constFind(XmlView::ElementKey(code, FacIndex));
                if (it == view.elements.cend() || !it->found)
                    return false;
                name = it->name;
                unit = it->unit;
                return true;
            },
            view.texts, path);
    }

    void ForgetXmlRows()
    {
        if (m_slots[Local].xml)
            m_slots[Local].xml->Forget();
    }

private:
    struct Slot
    {
        DbConnection conn;
        std::unique_ptr<DataTableWriter> writer;
        std::unique_ptr<RealtimeXml::Writer> xml;
        std::unique_ptr<HistoryStore> history;
        bool configured = false;   // Open was asked for: what it cannot take is kept
        bool held = false;         // closed on purpose: everything is kept
        DbConnectionSettings settings;
        DbKind kind = DbKind::Data;
        QString description;
        std::unique_ptr<IntakeBacklog> rows;      // kept real-time rows, one a item
        std::unique_ptr<IntakeBacklog> batches;   // kept history batches, one an item
        bool failing = false;
        qint64 lost = 0;   // rows the spool files lost so far, as reported
        CommitMark mark;
        // The attempt whose commit went out unanswered: its items lead the
        // rows' or the batches' backlog until the mark says whether they landed.
        struct Unknown
        {
            qint64 seq = 0;
            qsizetype items = 0;
            bool history = false;
        };
        std::optional<Unknown> unknown;
    };

    // Must hold m_lock.
    void PostPass()
    {
        if (!m_passPosted) {
            m_passPosted = true;
            QMetaObject::invokeMethod(this, &Worker::Pass, Qt::QueuedConnection);
        }
    }

    bool OpenSlot(Target target)
    {
        Slot& slot = m_slots[target];
        slot.history.reset();
        slot.xml.reset();
        slot.writer.reset();
        if (!slot.conn.Open(slot.settings, target == Local ? u"realtime-intake" : u"realtime-intake-web",
                            slot.kind))
            return false;
        slot.writer = std::make_unique<DataTableWriter>(slot.conn);
        slot.xml = std::make_unique<RealtimeXml::Writer>(slot.conn);
        slot.history = std::make_unique<HistoryStore>(slot.conn, slot.description, m_owner.m_log);
        slot.writer->SetCommitMark(&slot.mark);
        slot.history->SetCommitMark(&slot.mark);
        return true;
    }

    bool InsertRows(Slot& slot, const QList<DataRecord>& rows)
    {
        return slot.writer && slot.writer->Insert(DataTableWriter::Table::Current, rows);
    }

    // How a pass over one database goes: once a store fails, the rest waits.
    struct Attempt
    {
        bool failing = false;
        QString error;

        void Fail(const QString& why)
        {
            failing = true;
            error = why;
        }
    };

    // Stores what the slot keeps and what came now, in order, as far as the
    // database takes it.
    Result StoreInto(Target target, const QList<DataRecord>& rows, const QList<HistoryBatch>& batches)
    {
        Slot& slot = m_slots[target];
        Result r;
        r.target = target;
        if (slot.held) {
            for (const HistoryBatch& batch : batches)
                slot.batches->Push(batch.Serialize(), int(batch.rows.size()));
            for (const DataRecord& row : rows)
                r.dropped += slot.rows->Push(SerializeRow(row), 1);
            r.connected = false;
            r.waiting = slot.rows->Rows() + slot.batches->Rows();
            return r;
        }
        // A database that could not be opened is tried again with every pass.
        if (!slot.writer)
            OpenSlot(target);
        const bool wasFailing = slot.failing;
        Attempt attempt;
        SettleUnknown(target, attempt, r);
        // History first: a station's download waits for it.
        StoreBatches(target, batches, wasFailing, attempt, r);
        StoreRows(target, rows, attempt, r);
        const qint64 lost = slot.rows->LostRows() + slot.batches->LostRows();
        r.dropped += lost - slot.lost;
        slot.lost = lost;
        slot.failing = attempt.failing;
        r.ok = !attempt.failing;
        r.connected = slot.writer != nullptr;
        r.error = attempt.error;
        r.waiting = slot.rows->Rows() + slot.batches->Rows();
        return r;
    }

    // An attempt of unknown outcome is settled first; until the server can say,
    // everything waits behind it.
    void SettleUnknown(Target target, Attempt& attempt, Result& r)
    {
        Slot& slot = m_slots[target];
        if (!slot.unknown)
            return;
        const std::optional<bool> landed =
            slot.writer ? slot.mark.Landed(slot.conn, slot.unknown->seq) : std::nullopt;
        if (!landed) {
            attempt.Fail(slot.conn.LastError());
            return;
        }
        IntakeBacklog& backlog = slot.unknown->history ? *slot.batches : *slot.rows;
        // The items of the attempt, one by one: some may be back in the spool file.
        for (qsizetype i = 0; *landed && i < slot.unknown->items && !backlog.IsEmpty(); ++i) {
            qint64 count = 0;
            const QList<QByteArray> front = backlog.Front(1, &count);
            HistoryBatch batch;
            if (slot.unknown->history && target == Local && !front.isEmpty()
                && HistoryBatch::Deserialize(front.constFirst(), batch))
                m_historyDone.append(batch.ticket);
            backlog.PopFront(1);
            r.recovered += count;
        }
        slot.unknown.reset();
    }

    void StoreBatches(Target target, const QList<HistoryBatch>& batches, bool wasFailing, Attempt& attempt,
                      Result& r)
    {
        Slot& slot = m_slots[target];
        for (const HistoryBatch& batch : batches)
            slot.batches->Push(batch.Serialize(), int(batch.rows.size()));
        while (!attempt.failing && !slot.batches->IsEmpty()) {
            qint64 count = 0;
            const QList<QByteArray> front = slot.batches->Front(1, &count);
            if (front.isEmpty())
                break;
            HistoryBatch batch;
            if (!HistoryBatch::Deserialize(front.constFirst(), batch)) {
                slot.batches->PopFront(1);
                continue;
            }
            if (!slot.history || slot.history->Store(batch, target == Local) != HistoryStore::Outcome::Stored) {
                attempt.Fail(slot.history ? slot.history->LastError() : slot.conn.LastError());
                if (slot.history && slot.history->CommitUnknown())
                    slot.unknown = Slot::Unknown{slot.mark.Current(), 1, true};
                break;
            }
            slot.batches->PopFront(1);
            if (wasFailing)
                r.recovered += count;
            if (target == Local)
                m_historyDone.append(batch.ticket);
        }
    }

    // The real-time rows: the kept ones before those of now.
    void StoreRows(Target target, const QList<DataRecord>& rows, Attempt& attempt, Result& r)
    {
        Slot& slot = m_slots[target];
        bool direct = false;
        if (!rows.isEmpty() && slot.rows->IsEmpty() && !attempt.failing) {
            direct = InsertRows(slot, rows);
            if (direct && target == Local && slot.xml)
                slot.xml->Remember(rows);
            if (!direct) {
                attempt.Fail(slot.conn.LastError());
                // The rows go to the empty backlog below: they are its front.
                if (slot.writer && slot.writer->CommitUnknown())
                    slot.unknown = Slot::Unknown{slot.mark.Current(), rows.size(), false};
            }
        }
        if (direct)
            return;
        for (const DataRecord& row : rows)
            r.dropped += slot.rows->Push(SerializeRow(row), 1);
        StoreKeptRows(target, attempt, r);
    }

    void StoreKeptRows(Target target, Attempt& attempt, Result& r)
    {
        Slot& slot = m_slots[target];
        while (!attempt.failing && !slot.rows->IsEmpty()) {
            qint64 count = 0;
            const QList<QByteArray> front = slot.rows->Front(kRowsPerRetry, &count);
            if (front.isEmpty())
                break;
            QList<DataRecord> kept;
            kept.reserve(front.size());
            for (const QByteArray& bytes : front) {
                DataRecord row;
                if (DeserializeRow(bytes, row))
                    kept.append(row);
            }
            if (!InsertRows(slot, kept)) {
                attempt.Fail(slot.conn.LastError());
                if (slot.writer && slot.writer->CommitUnknown())
                    slot.unknown = Slot::Unknown{slot.mark.Current(), front.size(), false};
                break;
            }
            slot.rows->PopFront(int(front.size()));
            r.recovered += count;
            // The snapshot's newest rows are read from the table again.
            if (target == Local && slot.xml)
                slot.xml->Forget();
        }
    }

    // What the GUI thread handed over since the last pass.
    struct Handed
    {
        QList<DataRecord> rows;
        QList<HistoryBatch> batches;
        std::shared_ptr<const XmlView> xml;
        QString xmlPath;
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
            m_passPosted = false;
        }
        h.rows.reserve(readings.size());
        for (Reading& r : readings) {
            for (int c = 0; c < 16; ++c)
                r.row.values[size_t(c)] = IntakeText::StoredValue(r.row.values[size_t(c)], r.decimals[size_t(c)]);
            h.rows.append(std::move(r.row));
        }
        return h;
    }

    void Pass()
    {
        const Handed h = TakeHanded();
        QList<Result> results;
        bool waiting = false;
        for (Target target : {Local, Web}) {
            Slot& slot = m_slots[target];
            if (!slot.configured) {
                Unconfigured(target, h, results);
                continue;
            }
            if (h.rows.isEmpty() && h.batches.isEmpty() && slot.rows->IsEmpty() && slot.batches->IsEmpty())
                continue;
            const Result r = StoreInto(target, h.rows, h.batches);
            waiting = waiting || r.waiting > 0;
            results.append(r);
        }
        if (h.xml)
            WriteXml(*h.xml, h.xmlPath);
        if (waiting)
            m_retry.start(m_bounds.retryMs);
        else
            m_retry.stop();
        {
            const QMutexLocker lock(&m_lock);
            m_results.append(results);
            m_historyStored.append(std::exchange(m_historyDone, {}));
            m_stored = h.ticket;
        }
        emit m_owner.passDone();
    }

    // Nowhere to keep them for: as before any database was named.
    void Unconfigured(Target target, const Handed& h, QList<Result>& results)
    {
        if (!h.rows.isEmpty()) {
            Result r;
            r.target = target;
            r.ok = false;
            r.connected = false;
            results.append(r);
        }
        if (target == Local) {
            for (const HistoryBatch& batch : h.batches)
                m_historyDone.append(batch.ticket);
        }
    }

    IntakeWriter& m_owner;
    std::array<Slot, 2> m_slots;
    Bounds m_bounds;
    QTimer m_retry;
    QList<quint64> m_historyDone;   // of the pass under way

    QMutex m_lock;
    QList<Reading> m_rows;
    QList<HistoryBatch> m_batches;
    std::shared_ptr<const XmlView> m_xml;
    QString m_xmlPath;
    bool m_passPosted = false;
    quint64 m_handed = 0;          // hand-overs so far
    quint64 m_historyHanded = 0;   // history batches so far
    quint64 m_stored = 0;          // the last hand-over a pass has finished
    QList<Result> m_results;
    QList<quint64> m_historyStored;
};

IntakeWriter::IntakeWriter(const ProgramFolder& folder, CLogFile& log, QObject* parent)
    : QObject(parent), m_folder(folder), m_log(log), m_worker(new Worker(*this))
{
    m_thread.setObjectName(u"realtime-intake-writer"_s);
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

IntakeWriter::~IntakeWriter()
{
    Wait();
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->CloseAll(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

bool IntakeWriter::Open(Target target, const DbConnectionSettings& settings, DbKind kind, QString* error)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        m_worker, [&] { ok = m_worker->Open(target, settings, kind, error); }, Qt::BlockingQueuedConnection);
    return ok;
}

void IntakeWriter::Hold(Target target)
{
    QMetaObject::invokeMethod(m_worker, [&] { m_worker->Hold(target); }, Qt::BlockingQueuedConnection);
}

void IntakeWriter::Release(Target target)
{
    QMetaObject::invokeMethod(m_worker, [&] { m_worker->Release(target); }, Qt::BlockingQueuedConnection);
}

void IntakeWriter::SetBounds(const Bounds& bounds)
{
    QMetaObject::invokeMethod(m_worker, [&] { m_worker->SetBounds(bounds); }, Qt::BlockingQueuedConnection);
}

quint64 IntakeWriter::StoreHistory(HistoryBatch batch)
{
    return m_worker->HandHistory(std::move(batch));
}

quint64 IntakeWriter::Store(QList<Reading> readings, std::shared_ptr<const XmlView> xml, const QString& xmlPath)
{
    return m_worker->Hand(std::move(readings), std::move(xml), xmlPath);
}

bool IntakeWriter::WriteXml(std::shared_ptr<const XmlView> xml, const QString& xmlPath)
{
    if (!xml)
        return false;
    bool ok = false;
    QMetaObject::invokeMethod(
        m_worker, [&] { ok = m_worker->WriteXml(*xml, xmlPath); }, Qt::BlockingQueuedConnection);
    return ok;
}

void IntakeWriter::ForgetXmlRows()
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->ForgetXmlRows(); }, Qt::BlockingQueuedConnection);
}

void IntakeWriter::Wait()
{
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}

QList<IntakeWriter::Result> IntakeWriter::TakeResults(quint64* stored, QList<quint64>* historyStored)
{
    return m_worker->Take(stored, historyStored);
}
