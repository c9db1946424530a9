#include "core/monitor/IntakeSlot.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorIds.h"
#include "core/monitor/MonitorLog.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Waiting real-time rows stored per transaction, and the items they come in.
constexpr qint64 kRowsPerRetry = 5000;
constexpr int kItemsPerRetry = 1000;
constexpr quint8 kRowsFormat = 1;
// The stream's own version, pinned: items outlive the program that wrote them.
constexpr QDataStream::Version kRowsStream = QDataStream::Qt_6_0;

QByteArray SerializeRows(const QList<DataRecord>& rows)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kRowsStream);
    out << kRowsFormat << qint32(rows.size());
    for (const DataRecord& row : rows) {
        out << qint32(row.idfac) << qint64(row.time.date().toJulianDay())
            << qint32(row.time.time().msecsSinceStartOfDay());
        for (double v : row.values)
            out << v;
    }
    return bytes;
}

bool DeserializeRows(const QByteArray& bytes, QList<DataRecord>& rows)
{
    QDataStream in(bytes);
    in.setVersion(kRowsStream);
    quint8 format = 0;
    qint32 count = 0;
    in >> format >> count;
    if (format != kRowsFormat || count < 0)
        return false;
    QList<DataRecord> read;
    read.reserve(count);
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        DataRecord row;
        qint32 idfac = 0;
        qint64 day = 0;
        qint32 msecs = 0;
        in >> idfac >> day >> msecs;
        for (double& v : row.values)
            in >> v;
        row.idfac = idfac;
        row.time = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msecs), Qt::UTC);
        read.append(row);
    }
    if (in.status() != QDataStream::Ok)
        return false;
    rows.append(read);
    return true;
}

// The arguments go in in one go: a path or an error text may hold a "%1" of
// its own. A loss or a fault is told on the standard error too: the log file
// may be on the disk that is full.
void Log(CLogFile& log, int language, unsigned id, const QStringList& args, bool alsoOnStandardError = false)
{
    const QString format = LoadResString(id, language);
    const QString text = args.size() == 4 ? format.arg(args[0], args[1], args[2], args[3])
        : args.size() == 3               ? format.arg(args[0], args[1], args[2])
        : args.size() == 2               ? format.arg(args[0], args[1])
                                         : format.arg(args.value(0));
    log.WriteLog(text);
    if (alsoOnStandardError)
        qCWarning(lcIntake).noquote() << text;
}

} // namespace

void IntakeSlot::Attempt::Fail(const QString& why)
{
    failing = true;
    error = why;
}

IntakeSlot::IntakeSlot(CLogFile& log, int language) : m_log(log), m_language(language)
{
    m_clock.start();
    m_conn.SetTextLanguage(language);
}

IntakeSlot::~IntakeSlot()
{
    Close();
}

void IntakeSlot::Configure(const DbConnectionSettings& settings, DbKind kind, const QString& role, bool local,
                           const Spool& spool)
{
    if (m_rows && spool.database != m_spool.database) {
        // What waits for the database before stays in the spool for it.
        End();
        m_rows.reset();
        m_batches.reset();
        m_loaded = false;
        m_earlier = {};
        m_marks.reset();
        m_marksTidied = false;
    }
    m_settings = settings;
    m_kind = kind;
    m_role = role;
    m_local = local;
    m_description = settings.Describe(m_language);
    if (m_rows)
        return;
    m_spool = spool;
    for (FaultSummary* fault : {&m_dropped, &m_historyFailing, &m_spoolFailing})
        fault->SetPeriod(spool.faultSummaryMs);
    const QString stream = spool.tag + u'/' + spool.run;
    m_rowsWriter = stream + u"/r"_s;
    m_historyWriter = stream + u"/h"_s;
    m_rows = std::make_unique<IntakeBacklog>(spool.dir, spool.base + u"-rows"_s, m_rowsWriter, spool.database,
                                             *spool.room, spool.segmentBytes, true);
    m_batches = std::make_unique<IntakeBacklog>(spool.dir, spool.base + u"-history"_s, m_historyWriter,
                                                spool.database, *spool.room, spool.segmentBytes, false,
                                                spool.historyReserveBytes);
}

