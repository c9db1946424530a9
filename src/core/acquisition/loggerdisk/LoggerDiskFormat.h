#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The files a station's data logger keeps on its removable disk: one index
// file and 100 data files in the disk's root, shared by the disk preparation
// tool, the logger and the host's history import.
namespace LoggerDisk {

inline constexpr int kBlockSize = 512;
inline constexpr qint64 kIndexFileSize = 8 * kBlockSize;     // 4096
inline constexpr int kDataFileCount = 100;
inline constexpr int kDataFileBlocks = 408;
inline constexpr qint64 kDataFileSize = kDataFileBlocks * kBlockSize; // 208896
inline constexpr int kSlotsPerBlock = 12;
inline constexpr int kRecordSize = 42;
inline constexpr int kCountOffset = 511;
inline constexpr int kChannels = 16;
inline constexpr int kMaxIndexCount = kDataFileCount - 1; // byte 0 of the index: files in use - 1

QString IndexFileName();          // "CFG.INF"
QString DataFileName(int number); // "001.TXT" ... "100.TXT"

// Words per record of a device type and their byte order; 0 words for the
// evaporation station (type 9) and for an unknown type: such disks are not read.
int WordCount(int facType);
bool LowByteFirst(int facType);

// One record of a data block, its channels before calibration.
struct LoggerRecord
{
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    std::array<double, kChannels> value{};

    // "yyyy-MM-dd HH:mm:00", the time of the history row.
    QString TimeText() const;
};

// Whether a record's time may become a history row: a real date and time
// (IsValidDateTime) of the years up to 2099, as a year byte above 99 would
// give a time past what the disk's "20%02d" text can name.
bool IsRecordTime(int year, int month, int day, int hour, int minute);

// Decodes one 42-byte slot; false when its time is no real date and time
// (the record is then skipped by a reader).
bool DecodeRecord(const char* slot, int facType, LoggerRecord& out);

// value × ratio + offset, except that a missing value stays missing.
double Calibrate(double value, double ratio, double offset);

} // namespace LoggerDisk
