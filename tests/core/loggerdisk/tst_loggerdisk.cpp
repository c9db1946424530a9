/*
 * Checks the logger disk format end to end: file names and sizes, decoding one record slot into
 * sixteen channel values and a time, reading an index file plus numbered data files through
 * ReadDisk, creating blank system files, judging whether a disk holds records, and writing records
 * back with WriteRecords. The helpers in the anonymous namespace build slots and blocks byte by
 * byte, so each test can lay out a data file exactly. In such a file the first block is left
 * unread, and each later block holds slots plus a count byte at kCountOffset. ReadAll gathers
 * every record a read delivers and can hand back the ReadResult tallies. Every test works in its
 * own QTemporaryDir, so files never carry over between tests.
 */
#include "ReadOnlyFile.h"
#include "TestRegistry.h"
#include "UnreadableFile.h"

#include "core/acquisition/loggerdisk/LoggerDiskFormat.h"
#include "core/acquisition/loggerdisk/LoggerDiskReader.h"
#include "core/common/CommonHelpers.h"
#include "core/acquisition/loggerdisk/LoggerDiskWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace LoggerDisk;

namespace {

// A record slot: time bytes, then the words as given (already in wire order).
QByteArray Slot(const QByteArray& time, const QByteArray& words = {})
{
    // resize pads the slot with zeros up to kRecordSize (and would cut it if longer), so a slot
    // built from the time alone has all-zero words.
    QByteArray slot = time + words;
    slot.resize(kRecordSize, '\0');
    return slot;
}

// The count is written apart from the slots given, so a test can claim more or fewer records than
// it supplies. The cast to char keeps only values 0 to 255.
QByteArray Block(const QList<QByteArray>& parts, int count)
{
    QByteArray block;
    for (const QByteArray& s : parts)
        block += s;
    block.resize(kBlockSize, '\0');
    block[kCountOffset] = static_cast<char>(count);
    return block;
}

// WriteOnly truncates an existing file, which lets tests overwrite CFG.INF or 001.TXT in place. A
// failing QVERIFY here returns only from this helper, but QTest still marks the test failed.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The callback always returns true, so the read is never cut short by the caller. The tallies are
// copied out only when a pointer is given.
QList<LoggerRecord> ReadAll(const QString& root, int type, ReadResult* result = nullptr)
{
    QList<LoggerRecord> out;
    const ReadResult r = ReadDisk(root, type, [&](const LoggerRecord& rec) {
        out.append(rec);
        return true;
    });
    if (result)
        *result = r;
    return out;
}

const QByteArray kTime = QByteArray::fromHex("180b0e0c1e"); // 2024-11-14 12:30

} // namespace

// Each private slot is a QTest test function. A slot ending in _data supplies the rows for the
// test of the same name.
class TestLoggerDisk : public QObject
{
    Q_OBJECT

private slots:
    void names();
    void words_data();
    void words();
    void portable();
    void recordTimes_data();
    void recordTimes();
    void readsFilesBlocksAndSlotsInOrder();
    void readLimits();
    void createsSystemFiles();
    void createRefusedInReadOnlyFolder();
    void holdsRecords();
    void readErrorEndsTheRead();
    void writerReaderRoundTrip_data();
    void writerReaderRoundTrip();
    void indexCountAndNamesAsDisksHoldThem();
};

// Data file numbers are zero-padded to three digits, and both file sizes are fixed.
void TestLoggerDisk::names()
{
    QCOMPARE(IndexFileName(), u"CFG.INF"_s);
    QCOMPARE(DataFileName(1), u"001.TXT"_s);
    QCOMPARE(DataFileName(37), u"037.TXT"_s);
    QCOMPARE(DataFileName(100), u"100.TXT"_s);
    QCOMPARE(kIndexFileSize, 4096);
    QCOMPARE(kDataFileSize, 208896);
}

