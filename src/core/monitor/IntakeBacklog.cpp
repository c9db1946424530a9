#include "core/monitor/IntakeBacklog.h"

#include "core/monitor/MonitorLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Each item in the file: its row count and byte count, then the bytes.
struct SpoolHeader
{
    qint32 rows;
    qint32 size;
};

} // namespace

IntakeBacklog::IntakeBacklog(const QString& spoolPath, qint64 memoryBytes, qint64 maxRows)
    : m_path(spoolPath), m_memoryBytes(memoryBytes), m_maxRows(maxRows)
{
    // Left by an earlier run: its rows are not this run's to store.
    QFile::remove(m_path);
}

IntakeBacklog::~IntakeBacklog()
{
    m_spool.close();
    QFile::remove(m_path);
}

qint64 IntakeBacklog::Push(const QByteArray& item, int rows)
{
    // Once items wait in the file, later ones follow them there, so that the
    // order holds.
    const bool toFile = m_spoolItems > 0 || m_bytesInMemory + item.size() > m_memoryBytes;
    if (!toFile || !Spool(item, rows)) {
        m_items.append({item, rows});
        m_bytesInMemory += item.size();
        m_memoryRows += rows;
    }
    qint64 dropped = 0;
    while (m_maxRows > 0 && Rows() > m_maxRows && !IsEmpty()) {
        qint64 front = 0;
        Front(1, &front);
        PopFront(1);
        dropped += front;
    }
    return dropped;
}

bool IntakeBacklog::Spool(const QByteArray& item, int rows)
{
    if (!m_spool.isOpen()) {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        m_spool.setFileName(m_path);
        if (!m_spool.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            qCWarning(lcIntake) << "spool file" << m_path << "cannot be opened:" << m_spool.errorString();
            return false;
        }
        m_readAt = 0;
    }
    const qint64 end = m_spool.size();
    SpoolHeader header{rows, qint32(item.size())};
    if (!m_spool.seek(end) || m_spool.write(reinterpret_cast<const char*>(&header), sizeof header) != sizeof header
        || m_spool.write(item) != item.size() || !m_spool.flush()) {
        qCWarning(lcIntake) << "spool file" << m_path << "cannot be written:" << m_spool.errorString();
        // A part written is cut off again, so that the file stays readable.
        m_spool.resize(end);
        return false;
    }
    ++m_spoolItems;
    m_spoolRows += rows;
    return true;
}

void IntakeBacklog::Refill()
{
    while (m_spoolItems > 0 && m_bytesInMemory < m_memoryBytes / 2) {
        SpoolHeader header{};
        QByteArray bytes;
        bool ok = m_spool.seek(m_readAt)
            && m_spool.read(reinterpret_cast<char*>(&header), sizeof header) == sizeof header && header.size >= 0;
        if (ok) {
            bytes = m_spool.read(header.size);
            ok = bytes.size() == header.size;
        }
        if (!ok) {
            qCWarning(lcIntake) << "spool file" << m_path << "cannot be read back:" << m_spool.errorString()
                                 << "-" << m_spoolRows << "rows lost";
            m_lostRows += m_spoolRows;
            ResetSpool();
            return;
        }
        m_readAt += qint64(sizeof header) + header.size;
        --m_spoolItems;
        m_spoolRows -= header.rows;
        m_items.append({bytes, header.rows});
        m_bytesInMemory += bytes.size();
        m_memoryRows += header.rows;
    }
    if (m_spoolItems == 0)
        ResetSpool();
}

void IntakeBacklog::ResetSpool()
{
    m_spoolItems = 0;
    m_spoolRows = 0;
    m_readAt = 0;
    if (m_spool.isOpen())
        m_spool.resize(0);
}

QList<QByteArray> IntakeBacklog::Front(int maxItems, qint64* rows)
{
    if (m_items.isEmpty())
        Refill();
    QList<QByteArray> out;
    qint64 count = 0;
    for (qsizetype i = 0; i < m_items.size() && out.size() < maxItems; ++i) {
        out.append(m_items[i].bytes);
        count += m_items[i].rows;
    }
    if (rows)
        *rows = count;
    return out;
}

void IntakeBacklog::PopFront(int items)
{
    for (int i = 0; i < items; ++i) {
        if (m_items.isEmpty())
            Refill();
        if (m_items.isEmpty())
            return;
        const Item item = m_items.takeFirst();
        m_bytesInMemory -= item.bytes.size();
        m_memoryRows -= item.rows;
    }
}