void IntakeSlot::Close()
{
    m_history.reset();
    m_xml.reset();
    m_writer.reset();
    m_conn.Close();
}

bool IntakeSlot::Open()
{
    Close();
    // What earlier runs left is taken up with the first opening, whether the
    // database can be reached or not: it goes before anything new.
    EnsureLoaded();
    // Asked again of the database as it is now.
    m_marks.reset();
    m_storing = false;
    if (m_spool.ending && m_spool.ending->load())
        return false;
    m_storing = m_conn.Open(m_settings, m_role, m_kind);
    if (!m_storing)
        return false;
    m_writer = std::make_unique<DataTableWriter>(m_conn);
    m_xml = std::make_unique<RealtimeXml::Writer>(m_conn);
    m_history = std::make_unique<HistoryStore>(m_conn, m_description, m_log, m_language);
    m_writer->SetCommitMark(&m_mark);
    m_history->SetCommitMark(&m_mark);
    return true;
}

void IntakeSlot::Hold()
{
    m_held = true;
    Close();
}

void IntakeSlot::Release()
{
    // The file in place may be another, with marks of its own.
    if (std::exchange(m_held, false) && IsConfigured())
        Open();
}

qint64 IntakeSlot::Waiting() const
{
    return m_rows ? m_rows->Rows() + m_batches->Rows() : 0;
}

QList<KeptForOther> IntakeSlot::KeptForOthers() const
{
    if (!m_rows)
        return {};
    QList<KeptForOther> all = m_rows->KeptForOthers();
    for (const KeptForOther& other : m_batches->KeptForOthers()) {
        const auto same = std::find_if(all.begin(), all.end(),
                                       [&](const KeptForOther& o) { return o.database == other.database; });
        if (same == all.end())
            all.append(other);
        else
            same->rows += other.rows;
    }
    return all;
}

bool IntakeSlot::HistoryInMemory(quint64 ticket) const
{
    return m_batches && m_batches->InMemory(qint64(ticket));
}

bool IntakeSlot::HistoryMayBeAsked() const
{
    if (!IsConfigured())
        return true;
    // A folder too small for any reserve asks only while the database stores.
    return m_batches->MemoryRows() == 0 && ((m_storing && Waiting() == 0) || m_batches->ReserveIntact());
}

void IntakeSlot::EnsureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // An end stops the check of what waits: the rest stays for the next run,
    // and the counts of what was checked are not the spool's.
    const qint64 rows = m_rows->Load(m_spool.ending) + m_batches->Load(m_spool.ending);
    m_batches->Reserve();
    LogDamaged();
    if (m_rows->Unread() + m_batches->Unread() > 0)
        return;
    if (rows > 0) {
        m_earlier.pending = true;
        Log(m_log, m_language, MonitorIds::kStrSpoolFound, {QString::number(rows), m_description});
    }
    for (const KeptForOther& other : KeptForOthers())
        Log(m_log, m_language, MonitorIds::kStrSpoolForOther,
            {QString::number(other.rows), DbConnectionSettings::Described(other.database, m_language)});
}

