#include "core/monitor/IntakeWriter.h"

#include "core/monitor/IntakeSlot.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/SpoolRoom.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The name of a spool folder in the names of its streams, kept in the folder:
// a run cleans up the marks of this folder's earlier runs, never another's.
QString SpoolTag(const QString& dir, const QString& fallback)
{
    QFile file(QDir(dir).filePath(u"spool.id"_s));
    if (file.open(QIODevice::ReadOnly)) {
        const QUuid tag = QUuid::fromString(QString::fromLatin1(file.readAll().trimmed()));
        if (!tag.isNull())
            return tag.toString(QUuid::WithoutBraces);
    }
    file.close();
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(tag.toLatin1()) != tag.size()
        || !file.flush())
        return fallback;
    return tag;
}

} // namespace

quint64 IntakeWriter::XmlView::ElementKey(int code, int FacIndex)
{
    // Catalogue elements are the same for every station.
    return (quint64(quint32(code)) << 32) | quint32(code >= 101 && code <= 499 ? 0 : FacIndex);
}

// Everything here runs on the writer's thread, except Hand, HandHistory and
// Take, which the GUI thread calls under the lock.
class IntakeWriter::Worker : public QObject
{
public:
    explicit Worker(IntakeWriter& owner)
        : m_owner(owner), m_retry(this), m_run(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, &Worker::Pass);
    }

    void SetBounds(const Bounds& bounds) { m_bounds = bounds; }

    bool Open(Target target, const DbConnectionSettings& settings, DbKind kind, QString* error)
    {
        IntakeSlot& slot = m_slots[target];
        slot.Configure(settings, kind, target == Local ? u"realtime-intake"_s : u"realtime-intake-web"_s,
                       target == Local, SpoolOf(target));
        const bool ok = slot.Open();
        if (!ok && error)
            *error = slot.LastError();
        // What an earlier run left in the spool goes first.
        if (slot.NeedsPass()) {
            const QMutexLocker lock(&m_lock);
            PostPass();
        }
        return ok;
    }

    void CloseAll()
    {
        for (IntakeSlot& slot : m_slots)
            slot.End();
        m_retry.stop();
    }

    void Hold(Target target) { m_slots[target].Hold(); }

    void Release(Target target)
    {
        m_slots[target].Release();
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

    Taken Take()
    {
        const QMutexLocker lock(&m_lock);
        Taken taken;
        taken.stored = m_stored;
        taken.results = std::exchange(m_results, {});
        taken.historyKept = std::exchange(m_historyKept, {});
        taken.historyPaused = std::exchange(m_historyPaused, {});
        return taken;
    }

    bool WriteXml(const XmlView& view, const QString& path)
    {
        IntakeSlot& local = m_slots[Local];
        if (!local.HasWriter() || !local.Xml() || path.isEmpty())
            return false;
        // A failed rebuild leaves the last good file; the next pass tries again.
        return local.Xml()->Write(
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
        if (m_slots[Local].Xml())
            m_slots[Local].Xml()->Forget();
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

    IntakeSlot::Spool SpoolOf(Target target)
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
        spool.room = m_room.get();
        // Segments small against the bound, so that dropping one costs little.
        spool.segmentBytes = std::min(m_bounds.segmentBytes, std::max<qint64>(m_bounds.spoolBytes / 16, 4096));
        spool.historyReserveBytes = m_bounds.historyReserveBytes;
        spool.memoryRows = m_bounds.memoryRows;
        return spool;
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
        for (const HistoryBatch& batch : h.batches)
            m_unkept.append(batch.ticket);
        return h;
    }

    void Pass()
    {
        const Handed h = TakeHanded();
        QList<Result> results;
        bool waiting = false;
        for (Target target : {Local, Web}) {
            IntakeSlot& slot = m_slots[target];
            if (!slot.IsConfigured()) {
                Unconfigured(target, h, results);
                continue;
            }
            if (h.rows.isEmpty() && h.batches.isEmpty() && !slot.NeedsPass())
                continue;
            Result r;
            static_cast<IntakeOutcome&>(r) = slot.Store(h.rows, qint64(h.ticket), h.batches);
            r.target = target;
            waiting = waiting || r.waiting > 0;
            results.append(r);
        }
        if (h.xml)
            WriteXml(*h.xml, h.xmlPath);
        if (waiting)
            m_retry.start(m_bounds.retryMs);
        else
            m_retry.stop();
        QList<quint64> kept;
        QList<quint64> paused;
        CollectKept(kept, paused);
        {
            const QMutexLocker lock(&m_lock);
            m_results.append(results);
            m_historyKept.append(kept);
            m_historyPaused.append(paused);
            m_stored = h.ticket;
        }
        emit m_owner.passDone();
    }

    // A batch is kept once no database holds it in memory only.
    void CollectKept(QList<quint64>& kept, QList<quint64>& paused)
    {
        for (auto it = m_unkept.begin(); it != m_unkept.end();) {
            if (m_slots[Local].HistoryInMemory(*it) || m_slots[Web].HistoryInMemory(*it)) {
                paused.append(*it++);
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

    IntakeWriter& m_owner;
    std::array<IntakeSlot, 2> m_slots{{IntakeSlot(m_owner.m_log), IntakeSlot(m_owner.m_log)}};
    Bounds m_bounds;
    QTimer m_retry;
    const QString m_run;
    QString m_dir;
    QString m_tag;
    std::unique_ptr<SpoolRoom> m_room;
    QList<quint64> m_unkept;     // batches handed over and not yet kept, in order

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
    QList<quint64> m_historyKept;
    QList<quint64> m_historyPaused;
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

IntakeWriter::Taken IntakeWriter::TakeResults()
{
    return m_worker->Take();
}
