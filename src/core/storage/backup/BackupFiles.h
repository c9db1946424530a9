#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

class ProgramFolder;

// The backup files of a program folder: Backup/NAME.db. A name is made of
// letters, digits, '_' and '-' only (at most kMaxNameLength of them), so that
// it can never leave the folder nor name a hidden or temporary file.
namespace BackupFiles {

inline constexpr qsizetype kMaxNameLength = 64;

QString Folder(const ProgramFolder& folder);
bool IsValidName(QStringView name);
// The file of a valid name inside Folder(); empty for any other name.
QString FilePath(const ProgramFolder& folder, QStringView name);

// The name offered for a backup made at that local time: yyyyMMdd_HHmmss.
QString ProposeName(const QDateTime& now);

struct Entry
{
    QString name;
    QDateTime modified;   // local time
};
// The backups in the folder (files named as above), by name.
QList<Entry> List(const ProgramFolder& folder);

// "yyyy-MM-dd HH:mm:ss", the list's backup-time column.
QString TimeText(const QDateTime& local);

// Deletes the backup; false when the name is refused or the file stays.
bool Remove(const ProgramFolder& folder, QStringView name);

} // namespace BackupFiles