void IntakeSlot::LogDamaged()
{
    for (IntakeBacklog* backlog : {m_rows.get(), m_batches.get()}) {
        for (const IntakeBacklog::Damage& d : backlog->TakeDamaged()) {
            if (d.keptAs.isEmpty())
                Log(m_log, m_language, MonitorIds::kStrSpoolCutShort, {d.name}, true);
            else
                Log(m_log, m_language, MonitorIds::kStrSpoolDamaged, {d.name, QString::number(d.bytes), d.keptAs}, true);
            if (d.uncountedItems > 0) {
                Log(m_log, m_language, MonitorIds::kStrSpoolGivenUpUncounted,
                    {QString::number(d.givenUpRows), QString::number(d.uncountedItems), d.name}, true);
            } else if (d.givenUpRows > 0) {
                Log(m_log, m_language, MonitorIds::kStrSpoolGivenUp, {QString::number(d.givenUpRows), d.name}, true);
            }
            if (d.lostRows > 0)
                Log(m_log, m_language, MonitorIds::kStrSpoolItemUnreadable, {QString::number(d.lostRows), m_description}, true);
        }
    }
}

// A fault that lasts is told when it starts, then at most once a period, and
// when it ends: the log file may be on a disk that is full, and standard
// error is read by people too.
void IntakeSlot::TellDropped(qint64 dropped, qint64 waiting)
{
    if (dropped > 0) {
        const FaultSummary::Line line = m_dropped.Add(dropped, m_clock.elapsed());
        const QString where = m_description.isEmpty() ? u"-"_s : m_description;
        if (line.tell == FaultSummary::Tell::Start)
            Log(m_log, m_language, MonitorIds::kStrKeptDropped, {where, QString::number(line.count)}, true);
        else if (line.tell == FaultSummary::Tell::Summary)
            Log(m_log, m_language, MonitorIds::kStrKeptDroppedMore,
                {where, QString::number(line.count), QString::number(line.total)}, true);
    }
    if (waiting == 0)
        TellDroppedInAll();
}

void IntakeSlot::TellDroppedInAll()
{
    const FaultSummary::Line line = m_dropped.Clear();
    if (line.tell == FaultSummary::Tell::End)
        Log(m_log, m_language, MonitorIds::kStrKeptDroppedInAll,
            {m_description.isEmpty() ? u"-"_s : m_description, QString::number(line.total)}, true);
}

void IntakeSlot::TellHistoryFailed(const QString& error)
{
    const FaultSummary::Line line = m_historyFailing.Add(1, m_clock.elapsed());
    if (line.tell == FaultSummary::Tell::Start) {
        // The log has the fault's start already, with the same cause: a failed
        // pass is told there as the database failing (RealtimeIntake). The
        // counts follow in the log at the summary rate, and when it ends.
        qCWarning(lcIntake).noquote()
            << LoadResString(MonitorIds::kStrHistoryNotStored, m_language).arg(m_description, error);
    } else if (line.tell == FaultSummary::Tell::Summary)
        Log(m_log, m_language, MonitorIds::kStrHistoryStillFailing,
            {m_description, QString::number(line.count), QString::number(line.total), error}, true);
}

void IntakeSlot::TellHistoryStored()
{
    const FaultSummary::Line line = m_historyFailing.Clear();
    if (line.tell == FaultSummary::Tell::End)
        Log(m_log, m_language, MonitorIds::kStrHistoryStoredAgain, {m_description, QString::number(line.total)}, true);
}

void IntakeSlot::TellSpoolWrites()
{
    for (IntakeBacklog* backlog : {m_rows.get(), m_batches.get()}) {
        const IntakeBacklog::WriteFailures failures = backlog->TakeWriteFailures();
        if (failures.count > 0) {
            const FaultSummary::Line line = m_spoolFailing.Add(failures.count, m_clock.elapsed());
            if (line.tell == FaultSummary::Tell::Start)
                Log(m_log, m_language, MonitorIds::kStrSpoolUnwritable, {m_description, failures.error}, true);
            else if (line.tell == FaultSummary::Tell::Summary)
                Log(m_log, m_language, MonitorIds::kStrSpoolStillUnwritable,
                    {m_description, QString::number(line.count), QString::number(line.total), failures.error}, true);
        }
        if (failures.writtenSince) {
            const FaultSummary::Line line = m_spoolFailing.Clear();
            if (line.tell == FaultSummary::Tell::End)
                Log(m_log, m_language, MonitorIds::kStrSpoolWrittenAgain,
                    {m_description, QString::number(line.total)}, true);
        }
    }
}