void TestLoggerDisk::words_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QList<double>>("expected"); // all 16 channels

    // Pads the expected values to all 16 channels with 32767, the value reported for channels a
    // record type does not carry.
    const auto missing = [](QList<double> head) {
        while (head.size() < 16)
            head.append(32767);
        return head;
    };
    // Byte order depends on the type: type 1 reads 34 12 low byte first as 0x1234 = 4660, while
    // type 7 reads the same bytes as 0x3412 = 13330. Words are signed, so 0x8000 gives -32768.
    QTest::newRow("wind: low byte first") << 1 << QByteArray::fromHex("34120080") << missing({4660, -32768});
    QTest::newRow("rain gauge: low byte first") << 6 << QByteArray::fromHex("3412") << missing({4660});
    QTest::newRow("soil: high byte first") << 7 << QByteArray::fromHex("34127fff") << missing({13330, 32767});
    QTest::newRow("two-channel") << 8 << QByteArray::fromHex("8000ffff") << missing({-32768, -1});
    // The fifth word ffff lies past the four words type 3 carries, so it is ignored and channel 5
    // stays 32767.
    QTest::newRow("handheld: 4 words") << 3 << QByteArray::fromHex("0001000200030004ffff")
                                       << missing({1, 2, 3, 4});
    QTest::newRow("variant: 8 words") << 5 << QByteArray::fromHex("00010002000300040005000600070008")
                                      << missing({1, 2, 3, 4, 5, 6, 7, 8});
    QByteArray sixteen;
    QList<double> all;
    for (int i = 0; i < 16; ++i) {
        // Each word is 00 followed by i+1, so high-byte-first reading gives 1 to 16 across all
        // channels.
        sixteen += QByteArray::fromHex("00") + char(i + 1);
        all.append(i + 1);
    }
    QTest::newRow("16-channel") << 2 << sixteen << all;
    // Type 9 yields no values even though the slot holds a word.
    QTest::newRow("evaporation: no words") << 9 << QByteArray::fromHex("0001") << missing({});
}

void TestLoggerDisk::words()
{
    QFETCH(int, type);
    QFETCH(QByteArray, words);
    QFETCH(QList<double>, expected);
    LoggerRecord r;
    QVERIFY(DecodeRecord(Slot(kTime, words).constData(), type, r));
    // The decoded values are copied into a QList so QCOMPARE can match all 16 at once.
    const QList<double> got(r.value.begin(), r.value.end());
    QCOMPARE(got, expected);
    QCOMPARE(r.TimeText(), u"2024-11-14 12:30:00"_s);
}

void TestLoggerDisk::portable()
{
    // words 0-6 plain; 7/8 and 9/10 coordinates; 11/12 one 32-bit value
    const QByteArray words = QByteArray::fromHex("7fff" "0001" "fffe" "0000" "0000" "0000" "0000"
                                                 "2c9c" "23ae"   // 11420, 9134: +114°20.4567'
                                                 "2c9c" "23af"   // 9135: negative
                                                 "0001" "8000"); // 98304
    LoggerRecord r;
    // Type 4 reads words 0 to 6 as plain signed values, pairs words 7/8 and 9/10 into coordinates,
    // and joins words 11/12 into one value. That value lands in channel 9, and channels 10 to 15
    // are left missing.
    QVERIFY(DecodeRecord(Slot(kTime, words).constData(), 4, r));
    QCOMPARE(r.value[0], 32767.0);
    QCOMPARE(r.value[1], 1.0);
    QCOMPARE(r.value[2], -2.0);
    // Both fraction words 9134 and 9135 shift right by one to 4567, the .4567 of the minute. The
    // dropped low bit carries the sign, giving 114 + 20.4567/60 = 114.340945, positive for the
    // even word and negative for the odd one.
    QVERIFY(qAbs(r.value[7] - 114.340945) < 1e-6);
    QVERIFY(qAbs(r.value[8] + 114.340945) < 1e-6);
    // 0x0001 is the high word and 0x8000 the low: 65536 + 32768 = 98304.
    QCOMPARE(r.value[9], 98304.0);
    for (int i = 10; i < 16; ++i)
        QCOMPARE(r.value[size_t(i)], 32767.0);

    QByteArray minusOne = words;
    // Byte 22 is the start of word 11, so this replaces the whole 32-bit value. ffffffff reading
    // as -1 shows the value is signed.
    minusOne.replace(22, 4, QByteArray::fromHex("ffffffff"));
    QVERIFY(DecodeRecord(Slot(kTime, minusOne).constData(), 4, r));
    QCOMPARE(r.value[9], -1.0);
    // A fraction word of 5 (shifted: 2) is .2 of a minute; 3025 is 30°25'.
    QByteArray plain = words;
    // Byte 14 is the start of word 7, so the first coordinate becomes 0x0bd1 = 3025 with fraction
    // word 4.
    plain.replace(14, 4, QByteArray::fromHex("0bd10004"));
    QVERIFY(DecodeRecord(Slot(kTime, plain).constData(), 4, r));
    QVERIFY(qAbs(r.value[7] - (30 + 25.2 / 60)) < 1e-9);

    // A raw 32767 passes through Calibrate unchanged whatever the factors, while 10 becomes 10 ×
    // 0.5 + 1 = 6.
    QCOMPARE(Calibrate(32767, 2, 1), 32767.0);
    QCOMPARE(Calibrate(10, 0.5, 1), 6.0);
}

