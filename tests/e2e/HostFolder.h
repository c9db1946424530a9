#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QList>
#include <QString>

#include <optional>

// Makes `folder` the program folder of a first start, as the program itself
// would fill it, and sets it up to run without a person: the administrator
// logs in by himself, and one 16-channel station per port, station i on
// loopback port ports[i] with address i + 1, is polled every second and its
// logger downloaded every two seconds. Channel 1 is the catalogue's air
// temperature, the others have no element. With a server the data database
// is that PostgreSQL database, else the SQLite file of the folder. Leaves no
// connection open to the folder's files. False with a reason on failure.
bool SetUpHostFolder(const QString& folder, const QList<quint16>& ports,
                     const std::optional<DbConnectionSettings>& server, QString* error);

// The data database of the folder (SQLite) and its web copy.
DbConnectionSettings LocalDataDb(const QString& folder);
DbConnectionSettings WebCopyDb(const QString& folder);

// The stored rows as keys: dHistory as "idfac|yyyy-MM-dd HH:mm:ss", dCurrent
// as "idfac|N" with N the word channel 1 carried (the air temperature is
// stored in tenths of it). One key per row; an empty list and `error` set
// when the table cannot be read.
QStringList HistoryKeys(const DbConnectionSettings& db, QString* error);
QStringList RealtimeKeys(const DbConnectionSettings& db, QString* error);

// The lines of the folder's log that say what the program's string `id`
// says, in the folder's language, whatever its first argument, with `second`
// as its second when given.
QStringList LogLines(const QString& folder, unsigned id, const QString& second = QString());