IntakeOutcome IntakeSlot::Store(const QList<DataRecord>& rows, qint64 seq, const QList<HistoryBatch>& batches,
                                const Slice& slice)
{
    EnsureLoaded();
    Attempt attempt;
    m_cut = false;
    if (m_held) {
        // Closed on purpose: everything waits, and that is no failure.
        attempt.failing = true;
    } else if (slice.Ending() && !Working()) {
        // The end does not wait for a connection attempt: what comes goes to the spool.
        attempt.Fail(LoadResString(MonitorIds::kStrNotConnected, m_language));
    } else {
        // A database that could not be opened is tried again with every pass.
        if (!m_writer)
            Open();
        // The marks are the first thing the database is asked; when it cannot
        // answer, everything waits. History first: a station's download waits for it.
        EnsureMarks(attempt);
    }
    IntakeOutcome out;
    StoreBatches(batches, attempt, out, slice);
    StoreRows(rows, seq, attempt, out, slice);
    m_storing = !m_held && !attempt.failing;
    out.ok = m_held || !attempt.failing;
    out.connected = !m_held && m_writer != nullptr;
    out.error = attempt.error;
    Tidy(out);
    return out;
}

bool IntakeSlot::EnsureMarks(Attempt& attempt)
{
    if (m_marks)
        return true;
    if (m_writer)
        m_marks = CommitMark::Read(m_conn);
    if (!m_marks) {
        attempt.Fail(m_conn.LastError().isEmpty() ? LoadResString(MonitorIds::kStrNotConnected, m_language) : m_conn.LastError());
        return false;
    }
    if (!std::exchange(m_marksTidied, true))
        ForgetEndedRuns();
    return true;
}

// The marks of this folder's earlier runs whose items no spool holds any more
// tell nothing: they go once a run has looked at its spool.
void IntakeSlot::ForgetEndedRuns()
{
    QSet<QString> live = m_rows->Writers() + m_batches->Writers() + m_rows->OtherWriters() + m_batches->OtherWriters();
    live << m_rowsWriter << m_historyWriter;
    const QString ours = m_spool.tag + u'/';
    for (auto it = m_marks->begin(); it != m_marks->end();) {
        if (it.key().startsWith(ours) && !live.contains(it.key()) && CommitMark::Forget(m_conn, it.key()))
            it = m_marks->erase(it);
        else
            ++it;
    }
}

bool IntakeSlot::Stored(const IntakeBacklog::Item& item) const
{
    return m_marks && m_marks->value(item.writer, 0) >= item.seq;
}

void IntakeSlot::ArmMark(const QString& writer, qint64 seq, bool fromSpool)
{
    if (fromSpool || m_conn.Engine() != DbEngine::Sqlite)
        m_mark.Arm(writer, seq);
    else
        m_mark.Disarm();
}

void IntakeSlot::Landed(bool stored, bool commitUnknown)
{
    if (stored && m_marks && m_mark.Armed())
        (*m_marks)[m_mark.Writer()] = m_mark.Seq();
    // Whether the items landed only the database can say, when it can again.
    if (commitUnknown)
        m_marks.reset();
    m_mark.Disarm();
}

bool IntakeSlot::OfThisRun(const QString& writer) const
{
    return writer == m_rowsWriter || writer == m_historyWriter;
}

void IntakeSlot::Replayed(const IntakeBacklog::Item& item, bool alreadyStored, IntakeOutcome& out)
{
    if (OfThisRun(item.writer)) {
        out.recovered += item.rows;
        return;
    }
    (alreadyStored ? m_earlier.skipped : m_earlier.stored) += item.rows;
    out.recovered += alreadyStored ? 0 : item.rows;
}