void TestLoggerDisk::recordTimes_data()
{
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<bool>("valid");
    // Rows cover leap years, month lengths and each field's range. An all-zero time, as in an
    // unwritten slot, must be rejected.
    QTest::newRow("29 Feb 2024") << QByteArray::fromHex("18021d0000") << true;
    QTest::newRow("29 Feb 2023") << QByteArray::fromHex("17021d0000") << false;
    QTest::newRow("31 Apr") << QByteArray::fromHex("18041f0000") << false;
    QTest::newRow("31 Dec 23:59") << QByteArray::fromHex("180c1f173b") << true;
    QTest::newRow("month 0") << QByteArray::fromHex("1800010000") << false;
    QTest::newRow("month 13") << QByteArray::fromHex("180d010000") << false;
    QTest::newRow("day 0") << QByteArray::fromHex("1801000000") << false;
    QTest::newRow("hour 24") << QByteArray::fromHex("1801011800") << false;
    QTest::newRow("minute 60") << QByteArray::fromHex("180101003c") << false;
    QTest::newRow("all zero (unwritten)") << QByteArray(5, '\0') << false;
}

void TestLoggerDisk::recordTimes()
{
    QFETCH(QByteArray, time);
    QFETCH(bool, valid);
    LoggerRecord r;
    // The slot carries no words, so only the time decides what DecodeRecord returns.
    QCOMPARE(DecodeRecord(Slot(time).constData(), 2, r), valid);
}

void TestLoggerDisk::readsFilesBlocksAndSlotsInOrder()
{
    QTemporaryDir dir;
    // Index byte 0 is 1, so two data files are in use. An index byte of n means n+1 files, which
    // is why 003.TXT is never read.
    WriteFile(dir.filePath(u"CFG.INF"_s), QByteArray::fromHex("01") + QByteArray(4095, '\0'));
    // Builds a time that differs only in its last byte. TimeText().mid(14, 2) then picks the
    // minute out of "YYYY-MM-DD HH:MM:SS".
    const auto at = [](int minute) -> QByteArray { return QByteArray::fromHex("180b0e0c") + char(minute); };
    const QByteArray block0(kBlockSize, '\x55'); // the logger's own, never read
    WriteFile(dir.filePath(u"001.TXT"_s),
              block0 + Block({Slot(at(1), QByteArray::fromHex("0001")), Slot(at(60)), Slot(at(2))}, 3)
                  + Block({Slot(at(3))}, 1));
    WriteFile(dir.filePath(u"002.TXT"_s), block0 + Block({Slot(at(4))}, 1)
                  + QByteArray(100, '\x01')); // a short block ends the file
    WriteFile(dir.filePath(u"003.TXT"_s), block0 + Block({Slot(at(9))}, 1)); // not in use

    ReadResult result;
    const QList<LoggerRecord> records = ReadAll(dir.path(), 7, &result);
    QStringList times;
    for (const LoggerRecord& r : records)
        times.append(r.TimeText().mid(14, 2));
    // Records arrive in file, block and slot order. The invalid slot is counted in skipped, not in
    // records.
    QCOMPARE(times, (QStringList{u"01"_s, u"02"_s, u"03"_s, u"04"_s}));
    QCOMPARE(records[0].value[0], 1.0);
    QCOMPARE(result.filesInUse, 2);
    QCOMPARE(result.filesRead, 2);
    QCOMPARE(result.records, 4);
    QCOMPARE(result.skipped, 1);

    // Stopping from the callback stops the read.
    int seen = 0;
    // The callback returns false on the second record, so the read ends with exactly two seen.
    ReadDisk(dir.path(), 7, [&](const LoggerRecord&) { return ++seen < 2; });
    QCOMPARE(seen, 2);
    // The evaporation station's disks bring nothing in.
    QVERIFY(ReadAll(dir.path(), 9).isEmpty());
}

