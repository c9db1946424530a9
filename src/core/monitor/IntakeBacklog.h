#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Readings a database could not take yet, oldest first, each item one or more
// rows in serialized form. Items stay in memory up to a byte bound; later ones
// go to a spool file and come back in order as the head drains, so a long
// outage costs disk, not memory. With a row bound, the oldest items are dropped
// to make room (the caller logs the count). When the spool file cannot be
// written (a full disk), items stay in memory: the disk failing must not lose
// what memory can still hold. The spool file is the object's own: it is
// emptied when the object is made and removed when it goes.
class IntakeBacklog
{
public:
    // maxRows 0: no row bound.
    IntakeBacklog(const QString& spoolPath, qint64 memoryBytes, qint64 maxRows);
    ~IntakeBacklog();
    IntakeBacklog(const IntakeBacklog&) = delete;
    IntakeBacklog& operator=(const IntakeBacklog&) = delete;

    // Appends an item of `rows` rows; returns the rows dropped from the head
    // to keep within the row bound.
    qint64 Push(const QByteArray& item, int rows);

    bool IsEmpty() const { return m_items.isEmpty() && m_spoolItems == 0; }
    // Rows waiting, in memory and in the file.
    qint64 Rows() const { return m_memoryRows + m_spoolRows; }
    // Items kept in the spool file now.
    qint64 SpooledItems() const { return m_spoolItems; }

    // Up to `maxItems` of the oldest items, read back from the file when
    // memory holds none of them; their rows in `rows`. Empty when there is
    // none (or the file cannot be read back, which loses the file's items:
    // they are counted in LostRows()).
    QList<QByteArray> Front(int maxItems, qint64* rows = nullptr);
    // Removes the oldest `items` items.
    void PopFront(int items);

    // Rows dropped because the spool file could not be read back.
    qint64 LostRows() const { return m_lostRows; }

private:
    struct Item
    {
        QByteArray bytes;
        int rows;
    };

    bool Spool(const QByteArray& item, int rows);
    // Moves items from the file to memory, up to half the memory bound.
    void Refill();
    void ResetSpool();

    QString m_path;
    qint64 m_memoryBytes;
    qint64 m_maxRows;
    QList<Item> m_items;
    qint64 m_bytesInMemory = 0;
    qint64 m_memoryRows = 0;
    QFile m_spool;
    qint64 m_readAt = 0;
    qint64 m_spoolItems = 0;
    qint64 m_spoolRows = 0;
    qint64 m_lostRows = 0;
};
