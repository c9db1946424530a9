/*
 * Queues history items (sequence, row count, bytes) for the database, first in numbered segment
 * files under one folder and, when the disk cannot take them, in memory. Load adopts the segments
 * an earlier run left behind, in number order. It sets aside files of other databases and keeps
 * damaged or cut files aside. Push appends to the tail segment, or to memory once spooling fails,
 * and keeps the arrival order. Front hands out items in order from those already read, then from
 * the segments, then from memory, all from one writer; PopFront retires them. SpoolRoom tracks the
 * bytes on disk, against which MakeRoom may drop the oldest segments and Reserve sets space aside.
 */
#include "core/monitor/IntakeBacklog.h"

#include "core/monitor/MonitorLog.h"
#include "core/monitor/SpoolRoom.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

// `segmentBytes` is the size past which Tail opens a new segment. `droppable` lets MakeRoom drop
// the oldest segments. `reserveBytes` is the space Reserve keeps set aside in the tail.
IntakeBacklog::IntakeBacklog(const QString& dir, const QString& base, const QString& writer, const QString& database,
                             SpoolRoom& room, qint64 segmentBytes, bool droppable, qint64 reserveBytes)
    : m_dir(dir), m_base(base), m_writer(writer), m_database(database), m_room(room), m_segmentBytes(segmentBytes),
      m_droppable(droppable), m_reserveBytes(reserveBytes)
{
}

IntakeBacklog::~IntakeBacklog() = default;

QString IntakeBacklog::PathOf(int number) const
{
    // For example, base "history" and number 12 give "history-00000012.spool", zero-padded to
    // eight digits.
    return QDir(m_dir).filePath(u"%1-%2.spool"_s.arg(m_base).arg(number, 8, 10, QChar(u'0')));
}

qint64 IntakeBacklog::Load(const std::atomic<bool>* stop)
{
    // The room is measured on the folder's file system.
    QDir().mkpath(m_dir);
    // By number, not by name: the order they were made in.
    std::map<int, QString> found;
    const QString prefix = m_base + u'-';
    for (const QFileInfo& info : QDir(m_dir).entryInfoList({prefix + u"*.spool"_s}, QDir::Files)) {
        bool ok = false;
        // "history-00000012.spool" yields "00000012" after the prefix, and so 12. A name that does
        // not parse, or parses to 0 or less, is ignored.
        const int number = info.completeBaseName().mid(prefix.size()).toInt(&ok);
        if (ok && number > 0) {
            found.emplace(number, info.filePath());
            // After every one, read or not.
            m_nextNumber = std::max(m_nextNumber, number + 1);
        }
    }
    std::vector<std::pair<Segment, SpoolFile::Loaded>> loaded;
    QHash<QString, int> newest;   // each writer's last segment
    for (const auto& [number, path] : found) {
        // Files left unread are counted in m_unread and stay on disk. m_nextNumber is already past
        // them, so no new segment takes their numbers.
        if (stop && stop->load()) {
            m_unread = int(found.size() - loaded.size());
            break;
        }
        Segment segment{std::make_unique<SpoolFile>(), number};
        const SpoolFile::Loaded how = segment.file->Load(path);
        // Files come in ascending number order, so each writer's entry ends at its
        // highest-numbered segment.
        if (!segment.file->Writer().isEmpty())
            newest[segment.file->Writer()] = number;
        loaded.emplace_back(std::move(segment), how);
    }
    for (size_t i = 0; i < loaded.size(); ++i) {
        Segment& segment = loaded[i].first;
        const SpoolFile& file = *segment.file;
        // A segment of another database is counted and its file stays on disk, but it does not
        // join m_segments.
        if (!file.Database().isEmpty() && file.Database() != m_database) {
            Other(std::move(segment));
            continue;
        }
        // A writer's segments have numbers one after the other.
        std::optional<qint64> given;
        const SpoolFile* next = i + 1 < loaded.size() ? loaded[i + 1].first.file.get() : nullptr;
        // This is known only for two consecutive numbers of the same writer that both record
        // RowsBefore. For example, 100 and 160 mean this segment was given 60 rows.
        if (next && loaded[i + 1].first.number == segment.number + 1 && !file.Writer().isEmpty()
            && next->Writer() == file.Writer() && file.RowsBefore() && next->RowsBefore())
            given = *next->RowsBefore() - *file.RowsBefore();
        // A writer with no name has no entry, so the value is 0, which matches no segment number
        // (all are above 0).
        const bool last = newest.value(file.Writer()) == segment.number;
        Adopt(std::move(segment), loaded[i].second, last, given);
    }
    return Rows();
}

