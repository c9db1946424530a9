/*
 * Builds the tab-separated export in a byte buffer and writes it to the device whenever the buffer
 * passes 1 MiB, so a long list never has to be held in memory as a whole. WriteFile wraps this in
 * an AtomicFile and commits only after open and Write have both succeeded.
 */
#include "core/analysis/ListExport.h"

#include "core/analysis/ListSource.h"
#include "core/common/AtomicFile.h"

#include <QIODevice>

using namespace Qt::StringLiterals;

namespace ListExport {

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

bool Flush(QIODevice& out, QByteArray& buffer)
{
    // A short write counts as failure. The buffer is emptied either way.
    const bool ok = out.write(buffer) == buffer.size();
    buffer.clear();
    return ok;
}

} // namespace

bool Write(QIODevice& out, const ListSource& list, const QString& title, const QString& footer,
           const QDateTime& now)
{
    QByteArray buffer;
    // The buffer is checked only after each full row, so one row can push it past the threshold.
    // The extra reserve covers that.
    buffer.reserve(kFlushBytes + 4096);
    // UTF-8 byte-order mark.
    buffer.append("\xEF\xBB\xBF");
    buffer.append(title.toUtf8()).append("\r\n");
    const int columns = list.ListColumnCount();
    for (int c = 0; c < columns; ++c)
        buffer.append(list.ListHeading(c).toUtf8()).append('\t');
    buffer.append("\r\n");
    const qsizetype rows = list.ListRowCount();
    for (qsizetype r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            list.AppendListCellUtf8(r, c, buffer);
            buffer.append('\t');
        }
        buffer.append("\r\n");
        // The first failed write stops the export; the remaining rows are not written.
        if (buffer.size() >= kFlushBytes && !Flush(out, buffer))
            return false;
    }
    // The footer and the time end the file without a line end.
    buffer.append(footer.toUtf8()).append(now.toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8());
    return Flush(out, buffer);
}

bool WriteFile(const QString& path, const ListSource& list, const QString& title, const QString& footer,
               const QDateTime& now, QString* error)
{
    AtomicFile file(path, AtomicFile::NewFile::Shared);
    // Commit runs only when open and Write have succeeded. Any failure reports the file's error
    // string.
    if (file.open(QIODevice::WriteOnly) && Write(file, list, title, footer, now) && file.Commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString DefaultFileName(const QDateTime& now, const QString& extension)
{
    return now.toString(u"yyyyMMddHHmmss"_s) + extension;
}

} // namespace ListExport