// A count above the slots a block holds is limited to those slots, and a block with count 0 adds
// nothing even when it holds a slot.
void TestLoggerDisk::readLimits()
{
    QTemporaryDir dir;
    // Index byte 0 = 0: only 001.TXT is read; 002.TXT would add records.
    WriteFile(dir.filePath(u"CFG.INF"_s), QByteArray(4096, '\0'));
    QByteArray full;
    for (int i = 0; i < 12; ++i)
        full += Slot(kTime);
    full.resize(kBlockSize, '\0');
    // 13 is one more than the 12 slots written.
    full[kCountOffset] = char(13); // more than a block holds: its 12 slots
    WriteFile(dir.filePath(u"001.TXT"_s), QByteArray(kBlockSize, '\0') + full + Block({Slot(kTime)}, 0));
    WriteFile(dir.filePath(u"002.TXT"_s), QByteArray(kBlockSize, '\0') + Block({Slot(kTime)}, 1));
    ReadResult result;
    QCOMPARE(ReadAll(dir.path(), 2, &result).size(), 12);
    QCOMPARE(result.filesInUse, 1);

    // A data file of one block or less yields nothing.
    WriteFile(dir.filePath(u"001.TXT"_s), QByteArray(kBlockSize, '\0'));
    QVERIFY(ReadAll(dir.path(), 2).isEmpty());
    // Files in use that are missing are named.
    WriteFile(dir.filePath(u"CFG.INF"_s), QByteArray::fromHex("02"));
    QCOMPARE(ReadAll(dir.path(), 2, &result).size(), 1); // from 002.TXT
    QCOMPARE(result.missingFiles, QStringList{u"003.TXT"_s});
    // Without an index nothing is read.
    QVERIFY(QFile::remove(dir.filePath(u"CFG.INF"_s)));
    ReadAll(dir.path(), 2, &result);
    // Without CFG.INF no data file is read, and indexRead stays false.
    QVERIFY(!result.indexRead);
}

void TestLoggerDisk::createsSystemFiles()
{
    QTemporaryDir dir;
    // An old file keeps no content.
    WriteFile(dir.filePath(u"005.TXT"_s), QByteArray(300000, '\x7f'));
    QList<int> steps;
    // The progress callback gets each data file number once, in order from 1 to 100.
    const CreateResult result = CreateSystemFiles(dir.path(), [&](int i) { steps.append(i); });
    QVERIFY2(result.Ok(), qPrintable(result.error));
    QList<int> expected;
    for (int i = 1; i <= 100; ++i)
        expected.append(i);
    QCOMPARE(steps, expected);

    QCOMPARE(QFileInfo(dir.filePath(u"CFG.INF"_s)).size(), 4096);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // The folder holds the index plus 100 data files, 101 entries in all.
    QCOMPARE(files.size(), 101);
    for (int i = 1; i <= 100; ++i) {
        QFile f(dir.filePath(DataFileName(i)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), 208896);
        if (i == 1 || i == 5 || i == 100)
            QCOMPARE(f.readAll(), QByteArray(208896, '\0'));
    }
    // A fresh disk reads as one file in use without records.
    ReadResult read;
    // The all-zero index means one file in use. Its zero counts give no records and nothing
    // skipped.
    QVERIFY(ReadAll(dir.path(), 2, &read).isEmpty());
    QCOMPARE(read.filesInUse, 1);
    QCOMPARE(read.skipped, 0);
}