void IntakeBacklog::Adopt(Segment segment, SpoolFile::Loaded loaded, bool newest, std::optional<qint64> given)
{
    SpoolFile& file = *segment.file;
    // A torn segment that is not its writer's newest is not cut; it falls through to KeepAside
    // below.
    if (loaded == SpoolFile::Loaded::Torn && newest) {
        // Its run was killed while it wrote the last item, which never counted as kept.
        const qint64 bytes = file.Size();
        if (file.CutTorn()) {
            m_damaged.append({QFileInfo(file.Path()).fileName(), bytes, QString(), file.GivenUpRows(),
                              file.UncountedItems(), 0});
            loaded = SpoolFile::Loaded::Ok;
        }
    }
    // A file that checks out but holds less than its run gave it was cut
    // where an item ended.
    const bool cutShort = loaded == SpoolFile::Loaded::Ok && given && *given > file.Rows();
    if (loaded == SpoolFile::Loaded::Torn || loaded == SpoolFile::Loaded::Damaged || cutShort)
        KeepAside(segment, false, given);
    else
        m_room.Add(file.Size());
    // An empty segment is deleted unless it is a seal that follows an unsealed segment of the same
    // writer.
    if (loaded == SpoolFile::Loaded::Empty || file.Items() == 0) {
        // A seal stays while its stream's items wait before it.
        const bool guards = file.Sealed() && !m_segments.empty() && !m_segments.back().file->Sealed()
            && m_segments.back().file->Writer() == file.Writer();
        if (!guards) {
            Close(segment);
            return;
        }
    }
    m_segments.push_back(std::move(segment));
}

void IntakeBacklog::Other(Segment segment)
{
    const SpoolFile& file = *segment.file;
    m_room.Add(file.Size());
    m_others[file.Database()] += file.Rows();
    if (!file.Writer().isEmpty())
        m_otherWriters.insert(file.Writer());
}

// Databases with no rows are left out, and the rest are sorted by name.
QList<KeptForOther> IntakeBacklog::KeptForOthers() const
{
    QList<KeptForOther> out;
    for (auto it = m_others.cbegin(); it != m_others.cend(); ++it) {
        if (it.value() > 0)
            out.append({it.key(), it.value()});
    }
    std::sort(out.begin(), out.end(),
              [](const KeptForOther& a, const KeptForOther& b) { return a.database < b.database; });
    return out;
}

void IntakeBacklog::Seal()
{
    // Not for a segment that only holds the reserve.
    const bool waiting = std::any_of(m_segments.begin(), m_segments.end(), [this](const Segment& segment) {
        return segment.file->Writer() == m_writer && !segment.file->KeptAside() && segment.file->Items() > 0;
    });
    // A seal marks the end of this writer's stream for now, so it is written only while this
    // writer has items waiting in a segment not kept aside.
    if (!waiting || !MakeFolder())
        return;
    Segment segment{std::make_unique<SpoolFile>(), m_nextNumber};
    // This call differs from Tail's Create only by the trailing true, which Sealed() later
    // reports.
    if (!segment.file->Create(PathOf(m_nextNumber), {m_writer, m_database, m_streamRows, true})) {
        m_writeFailures.Add(segment.file->Error());
        return;
    }
    ++m_nextNumber;
    m_room.Add(segment.file->Size());
    // Nothing more joins a segment the seal counted.
    if (m_tail)
        m_tail->ReleasePrepaid();
    // With no tail, the next item opens a segment after the seal.
    m_tail = nullptr;
    m_segments.push_back(std::move(segment));
}

