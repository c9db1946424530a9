#pragma once

#include "core/acquisition/loggerdisk/LoggerDiskFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

#include <functional>

namespace LoggerDisk {

struct CreateResult
{
    enum class Failure {
        None,
        CreateIndex, // CFG.INF could not be created
        CreateData,  // a data file could not be created
        Length,      // a file could not be given its length (a full disk)
        Sync,        // the files could not be flushed to the disk
    };

    Failure failure = Failure::None;
    QString file;   // the file that failed
    QString error;  // the file name and the system's cause

    bool Ok() const { return failure == Failure::None; }
};

// Creates the index and the 100 data files in root at their full sizes,
// writing nothing into them (existing files lose their content). progress is
// called with 1 to 100 after each data file. Everything is flushed to the
// disk before a success is returned, so a stick pulled after "done" keeps it.
// Files created before a failure stay.
CreateResult CreateSystemFiles(const QString& root, const std::function<void(int)>& progress);

// One record as a logger writes it: the time bytes and the raw words in
// channel order (their byte order on the disk is the device type's).
struct RawRecord
{
    int year = 2000;   // 2000 + the year byte
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    std::array<quint16, kChannels> words{};
};

// The 42-byte slot of a record for the device type.
QByteArray EncodeRecord(const RawRecord& record, int facType);

// Writes what a logger leaves on a disk: the index naming files.size() files in
// use and the data files 001.TXT … with their records, 12 to a data block after
// the unused block 0. Every file gets at least its block 0. False, with the
// failing file and the system's cause in error, when a file cannot be written.
bool WriteRecords(const QString& root, int facType, const QList<QList<RawRecord>>& files, QString* error = nullptr);

} // namespace LoggerDisk