void TestLoggerDisk::createRefusedInReadOnlyFolder()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(u"stick"_s);
    QVERIFY(QDir().mkdir(root));
    // Drops write permission for owner and group, so creating files inside should fail.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    ReadOnlyFile guard(root);
    // Skips rather than fails where the permission change does not make the folder unwritable.
    if (!guard.isReadOnly())
        QSKIP("this file system cannot make a folder read-only for the running user");
    int steps = 0;
    const CreateResult result = CreateSystemFiles(root, [&](int) { ++steps; });
    // Creation fails at the index, before any data file, so progress is never reported. The error
    // text names CFG.INF and then gives a cause.
    QCOMPARE(result.failure, CreateResult::Failure::CreateIndex);
    QVERIFY(result.error.contains(u"CFG.INF"_s));
    QVERIFY(result.error.size() > root.size() + 10); // the cause follows the name
    QCOMPARE(steps, 0);

    // A nonexistent root fails the same way.
    QCOMPARE(CreateSystemFiles(dir.filePath(u"gone"_s), {}).failure, CreateResult::Failure::CreateIndex);
}

void TestLoggerDisk::holdsRecords()
{
    QTemporaryDir dir;
    // Neither an empty folder nor freshly created blank files count as holding records.
    QVERIFY(!HoldsRecords(dir.path()));
    QVERIFY(CreateSystemFiles(dir.path(), {}).Ok());
    QVERIFY(!HoldsRecords(dir.path()));
    // One block with a count in the only file in use.
    QFile f(dir.filePath(u"001.TXT"_s));
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Sets a count in block 200 of 001.TXT, showing that blocks deep in the file are checked too.
    QVERIFY(f.seek(200L * kBlockSize + kCountOffset));
    f.write("\x01", 1);
    f.close();
    QVERIFY(HoldsRecords(dir.path()));
    // More than one file in use.
    QVERIFY(CreateSystemFiles(dir.path(), {}).Ok());
    WriteFile(dir.filePath(u"CFG.INF"_s), QByteArray::fromHex("03"));
    QVERIFY(HoldsRecords(dir.path()));
}

void TestLoggerDisk::readErrorEndsTheRead()
{
    QTemporaryDir dir;
    // Three files are in use. The middle one cannot be read, and the last holds a record that must
    // never arrive.
    WriteFile(dir.filePath(u"CFG.INF"_s), QByteArray::fromHex("02"));
    const QByteArray block0(kBlockSize, '\0');
    WriteFile(dir.filePath(u"001.TXT"_s), block0 + Block({Slot(kTime), Slot(kTime)}, 2));
    QVERIFY(MakeUnreadableFile(dir.filePath(u"002.TXT"_s)));
    WriteFile(dir.filePath(u"003.TXT"_s), block0 + Block({Slot(kTime)}, 1));

    // The failed read is no end of file: the read stops there, names the file
    // and the cause, and reads nothing behind it.
    QList<int> ended;
    int records = 0;
    const ReadResult result = ReadDisk(
        dir.path(), 7, [&](const LoggerRecord&) { return ++records > 0; },
        [&](int file, int) {
            ended.append(file);
            return true;
        });
    QCOMPARE(records, 2);
    QCOMPARE(ended, (QList<int>{1, 2}));
    QVERIFY2(result.readError.startsWith(u"002.TXT: "_s), qPrintable(result.readError));
    // "002.TXT: " is nine characters, so a longer text means a cause follows the name.
    QVERIFY(result.readError.size() > 9);

    // An unreadable file may hold records, and says why.
    QString why;
    WriteFile(dir.filePath(u"CFG.INF"_s), QByteArray(kIndexFileSize, '\0'));
    QVERIFY(MakeUnreadableFile(dir.filePath(u"001.TXT"_s)));
    // With one file in use and that file unreadable, HoldsRecords answers true and fills why with
    // the file name and cause.
    QVERIFY(HoldsRecords(dir.path(), &why));
    QVERIFY(why.startsWith(u"001.TXT: "_s));
    // So may a disk whose index cannot be read.
    QVERIFY(MakeUnreadableFile(dir.filePath(u"CFG.INF"_s)));
    QVERIFY(HoldsRecords(dir.path(), &why));
    QVERIFY(why.startsWith(u"CFG.INF: "_s));
    QVERIFY(ReadAll(dir.path(), 7).isEmpty());
}

