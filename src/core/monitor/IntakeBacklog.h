#pragma once

#include "core/monitor/IntakeOutcome.h"
#include "core/monitor/SpoolFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

class SpoolRoom;

// What one database could not take yet of one kind (real-time rows or history
// batches), oldest first: in the segment files of the spool, which outlive the
// program, and in memory only what the disk would not take. Each item carries
// the stream that made it (its writer) and its number there (seq), by which the
// database's marks tell whether a transaction stored it already. Items join at
// the tail and leave at the head; a segment file goes once every item in it has
// left. The order holds throughout: what waits in memory follows everything on
// disk, and while anything waits in memory, new items join it there.
// Segments name the database they keep items for: those of another database
// share the folder and its room, and are left as they are.
// Writer thread of the intake only.
class IntakeBacklog
{
public:
    struct Item
    {
        QString writer;
        qint64 seq = 0;
        int rows = 0;
        QByteArray bytes;
    };

    // A segment file that did not check out, or holds fewer readings than its
    // run gave it: kept aside under another name, or, ending inside an item
    // its killed run was writing, cut short.
    struct Damage
    {
        QString name;
        qint64 bytes = 0;
        QString keptAs;          // empty when it was cut short
        qint64 givenUpRows = 0;  // past the damage or in the item cut off: as its run
                                 // counted them where the next segment says, else as
                                 // far as the item headers tell
        int uncountedItems = 0;  // given up too, their rows unknown
        qint64 lostRows = 0;     // of items that checked out once and no longer did
    };

    // What failed to be written since the last call.
    struct WriteFailures
    {
        int count = 0;
        QString error;           // the last one's
        bool writtenSince = false;   // a later write worked

        void Add(const QString& why)
        {
            ++count;
            error = why;
            writtenSince = false;
        }
    };

    // Segment files "<base>-NNNNNNNN.spool" in `dir`, new ones of `writer`
    // for `database`, each grown to about `segmentBytes`. Real-time rows are `droppable`: the
    // oldest segments give way to new items when the room is short. History
    // batches are not: they have `reserveBytes` of the disk set aside in
    // advance while there is room, so that a batch asked for already is kept
    // when the disk or the bound takes nothing more (past the reserve it
    // takes what the disk still has); only what the disk will not take at all
    // waits in memory.
    IntakeBacklog(const QString& dir, const QString& base, const QString& writer, const QString& database,
                  SpoolRoom& room, qint64 segmentBytes, bool droppable, qint64 reserveBytes = 0);
    ~IntakeBacklog();
    IntakeBacklog(const IntakeBacklog&) = delete;
    IntakeBacklog& operator=(const IntakeBacklog&) = delete;

    // Takes up the segments that earlier runs left for the database (and
    // those of the last version, which named none); returns the rows they
    // hold. Those of other databases only count (KeptForOthers). Once `stop`
    // is set it reads no segment more: the rest stay as they are, for the
    // next run (Unread).
    qint64 Load(const std::atomic<bool>* stop = nullptr);
    // The run ends in order: where its items wait on the disk, a sealed
    // segment after its last tells the next run how many readings the
    // stream was given and that nothing was half written.
    void Seal();

    // Appends an item of this run; true when it is on the disk.
    bool Push(qint64 seq, int rows, const QByteArray& bytes);
    // Moves what waits in memory to the disk, in order; true when nothing is
    // left in memory.
    bool SpoolMemory();
    // Keeps at most `maxRows` rows in memory, dropping the oldest there.
    void BoundMemory(qint64 maxRows);
    // Sets the reserve aside again in full where it was taken, while there is room.
    void Reserve();
    // Whether the whole reserve is set aside: the next batch is kept whatever
    // the disk does.
    bool ReserveIntact() const;
    // Gives the reserve back to the disk (the program ends).
    void ReleaseReserve();
    // Removes the segments at the head whose items have all gone (the
    // reserve with them).
    void RemoveSpent();

    // The oldest items, all of one writer: up to `maxItems`, and no more once
    // they hold `maxRows` rows.
    QList<Item> Front(int maxItems, qint64 maxRows);
    // Removes that many of the oldest items.
    void PopFront(int items);

    bool IsEmpty() const;
    qint64 Rows() const;
    qint64 MemoryRows() const { return m_memoryRows; }
    // Whether this run's item `seq` waits in memory only.
    bool InMemory(qint64 seq) const;
    // The writers whose items wait.
    QSet<QString> Writers() const;
    // What the segments of other databases hold, by database, and their writers.
    QList<KeptForOther> KeptForOthers() const;
    const QSet<QString>& OtherWriters() const { return m_otherWriters; }
    // Segments a stopped Load did not read.
    int Unread() const { return m_unread; }

    // Rows dropped to make room since the last call.
    qint64 TakeDropped() { return std::exchange(m_dropped, 0); }
    // Files found damaged since the last call.
    QList<Damage> TakeDamaged() { return std::exchange(m_damaged, {}); }
    WriteFailures TakeWriteFailures() { return std::exchange(m_writeFailures, {}); }

private:
    struct Segment
    {
        std::unique_ptr<SpoolFile> file;
        int number = 0;
    };
    // An item read from a segment and not removed yet.
    struct Read
    {
        Item item;
        int segment = 0;
    };

    // Makes the folder where it is missing; a failure counts as a failed write.
    bool MakeFolder();
    bool Spool(const Item& item);
    bool Append(SpoolFile* tail, const Item& item);
    // Takes up an earlier run's segment; `newest`: the last of its writer,
    // the only one that may end inside an item; `given`: the readings its run
    // gave it, where the writer's next segment tells.
    void Adopt(Segment segment, SpoolFile::Loaded loaded, bool newest, std::optional<qint64> given);
    // Counts a segment of another database, which stays as it is.
    void Other(Segment segment);
    // Room for an item of `itemBytes`, dropping the oldest segments where they may go.
    bool MakeRoom(qint64 itemBytes);
    SpoolFile* Tail();
    void DropHead();
    // `counted`: its bytes are in the room; `given`: the readings its run gave it.
    void KeepAside(Segment& segment, bool counted, std::optional<qint64> given = std::nullopt);
    void Close(Segment& segment);
    QString PathOf(int number) const;

    QString m_dir;
    QString m_base;
    QString m_writer;
    QString m_database;
    SpoolRoom& m_room;
    qint64 m_segmentBytes;
    bool m_droppable;
    qint64 m_reserveBytes;
    std::deque<Segment> m_segments;   // oldest first
    SpoolFile* m_tail = nullptr;      // this run's segment that takes new items
    int m_nextNumber = 1;
    qint64 m_streamRows = 0;          // readings this run's writer appended
    QHash<QString, qint64> m_others;  // readings of other databases' segments
    QSet<QString> m_otherWriters;
    int m_unread = 0;
    QList<Read> m_read;
    qint64 m_readRows = 0;
    QList<Item> m_memory;
    qint64 m_memoryRows = 0;
    qint64 m_dropped = 0;
    QList<Damage> m_damaged;
    WriteFailures m_writeFailures;
};
