#pragma once

#include <QDateTime>
#include <QString>

class ListSource;
class QIODevice;

// The tab-separated list export (a text file with the extension ".xls" that
// spreadsheet programs open as a sheet), UTF-8 with a byte-order mark, CRLF line
// ends: the title line; every heading followed by a TAB; per row every cell
// followed by a TAB; last the footer text and the time "yyyy-MM-dd HH:mm:ss"
// without a line end. Cells are written as they stand (no quoting).
namespace ListExport {

// False when the device refuses the bytes.
bool Write(QIODevice& out, const ListSource& list, const QString& title, const QString& footer,
           const QDateTime& now);

// Creates (or replaces) the file; on failure the reason in error and no file is
// left behind in place of the old one's content.
bool WriteFile(const QString& path, const ListSource& list, const QString& title, const QString& footer,
               const QDateTime& now, QString* error);

// "yyyyMMddHHmmss" + extension: the name a save dialog offers.
QString DefaultFileName(const QDateTime& now, const QString& extension);

} // namespace ListExport