void TestLoggerDisk::writerReaderRoundTrip_data()
{
    QTest::addColumn<int>("type");
    // One row for each of the types 1, 2, 3, 5, 6, 7 and 8.
    for (const int type : {1, 2, 3, 5, 6, 7, 8})
        QTest::addRow("type %d", type) << type;
}

void TestLoggerDisk::writerReaderRoundTrip()
{
    QFETCH(int, type);
    QTemporaryDir dir;
    QList<QList<RawRecord>> files(2);
    for (int i = 0; i < 30; ++i) {
        RawRecord r;
        r.year = 2024;
        r.month = 2;
        // Days run 1 to 29 and minutes 0 to 29, all valid in February 2024.
        r.day = 1 + i % 29;
        r.hour = i % 24;
        r.minute = i;
        for (size_t w = 0; w < r.words.size(); ++w)
            r.words[w] = static_cast<quint16>(i * 1000 + int(w) * 37 - 500); // negatives too
        // Even i goes to file 1 and odd i to file 2, 15 records each.
        files[i % 2].append(r);
    }
    QVERIFY(WriteRecords(dir.path(), type, files));
    ReadResult result;
    const QList<LoggerRecord> read = ReadAll(dir.path(), type, &result);
    QCOMPARE(read.size(), 30);
    QCOMPARE(result.filesInUse, 2);
    const int words = WordCount(type);
    for (qsizetype n = 0; n < read.size(); ++n) {
        // File 1 holds the even records, file 2 the odd ones.
        const RawRecord& r = files[n < 15 ? 0 : 1][n % 15];
        QCOMPARE(read[n].minute, r.minute);
        QCOMPARE(read[n].day, r.day);
        for (int k = 0; k < kChannels; ++k) {
            // Channels past WordCount(type) must read as kMissingValue.
            const double expected = k < words ? double(static_cast<qint16>(r.words[size_t(k)])) : kMissingValue;
            QCOMPARE(read[n].value[size_t(k)], expected);
        }
    }
}

void TestLoggerDisk::indexCountAndNamesAsDisksHoldThem()
{
    QTemporaryDir dir;
    RawRecord r;
    r.year = 2024;
    // The record has only its year set, yet reads back as valid.
    QVERIFY(WriteRecords(dir.path(), 2, {{r}}));
    // A year byte above 99 would name a time past 2099: refused.
    RawRecord late = r;
    late.year = 2100;
    // This write replaces the first one: the read finds one valid record and one skipped, not two
    // valid. WriteRecords accepts the year 2100 record, and the reader is what rejects it.
    QVERIFY(WriteRecords(dir.path(), 2, {{r, late}}));
    ReadResult result;
    QCOMPARE(ReadAll(dir.path(), 2, &result).size(), 1);
    QCOMPARE(result.skipped, 1);
    // Names in lower case are found; an index above 99 reads the 100 files a disk has.
    QVERIFY(QFile::rename(dir.filePath(u"001.TXT"_s), dir.filePath(u"001.txt"_s)));
    QVERIFY(QFile::rename(dir.filePath(u"CFG.INF"_s), dir.filePath(u"cfg.inf"_s)));
    // Index byte 0xff would ask for 256 files. The count is limited to kDataFileCount and
    // countClamped is set.
    WriteFile(dir.filePath(u"cfg.inf"_s), QByteArray::fromHex("ff"));
    QCOMPARE(ReadAll(dir.path(), 2, &result).size(), 1);
    QCOMPARE(result.filesInUse, kDataFileCount);
    QVERIFY(result.countClamped);
    // Only 001.txt exists, so every other file in use is listed as missing.
    QCOMPARE(result.missingFiles.size(), qsizetype(kDataFileCount - 1));
}

CORVANE_TEST(TestLoggerDisk)
#include "tst_loggerdisk.moc"
