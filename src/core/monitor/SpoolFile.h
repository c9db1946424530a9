#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One segment file of a spool: a header naming the stream whose items it holds
// (the writer), the database they are kept for and how many readings the
// stream's earlier segments were given, then the items in the order they were
// appended, each with checksums of its own. An item is on the disk when Append
// returns: written and flushed. A run killed during an append leaves its last
// item short (torn), which the next run cuts off - in the newest segment of
// that writer only; anywhere else a short item is damage like any other that
// does not check out: the items before it stay readable, the rest is not
// trusted. A sealed segment holds no items: a run that ends in order leaves
// one after its stream's last, so that the next run knows how many readings
// the stream was given in all and that nothing was being written when it ended.
// Segments of the last version (a shorter header without database and counts)
// still load.
// Writer thread of the intake only.
class SpoolFile
{
public:
    static constexpr qint64 kHeaderBytes = 512;   // of the segments this version makes
    static constexpr qint64 kItemHeaderBytes = 32;
    static constexpr int kMaxWriterBytes = 112;
    static constexpr int kMaxDatabaseBytes = 256;

    // What a segment's header says beside the magic.
    struct Header
    {
        QString writer;     // at most kMaxWriterBytes in UTF-8
        QString database;   // at most kMaxDatabaseBytes in UTF-8; empty in the last version's segments
        qint64 rowsBefore = 0;   // readings of the writer's earlier segments
        bool sealed = false;
    };

    struct Item
    {
        qint64 seq = 0;
        int rows = 0;
        QByteArray bytes;
    };

    enum class Loaded {
        Ok,
        Empty,     // cut short before its header was whole: holds nothing
        Torn,      // ends inside an item: the items before it are good, CutTorn() cuts it off
        Damaged    // the items before the damage are good
    };

    SpoolFile() = default;
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // A new, empty segment, flushed with its folder entry.
    bool Create(const QString& path, const Header& header);
    // A segment an earlier run left: checks the header and every item.
    Loaded Load(const QString& path);
    // Cuts off the short item a torn segment ends with.
    bool CutTorn();

    // Appends an item and flushes it; on failure nothing of it stays in the file.
    bool Append(qint64 seq, int rows, const QByteArray& bytes);
    // Sets `bytes` of the disk aside past the end, so that items of that much
    // can be appended on a full disk; false when the file system cannot.
    bool Preallocate(qint64 bytes);
    // Whether an item of `bytes` (with its header) fits in the space set aside.
    bool Prepaid(qint64 bytes) const { return m_size + kItemHeaderBytes + bytes <= m_allocatedEnd; }
    qint64 PrepaidBytes() const { return m_allocatedEnd - m_size; }
    // Gives the space set aside back to the disk.
    void ReleasePrepaid();
    // The oldest item not read yet; nothing at the end, or when the item no
    // longer checks out (Damaged() then says so).
    std::optional<Item> ReadNext();
    bool AtEnd() const { return m_readItems >= m_items; }

    // Renames the file to "NAME.damaged-yyyyMMdd-HHmmss"; what is left to
    // read stays readable. Returns the new name, empty when the file could
    // not be renamed. Either way the file is never removed.
    QString KeepAside();
    // Closes the file and removes it (a file kept aside is only closed).
    void Remove();

    const QString& Path() const { return m_path; }
    const QString& Writer() const { return m_header.writer; }
    const QString& Database() const { return m_header.database; }
    bool Sealed() const { return m_header.sealed; }
    // The readings the stream's earlier segments were given; none when the
    // segment does not say (the last version's).
    std::optional<qint64> RowsBefore() const;
    QString Error() const { return m_error; }
    qint64 Size() const { return m_size; }
    bool Damaged() const { return m_damaged; }
    bool KeptAside() const { return m_keptAside; }
    // Good items and their rows, in all and not read yet.
    int Items() const { return m_items; }
    qint64 Rows() const { return m_rows; }
    qint64 UnreadRows() const { return m_rows - m_readRows; }
    // Rows of items that checked out when loaded or written but no longer
    // did when they were read back.
    qint64 LostRows() const { return m_lostRows; }
    // What Load found beyond the good items: the rows of items whose headers
    // still check out, and stretches where no header does (items of rows
    // that cannot be known).
    qint64 GivenUpRows() const { return m_givenUpRows; }
    int UncountedItems() const { return m_uncountedItems; }

private:
    bool ReadAt(qint64 offset, qint64 length, QByteArray& out);
    // Whether the item at `offset` checks out; a torn one ends where the file does.
    enum class Check { Good, Torn, Bad };
    Check CheckItem(qint64 offset, Item* item, qint64* next);
    // Whether a whole item header that checks out begins at `offset`.
    bool ItemHeaderAt(qint64 offset);
    // Counts what the file holds from `offset` on, where it stopped checking out.
    void CountGivenUp(qint64 offset);
    // Reads the header; false when it does not check out.
    bool LoadHeader();
    bool Fail(const QString& what);

    int m_fd = -1;
    QString m_path;
    Header m_header;
    int m_version = 0;
    qint64 m_headerBytes = kHeaderBytes;
    QString m_error;
    qint64 m_size = 0;
    qint64 m_allocatedEnd = 0;
    int m_items = 0;
    qint64 m_rows = 0;
    int m_readItems = 0;
    qint64 m_readRows = 0;
    qint64 m_lostRows = 0;
    qint64 m_goodEnd = 0;
    qint64 m_givenUpRows = 0;
    int m_uncountedItems = 0;
    qint64 m_readAt = kHeaderBytes;
    bool m_damaged = false;
    bool m_keptAside = false;
    // Read ahead while a file is checked and read back in order.
    QByteArray m_buffer;
    qint64 m_bufferAt = 0;
};