void IntakeSlot::StoreBatches(const QList<HistoryBatch>& batches, Attempt& attempt, IntakeOutcome& out,
                              const Slice& slice)
{
    ReplayBatches(attempt, out, slice);
    for (const HistoryBatch& batch : batches) {
        if (batch.rows.isEmpty())
            continue;
        if (!attempt.failing && m_batches->IsEmpty()
            && StoreBatch(batch, m_historyWriter, qint64(batch.ticket), false, attempt))
            continue;
        m_batches->Push(qint64(batch.ticket), int(batch.rows.size()), batch.Serialize());
    }
}

void IntakeSlot::ReplayBatches(Attempt& attempt, IntakeOutcome& out, const Slice& slice)
{
    for (int done = 0; !attempt.failing && !m_batches->IsEmpty(); ++done) {
        if (slice.Spent(done)) {
            m_cut = !slice.Ending();
            break;
        }
        const QList<IntakeBacklog::Item> front = m_batches->Front(1, 1);
        if (front.isEmpty() || !EnsureMarks(attempt))
            break;
        const IntakeBacklog::Item& item = front.constFirst();
        HistoryBatch batch;
        if (Stored(item)) {
            Replayed(item, true, out);
        } else if (!HistoryBatch::Deserialize(item.bytes, batch)) {
            Log(m_log, m_language, MonitorIds::kStrSpoolItemUnreadable, {QString::number(item.rows), m_description}, true);
        } else if (StoreBatch(batch, item.writer, item.seq, true, attempt)) {
            Replayed(item, false, out);
        } else {
            break;
        }
        m_batches->PopFront(1);
    }
}

// Both stores go the same way: under the mark the item needs, and once one
// fails, the rest of the pass waits.
template <typename Sink, typename Run>
bool IntakeSlot::Commit(Sink* store, const QString& writer, qint64 seq, bool fromSpool, Attempt& attempt, Run run)
{
    if (!store) {
        attempt.Fail(m_conn.LastError());
        return false;
    }
    ArmMark(writer, seq, fromSpool);
    const bool stored = run(*store);
    Landed(stored, !stored && store->CommitUnknown());
    if (!stored)
        attempt.Fail(store->LastError());
    return stored;
}

bool IntakeSlot::StoreBatch(const HistoryBatch& batch, const QString& writer, qint64 seq, bool fromSpool,
                            Attempt& attempt)
{
    const bool stored = Commit(m_history.get(), writer, seq, fromSpool, attempt, [&](HistoryStore& history) {
        return history.Store(batch, m_local) == HistoryStore::Outcome::Stored;
    });
    if (stored)
        TellHistoryStored();
    else
        TellHistoryFailed(attempt.error);
    return stored;
}

// The real-time rows: the waiting ones before those of now.
void IntakeSlot::StoreRows(const QList<DataRecord>& rows, qint64 seq, Attempt& attempt, IntakeOutcome& out,
                           const Slice& slice)
{
    if (!rows.isEmpty() && m_rows->IsEmpty() && !attempt.failing
        && InsertRows(rows, m_rowsWriter, seq, false, attempt)) {
        if (m_local && m_xml)
            m_xml->Remember(rows);
        return;
    }
    if (!rows.isEmpty())
        m_rows->Push(seq, int(rows.size()), SerializeRows(rows));
    ReplayRows(attempt, out, slice);
}

