#include "core/monitor/IntakeWriter.h"

#include "core/storage/DataTableWriter.h"

#include <QMutexLocker>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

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
    explicit Worker(IntakeWriter& owner) : m_owner(owner) {}

    bool Open(Target target, const DbConnectionSettings& settings, DbKind kind, QString* error)
    {
        Slot& slot = m_slots[target];
        slot.xml.reset();
        slot.writer.reset();
        if (!slot.conn.Open(settings, target == Local ? u"realtime-intake" : u"realtime-intake-web", kind)) {
            if (error)
                *error = slot.conn.LastError();
            return false;
        }
        slot.writer = std::make_unique<DataTableWriter>(slot.conn);
        slot.xml = std::make_unique<RealtimeXml::Writer>(slot.conn);
        return true;
    }

    void CloseAll()
    {
        for (Slot& slot : m_slots) {
            slot.xml.reset();
            slot.writer.reset();
            slot.conn.Close();
        }
    }

    quint64 Hand(QList<DataRecord>&& rows, std::shared_ptr<const XmlView>&& xml, const QString& xmlPath)
    {
        const QMutexLocker lock(&m_lock);
        const quint64 ticket = ++m_handed;
        if (m_rows.isEmpty())
            m_rows = std::move(rows);
        else
            m_rows.append(rows);
        m_xml = std::move(xml);
        m_xmlPath = xmlPath;
        if (!m_passPosted) {
            m_passPosted = true;
            QMetaObject::invokeMethod(this, &Worker::Pass, Qt::QueuedConnection);
        }
        return ticket;
    }

    QList<Result> Take(quint64* stored)
    {
        const QMutexLocker lock(&m_lock);
        if (stored)
            *stored = m_stored;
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
    };

    Result InsertCurrentRecord(const QList<DataRecord>& rows) { return Insert(Local, rows); }
    Result InsertWebCurrentRecord(const QList<DataRecord>& rows) { return Insert(Web, rows); }

    Result Insert(Target target, const QList<DataRecord>& rows)
    {
        Slot& slot = m_slots[target];
        Result r;
        r.target = target;
        if (!slot.writer) {
            r.ok = false;
            r.connected = false;
        } else if (!slot.writer->Insert(DataTableWriter::Table::Current, rows)) {
            r.ok = false;
            r.error = slot.conn.LastError();
        }
        return r;
    }

    void Pass()
    {
        QList<DataRecord> rows;
        std::shared_ptr<const XmlView> xml;
        QString xmlPath;
        quint64 ticket = 0;
        {
            const QMutexLocker lock(&m_lock);
            ticket = m_handed;
            rows = std::exchange(m_rows, {});
            xml = std::move(m_xml);
            m_xml.reset();
            xmlPath = m_xmlPath;
            m_passPosted = false;
        }
        QList<Result> results;
        if (!rows.isEmpty()) {
            const Result local = InsertCurrentRecord(rows);
            if (local.ok && m_slots[Local].xml)
                m_slots[Local].xml->Remember(rows);
            results = {local, InsertWebCurrentRecord(rows)};
        }
        if (xml)
            WriteXml(*xml, xmlPath);
        {
            const QMutexLocker lock(&m_lock);
            m_results.append(results);
            m_stored = ticket;
        }
        emit m_owner.passDone();
    }

    IntakeWriter& m_owner;
    std::array<Slot, 2> m_slots;

    QMutex m_lock;
    QList<DataRecord> m_rows;
    std::shared_ptr<const XmlView> m_xml;
    QString m_xmlPath;
    bool m_passPosted = false;
    quint64 m_handed = 0;   // hand-overs so far
    quint64 m_stored = 0;   // the last hand-over a pass has finished
    QList<Result> m_results;
};

IntakeWriter::IntakeWriter(QObject* parent)
    : QObject(parent), m_worker(new Worker(*this))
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

quint64 IntakeWriter::Store(QList<DataRecord> rows, std::shared_ptr<const XmlView> xml, const QString& xmlPath)
{
    return m_worker->Hand(std::move(rows), std::move(xml), xmlPath);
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

QList<IntakeWriter::Result> IntakeWriter::TakeResults(quint64* stored)
{
    return m_worker->Take(stored);
}
