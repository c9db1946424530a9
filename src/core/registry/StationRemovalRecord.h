#pragma once

#include "core/common/ProgramFolder.h"

#include <QString>

#include <optional>

// What a station delete that has begun to commit leaves on the disk, so that
// it is finished in every database or in none, whatever comes between two
// commits: a lost answer, a database that refuses after another committed, an
// end, a kill. It is written whole before the first commit and removed once
// every database has the delete; each database's transaction also writes the
// delete's mark (its id), by which a later attempt tells the databases that
// have it from those that lack it. While the record is there, station numbers
// are not settled: no other station change may start.
struct StationRemovalRecord
{
    QString id;                 // names the marks
    int FacIndex = 0;
    int count = 0;              // stations before the delete
    bool deleteOwnRows = false;
    QString name;               // the station's
    QString data;               // the data database, as Describe() names it
    // The data database is known to have committed it. Until then its mark
    // decides: present, and the delete goes on everywhere; absent once the
    // database answers, and nothing was changed anywhere (it commits first).
    bool dataCommitted = false;

    // Where the folder keeps it.
    static QString Path(const ProgramFolder& folder);

    // The record at `path`, if any; `error` (when given) says why a file that
    // is there could not be read - it is then kept aside beside itself, and
    // nothing is returned.
    static std::optional<StationRemovalRecord> Load(const QString& path, QString* error = nullptr);
    // Writes it whole (synced), or leaves the old one and says why.
    bool Save(const QString& path, QString* error = nullptr) const;
    // The delete is done everywhere; false (with the reason) when the file stays.
    static bool Remove(const QString& path, QString* error = nullptr);
};