void IntakeSlot::ReplayRows(Attempt& attempt, IntakeOutcome& out, const Slice& slice)
{
    for (int done = 0; !attempt.failing && !m_rows->IsEmpty(); ++done) {
        if (slice.Spent(done)) {
            m_cut = !slice.Ending();
            break;
        }
        const QList<IntakeBacklog::Item> front = m_rows->Front(kItemsPerRetry, kRowsPerRetry);
        if (front.isEmpty() || !EnsureMarks(attempt))
            break;
        // A run's items come in order: those its mark covers lead.
        qsizetype skip = 0;
        while (skip < front.size() && Stored(front[skip]))
            Replayed(front[skip++], true, out);
        if (skip > 0) {
            m_rows->PopFront(int(skip));
            continue;
        }
        // An item that cannot be read back is told lost, and counts as nothing stored.
        QList<DataRecord> rows;
        QList<IntakeBacklog::Item> readable;
        for (const IntakeBacklog::Item& item : front) {
            if (DeserializeRows(item.bytes, rows))
                readable.append(item);
            else
                Log(m_log, m_language, MonitorIds::kStrSpoolItemUnreadable, {QString::number(item.rows), m_description}, true);
        }
        if (!InsertRows(rows, front.constFirst().writer, front.constLast().seq, true, attempt))
            break;
        for (const IntakeBacklog::Item& item : std::as_const(readable))
            Replayed(item, false, out);
        m_rows->PopFront(int(front.size()));
        // The snapshot's newest rows are read from the table again.
        if (m_local && m_xml)
            m_xml->Forget();
    }
}

bool IntakeSlot::InsertRows(const QList<DataRecord>& rows, const QString& writer, qint64 seq, bool fromSpool,
                            Attempt& attempt)
{
    return Commit(m_writer.get(), writer, seq, fromSpool, attempt, [&](DataTableWriter& tableWriter) {
        return tableWriter.Insert(DataTableWriter::Table::Current, rows);
    });
}

// After a pass: what waits in memory is moved to the disk where it can be,
// the bounds are kept, and the log hears of damage and of an earlier run's
// readings all stored.
void IntakeSlot::Tidy(IntakeOutcome& out)
{
    m_batches->SpoolMemory();
    m_rows->SpoolMemory();
    m_rows->BoundMemory(m_spool.memoryRows);
    m_batches->Reserve();
    out.dropped += m_rows->TakeDropped() + m_batches->TakeDropped();
    LogDamaged();
    TellSpoolWrites();
    out.waiting = Waiting();
    TellDropped(out.dropped, out.waiting);
    if (!m_earlier.pending)
        return;
    const QSet<QString> writers = m_rows->Writers() + m_batches->Writers();
    if (!std::all_of(writers.begin(), writers.end(), [this](const QString& w) { return OfThisRun(w); }))
        return;
    m_earlier.pending = false;
    Log(m_log, m_language, MonitorIds::kStrSpoolDrained,
        {m_description, QString::number(m_earlier.stored), QString::number(m_earlier.skipped)});
}

void IntakeSlot::End()
{
    if (!IsConfigured())
        return;
    EnsureLoaded();
    m_batches->SpoolMemory();
    m_rows->SpoolMemory();
    const qint64 lostRows = m_rows->MemoryRows();
    const qint64 lostHistory = m_batches->MemoryRows();
    const qint64 kept = Waiting() - lostRows - lostHistory;
    if (kept > 0)
        Log(m_log, m_language, MonitorIds::kStrSpoolKeptAtEnd, {QString::number(kept), m_description});
    if (lostRows > 0)
        Log(m_log, m_language, MonitorIds::kStrRealtimeLostAtEnd, {QString::number(lostRows), m_description}, true);
    if (lostHistory > 0)
        Log(m_log, m_language, MonitorIds::kStrHistoryLostAtEnd, {QString::number(lostHistory), m_description}, true);
    // The reserve is this run's: the next sets its own aside.
    m_batches->ReleaseReserve();
    m_batches->RemoveSpent();
    m_rows->Seal();
    m_batches->Seal();
    TellSpoolWrites();
    TellDropped(m_rows->TakeDropped() + m_batches->TakeDropped(), 0);
    if (const int unread = m_rows->Unread() + m_batches->Unread(); unread > 0)
        Log(m_log, m_language, MonitorIds::kStrSpoolUnread, {QString::number(unread)});
    Close();
}
