/*
 * Keeps the readings held back for an unsettled station delete in one file, so the next start can
 * store them once that delete is settled. Save writes a header (magic, version, delete id, row
 * count), then each reading, then the count of history batches and each batch as its own
 * serialized byte array, and hands the bytes to AtomicFile::Replace. Load reads the same layout in
 * the same order. It rejects a wrong magic, a wrong version, a negative count, an unreadable batch
 * or a stream that ends early. It returns nothing for a file that waits for another delete. Path
 * names the file under the program folder, and Remove deletes it.
 */
#include "core/monitor/HeldReadings.h"

#include "core/common/AtomicFile.h"
#include "core/common/CommonHelpers.h"

#include <QDataStream>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kMagic = 0x43564844;   // "CVHD"
constexpr quint32 kVersion = 1;

} // namespace

// Counts the loose rows plus the rows of every batch; for example, 3 rows and batches of 10 and 5
// rows give 18.
qint64 HeldReadings::Count() const
{
    qint64 n = rows.size();
    for (const HistoryBatch& batch : batches)
        n += batch.rows.size();
    return n;
}

QString HeldReadings::Path(const ProgramFolder& folder)
{
    return folder.Path(u"Data/StationDeleteHeld.dat"_s);
}

bool HeldReadings::Save(const QString& path, QString* error) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Load sets the same stream version, so both sides encode the doubles, strings and integers
    // alike.
    out.setVersion(QDataStream::Qt_6_4);
    // Load reads these four fields back in this order and checks the first two and the count
    // before it reads any reading.
    out << kMagic << kVersion << deleteId << qint64(rows.size());
    for (const IntakeWriter::Reading& r : rows) {
        // The station's wall clock, free of any time zone.
        out << qint32(r.row.idfac) << r.row.time.toString(u"yyyy-MM-dd HH:mm:ss"_s);
        // No length is written for the values or decimals: Load reads back exactly as many as a
        // freshly made Reading holds.
        for (double v : r.row.values)
            out << v;
        for (int d : r.decimals)
            out << qint32(d);
    }
    out << qint64(batches.size());
    for (const HistoryBatch& batch : batches)
        out << batch.Serialize();
    return AtomicFile::Replace(path, bytes, error);
}

std::optional<HeldReadings> HeldReadings::Load(const QString& path, const QString& deleteId, QString* error)
{
    QFile file(path);
    // A missing file is the ordinary case when nothing was held, so `error` is left untouched.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    HeldReadings held;
    qint64 count = 0;
    in >> magic >> version >> held.deleteId >> count;
    if (magic != kMagic || version != kVersion || count < 0) {
        *error = u"not a file of held readings"_s;
        return std::nullopt;
    }
    // A file written for another delete is not damage: it gives nothing and sets no error.
    if (held.deleteId != deleteId)
        return std::nullopt;
    // The loop stops as soon as the stream fails, so a short file ends the reading early and the
    // status check below reports it.
    for (qint64 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        IntakeWriter::Reading r;
        qint32 idfac = 0;
        QString time;
        in >> idfac >> time;
        r.row.idfac = idfac;
        // Turns back the text Save wrote with the "yyyy-MM-dd HH:mm:ss" form.
        r.row.time = WallClockFromText(time);
        for (double& v : r.row.values)
            in >> v;
        for (int& d : r.decimals) {
            qint32 value = 0;
            in >> value;
            d = value;
        }
        held.rows.append(r);
    }
    in >> count;
    // `count` now holds the batch count read just above.
    for (qint64 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray bytes;
        in >> bytes;
        HistoryBatch batch;
        // Deserialize is asked only when the byte array itself came in whole; a failed read falls
        // through to the cut-short check.
        if (in.status() == QDataStream::Ok && !HistoryBatch::Deserialize(bytes, batch)) {
            *error = u"a history batch cannot be read"_s;
            return std::nullopt;
        }
        held.batches.append(batch);
    }
    // This one check covers both loops and the read of the batch count between them.
    if (in.status() != QDataStream::Ok) {
        *error = u"the file is cut short"_s;
        return std::nullopt;
    }
    return held;
}

void HeldReadings::Remove(const QString& path)
{
    QFile::remove(path);
}
