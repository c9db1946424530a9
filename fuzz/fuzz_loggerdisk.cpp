// Feeds arbitrary bytes to the logger-disk reader as the disk's index file
// (FUZZ_LOGGER_INDEX=1) or as its first data file (0; the first input byte
// then picks the device type), and checks what the import relies on: every
// record handed over has a time that may be stored, and channels a type does
// not carry are missing.

#include "core/acquisition/loggerdisk/LoggerDiskFormat.h"
#include "core/acquisition/loggerdisk/LoggerDiskReader.h"
#include "core/common/CommonHelpers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#ifndef FUZZ_LOGGER_INDEX
#error "FUZZ_LOGGER_INDEX selects the file under test"
#endif

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const QString& Root()
{
    static const QString root = [] {
        char pattern[] = "/tmp/fuzz_loggerdisk_XXXXXX";
        const char* made = mkdtemp(pattern);
        Require(made != nullptr);
        return QString::fromLocal8Bit(made);
    }();
    return root;
}

void Write(const QString& name, const QByteArray& bytes)
{
    QFile file(QDir(Root()).filePath(name));
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Require(file.write(bytes) == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int facType = 2;
    if (FUZZ_LOGGER_INDEX) {
        Write(LoggerDisk::IndexFileName(), input);
        // One data file with one record, so that a readable index reads something.
        QByteArray file(2 * LoggerDisk::kBlockSize, '\0');
        const char record[] = {24, 2, 29, 23, 59};
        file.replace(LoggerDisk::kBlockSize, 5, record, 5);
        file[LoggerDisk::kBlockSize + LoggerDisk::kCountOffset] = 1;
        Write(LoggerDisk::DataFileName(1), file);
    } else {
        if (input.isEmpty())
            return 0;
        facType = static_cast<unsigned char>(input[0]) % 11;
        Write(LoggerDisk::IndexFileName(), QByteArray(1, '\0'));
        Write(LoggerDisk::DataFileName(1), input.mid(1));
    }
    const int words = LoggerDisk::WordCount(facType);
    const LoggerDisk::ReadResult result = LoggerDisk::ReadDisk(Root(), facType, [&](const LoggerDisk::LoggerRecord& r) {
        Require(r.year >= 2000 && r.year <= 2099 && r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= 31
                && r.hour <= 23 && r.minute <= 59);
        const int first = facType == 4 ? 10 : words;
        for (int k = first; k < LoggerDisk::kChannels; ++k)
            Require(r.value[static_cast<size_t>(k)] == kMissingValue);
        return true;
    });
    Require(result.filesInUse <= LoggerDisk::kDataFileCount);
    Require(result.filesRead + result.missingFiles.size() <= result.filesInUse);
    return 0;
}