// `counted` says whether the file's size is in the room. With `given`, the lost rows are the rows
// given minus the rows the file holds.
void IntakeBacklog::KeepAside(Segment& segment, bool counted, std::optional<qint64> given)
{
    SpoolFile& file = *segment.file;
    const QString name = QFileInfo(file.Path()).fileName();
    if (m_tail == &file)
        m_tail = nullptr;
    QString keptAs = name;
    // One found damaged when it was loaded was set aside then.
    if (!file.KeptAside()) {
        if (counted)
            m_room.Remove(file.Size());
        const QString renamed = file.KeepAside();
        if (!renamed.isEmpty())
            keptAs = QFileInfo(renamed).fileName();
    }
    qCWarning(lcIntake) << "spool file" << file.Path() << "is kept aside:" << file.Error();
    if (given)
        m_damaged.append({name, file.Size(), keptAs, *given - file.Rows(), 0, file.LostRows()});
    else
        m_damaged.append({name, file.Size(), keptAs, file.GivenUpRows(), file.UncountedItems(), file.LostRows()});
}

void IntakeBacklog::Close(Segment& segment)
{
    if (!segment.file->KeptAside())
        m_room.Remove(segment.file->Size());
    if (m_tail == segment.file.get())
        m_tail = nullptr;
    segment.file->Remove();
}

// The new item is spooled only once memory is empty or fully spooled, so it never reaches disk
// ahead of older items. Returns false when the item stays in memory.
bool IntakeBacklog::Push(qint64 seq, int rows, const QByteArray& bytes)
{
    const Item item{m_writer, seq, rows, bytes};
    if ((m_memory.isEmpty() || SpoolMemory()) && Spool(item))
        return true;
    m_memory.append(item);
    m_memoryRows += rows;
    return false;
}

// Stops at the first item that fails, leaving it and the rest in their order.
bool IntakeBacklog::SpoolMemory()
{
    while (!m_memory.isEmpty()) {
        if (!Spool(m_memory.constFirst()))
            return false;
        m_memoryRows -= m_memory.constFirst().rows;
        m_memory.removeFirst();
    }
    return true;
}

void IntakeBacklog::BoundMemory(qint64 maxRows)
{
    // Drops from the oldest end. For example, items of 40, 30 and 20 rows with maxRows 50 lose the
    // 40-row item and leave 50 rows.
    while (m_memoryRows > maxRows && !m_memory.isEmpty()) {
        m_dropped += m_memory.constFirst().rows;
        m_memoryRows -= m_memory.constFirst().rows;
        m_memory.removeFirst();
    }
}

SpoolFile* IntakeBacklog::Tail()
{
    // An open tail is reused while it is below segmentBytes; a failure to open a new one is
    // recorded and gives null.
    if (m_tail && m_tail->Size() < m_segmentBytes)
        return m_tail;
    if (!MakeFolder())
        return nullptr;
    Segment segment{std::make_unique<SpoolFile>(), m_nextNumber};
    if (!segment.file->Create(PathOf(m_nextNumber), {m_writer, m_database, m_streamRows})) {
        m_writeFailures.Add(segment.file->Error());
        return nullptr;
    }
    ++m_nextNumber;
    m_room.Add(segment.file->Size());
    // The reserve moves on with the tail.
    if (m_tail)
        m_tail->ReleasePrepaid();
    m_tail = segment.file.get();
    m_segments.push_back(std::move(segment));
    return m_tail;
}

