/*
 * Sets up the temporary folder and reads back its communication log.
 */
#include "TempAppDir.h"

#include <QFile>

TempAppDir::TempAppDir(Contents contents)
{
    // Contents::Empty skips Fill, so validity then rests only on the folder.
    m_valid = m_dir.isValid() && (contents == Contents::Empty || folder().Fill());
}

QString TempAppDir::filePath(QStringView relative) const
{
    return folder().Path(relative);
}

QStringList TempAppDir::LogLines() const
{
    QFile file(m_log.Path());
    // Splits on CRLF and drops empty lines, and a log not yet written gives no lines.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                                          : QStringList();
}