void IntakeBacklog::Reserve()
{
    if (m_reserveBytes <= 0 || ReserveIntact())
        return;
    // Only out of room to spare: the reserve is no way around the bounds.
    if (m_room.Shortfall(m_reserveBytes + (m_tail ? 0 : SpoolFile::kHeaderBytes)) > 0)
        return;
    SpoolFile* tail = Tail();
    // The reserve is set aside in the tail that Tail returns, opening one if needed.
    if (tail && !tail->Preallocate(m_reserveBytes)) {
        // A file system that cannot set space aside will not later on either.
        qCWarning(lcIntake) << "no reserve for history batches:" << tail->Error();
        m_reserveBytes = 0;
    }
}

bool IntakeBacklog::ReserveIntact() const
{
    return m_reserveBytes > 0 && m_tail && m_tail->PrepaidBytes() >= m_reserveBytes;
}

void IntakeBacklog::ReleaseReserve()
{
    if (m_tail)
        m_tail->ReleasePrepaid();
}

bool IntakeBacklog::MakeFolder()
{
    if (QDir().mkpath(m_dir))
        return true;
    m_writeFailures.Add(u"the folder %1 cannot be made"_s.arg(m_dir));
    return false;
}

bool IntakeBacklog::Spool(const Item& item)
{
    // The room is measured on the folder's file system: it must be there first.
    if (!MakeFolder())
        return false;
    const qint64 bytes = SpoolFile::kItemHeaderBytes + item.bytes.size();
    // MakeRoom has already counted the header of a new segment, in case Tail opens one.
    if (MakeRoom(bytes))
        return Append(Tail(), item);
    if (m_droppable)
        return false;
    // A history batch was asked for already and exists nowhere else: it takes
    // the room set aside for it, and past that whatever the disk still has,
    // bound and spare room notwithstanding.
    return Append(m_tail && m_tail->Prepaid(item.bytes.size()) ? m_tail : Tail(), item);
}

bool IntakeBacklog::Append(SpoolFile* tail, const Item& item)
{
    if (!tail)
        return false;
    if (!tail->Append(item.seq, item.rows, item.bytes)) {
        m_writeFailures.Add(tail->Error());
        return false;
    }
    m_writeFailures.writtenSince = true;
    m_streamRows += item.rows;
    // The room grows by the same amount MakeRoom asked for.
    m_room.Add(SpoolFile::kItemHeaderBytes + item.bytes.size());
    return true;
}

bool IntakeBacklog::MakeRoom(qint64 itemBytes)
{
    // With the header of a new segment when the item opens one.
    const auto need = [&] {
        return itemBytes + (m_tail && m_tail->Size() < m_segmentBytes ? 0 : SpoolFile::kHeaderBytes);
    };
    const qint64 shortfall = m_room.Shortfall(need());
    if (shortfall == 0)
        return true;
    if (!m_droppable)
        return false;
    // Only when dropping can make the room: a disk filled by others must not
    // cost the spool its readings for nothing.
    qint64 droppable = 0;
    // Kept-aside files are not in the room, so dropping them would free nothing it counts.
    for (const Segment& segment : m_segments)
        droppable += segment.file->KeptAside() ? 0 : segment.file->Size();
    if (droppable < shortfall)
        return false;
    // For example, a 5 MB shortfall with head segments of 3 MB and 4 MB drops both, oldest first.
    while (!m_segments.empty() && m_room.Shortfall(need()) > 0)
        DropHead();
    return m_room.Shortfall(need()) == 0;
}

void IntakeBacklog::DropHead()
{
    Segment& head = m_segments.front();
    // Rows already read into m_read but not popped belong to this segment too, so they are counted
    // and removed with it.
    qint64 rows = head.file->UnreadRows();
    while (!m_read.isEmpty() && m_read.constFirst().segment == head.number) {
        rows += m_read.constFirst().item.rows;
        m_readRows -= m_read.constFirst().item.rows;
        m_read.removeFirst();
    }
    m_dropped += rows;
    Close(head);
    m_segments.pop_front();
}

QList<IntakeBacklog::Item> IntakeBacklog::Front(int maxItems, qint64 maxRows)
{
    QList<Item> out;
    qint64 rows = 0;
    const auto full = [&] { return out.size() >= maxItems || rows >= maxRows; };
    const auto take = [&](const Item& item) {
        // A batch holds one writer's items only: the first item's writer decides.
        if (full() || (!out.isEmpty() && item.writer != out.constFirst().writer))
            return false;
        out.append(item);
        rows += item.rows;
        return true;
    };
    // Items read earlier but not yet popped stay ahead of anything still on disk.
    for (const Read& read : std::as_const(m_read)) {
        if (!take(read.item))
            return out;
    }
    for (Segment& segment : m_segments) {
        while (!segment.file->AtEnd()) {
            if (full() || (!out.isEmpty() && segment.file->Writer() != out.constFirst().writer))
                return out;
            // An item that cannot be read sets its segment aside, and reading moves on to the next
            // segment.
            std::optional<SpoolFile::Item> next = segment.file->ReadNext();
            if (!next) {
                KeepAside(segment, true);
                break;
            }
            // Every item read from disk is cached in m_read, so PopFront can retire it and a later
            // Front returns it again until then.
            m_read.append({Item{segment.file->Writer(), next->seq, next->rows, next->bytes}, segment.number});
            m_readRows += next->rows;
            take(m_read.constLast().item);
        }
    }
    // Memory holds items newer than anything on disk, so they come last.
    for (const Item& item : std::as_const(m_memory)) {
        if (!take(item))
            break;
    }
    return out;
}

void IntakeBacklog::PopFront(int items)
{
    // Front took items from m_read (which includes those it just read from disk) before memory, so
    // popping in that order retires exactly what it returned.
    for (int i = 0; i < items; ++i) {
        if (!m_read.isEmpty()) {
            m_readRows -= m_read.constFirst().item.rows;
            m_read.removeFirst();
        } else if (!m_memory.isEmpty()) {
            m_memoryRows -= m_memory.constFirst().rows;
            m_memory.removeFirst();
        }
    }
    RemoveSpent();
}

void IntakeBacklog::RemoveSpent()
{
    while (!m_segments.empty()) {
        Segment& head = m_segments.front();
        // The head stays while it has unread items or while m_read still holds one of its items.
        if (!head.file->AtEnd() || (!m_read.isEmpty() && m_read.constFirst().segment == head.number))
            return;
        Close(head);
        m_segments.pop_front();
    }
}

bool IntakeBacklog::IsEmpty() const
{
    if (!m_read.isEmpty() || !m_memory.isEmpty())
        return false;
    return std::all_of(m_segments.begin(), m_segments.end(),
                       [](const Segment& segment) { return segment.file->AtEnd(); });
}

qint64 IntakeBacklog::Rows() const
{
    qint64 rows = m_readRows + m_memoryRows;
    // Counts read-but-unpopped items, memory and each segment's unread rows once each.
    for (const Segment& segment : m_segments)
        rows += segment.file->UnreadRows();
    return rows;
}

bool IntakeBacklog::InMemory(qint64 seq) const
{
    return std::any_of(m_memory.begin(), m_memory.end(), [seq](const Item& item) { return item.seq == seq; });
}

QSet<QString> IntakeBacklog::Writers() const
{
    QSet<QString> writers;
    for (const Read& read : m_read)
        writers.insert(read.item.writer);
    for (const Segment& segment : m_segments) {
        if (!segment.file->AtEnd())
            writers.insert(segment.file->Writer());
    }
    // Items in memory are all this writer's, since only Push adds them.
    if (!m_memory.isEmpty())
        writers.insert(m_writer);
    return writers;
}
