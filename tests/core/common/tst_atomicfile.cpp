/*
 * Tests AtomicFile, which puts a file's new content in place only once the write is complete,
 * either in one Replace call or streamed through open, write and Commit. Each case works in a
 * temporary folder and checks the content, the mode bits, that links are followed, and through
 * Entries that no temporary entry is left behind. SyncCount records the syncs that a default
 * Replace makes and that Sync::None skips. Failures are checked against the system error text: for
 * paths that cannot be replaced, and for a full disk that must leave the old file untouched.
 */
#include "AsRoot.h"
#include "FullDisk.h"
#include "ReadOnlyFile.h"
#include "SyncCount.h"
#include "TestFiles.h"
#include "TestRegistry.h"

#include "core/common/AtomicFile.h"
#include "core/common/CommonHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Permission bits only, with the type bits masked off, or -1 when stat fails, as for a missing
// path.
int ModeOf(const QString& path)
{
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? int(s.st_mode & 07777) : -1;
}

// Every entry of the folder, hidden ones too.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Bytes no piece of which repeats the one before: a file cut or shifted shows.
QByteArray Counted(int size)
{
    // Comma-ended decimal counts cut to size; size 5 gives "0,1,2".
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i) + ',';
    bytes.truncate(size);
    return bytes;
}

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void modes_data();
    void modes();
    void followsLinks();
    void streamedWriteTakesThePlaceAtCommitOnly();
    void rebuiltFileIsReplacedWithoutASync();
    void refusesWhatItCannotReplace_data();
    void refusesWhatItCannotReplace();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
};

void TestAtomicFile::modes_data()
{
    QTest::addColumn<int>("oldMode");   // -1: no old file
    QTest::addColumn<AtomicFile::NewFile>("newFile");
    QTest::addColumn<int>("mode");
    // In the first two rows an existing file keeps its mode whatever NewFile says; in the last two
    // a new file is 0600 when OwnerOnly, and when Shared it is 0666 & ~027 = 0640 under the umask
    // set below.
    QTest::newRow("owner-only file stays owner-only") << 0600 << AtomicFile::NewFile::Shared << 0600;
    QTest::newRow("group-readable file stays so") << 0640 << AtomicFile::NewFile::OwnerOnly << 0640;
    QTest::newRow("new settings file") << -1 << AtomicFile::NewFile::OwnerOnly << 0600;
    QTest::newRow("new export, umask 027") << -1 << AtomicFile::NewFile::Shared << 0640;
}

void TestAtomicFile::modes()
{
    QFETCH(int, oldMode);
    QFETCH(AtomicFile::NewFile, newFile);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sms.ini"_s);
    if (oldMode >= 0) {
        QVERIFY(WriteFile(path, "old"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
    }
    // The umask is changed only around Replace and restored before QVERIFY, so a failure cannot
    // leave it changed for later cases.
    const mode_t umaskBefore = ::umask(027);
    QString error;
    const bool done = AtomicFile::Replace(path, "new content\r\n", &error, newFile);
    ::umask(umaskBefore);
    QVERIFY2(done, qPrintable(error));
    QCOMPARE(ReadAll(path), "new content\r\n"_ba);
    QCOMPARE(ModeOf(path), mode);
    // Only the target remains, with no temporary file beside it.
    QCOMPARE(Entries(dir.path()), QStringList{u"sms.ini"_s});
}

void TestAtomicFile::followsLinks()
{
    // A settings file linked in from elsewhere stays linked.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"shared"_s));
    const QString target = dir.filePath(u"shared/config.ini"_s);
    const QString link = dir.filePath(u"config.ini"_s);
    QVERIFY(WriteFile(target, "old"));
    QVERIFY(QFile::link(target, link));
    // Replace writes through the link: the link stays a link, the target gets the content, and the
    // target's folder holds only config.ini afterwards.
    QVERIFY(AtomicFile::Replace(link, "new"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadAll(target), "new"_ba);
    QCOMPARE(Entries(dir.filePath(u"shared"_s)), QStringList{u"config.ini"_s});
}

void TestAtomicFile::streamedWriteTakesThePlaceAtCommitOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"export.xls"_s);
    QVERIFY(WriteFile(path, "old"));
    // 300 KiB of counted bytes, so a lost, doubled or reordered piece fails the final comparison.
    const QByteArray content = Counted(300 * 1024);
    {
        AtomicFile file(path, AtomicFile::NewFile::Shared);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Small pieces that gather, and one bigger than a gathered piece.
        for (qsizetype at = 0; at < 100 * 1024; at += 1024)
            QCOMPARE(file.write(content.mid(at, 1024)), qint64(1024));
        // The rest, 300 - 100 = 200 KiB, in a single call.
        QCOMPARE(file.write(content.mid(100 * 1024)), qint64(content.size() - 100 * 1024));
        // Before Commit the old file is still in place, unchanged.
        QCOMPARE(ReadAll(path), "old"_ba);
        QVERIFY2(file.Commit(), qPrintable(file.errorString()));
    }
    QCOMPARE(ReadAll(path), content);

    // Given up: by close() and by going out of scope, the file stays as it was.
    {
        AtomicFile closed(path);
        QVERIFY(closed.open(QIODevice::WriteOnly));
        closed.write("half");
        closed.close();
        // After close, Commit fails.
        QVERIFY(!closed.Commit());
        AtomicFile dropped(path);
        QVERIFY(dropped.open(QIODevice::WriteOnly));
        dropped.write("half");
    }
    // Neither the closed writer nor the dropped one changed the file or left an entry behind.
    QCOMPARE(ReadAll(path), content);
    QCOMPARE(Entries(dir.path()), QStringList{u"export.xls"_s});
}

void TestAtomicFile::rebuiltFileIsReplacedWithoutASync()
{
    // Settings are synced with their folder; a file rebuilt from what is kept
    // elsewhere is only put in place whole, by either way of writing.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data.xml"_s);
    QVERIFY(WriteFile(path, "old"));
    // Take clears the sync record, so only this Replace's syncs are counted.
    SyncCount::Take();
    QVERIFY(AtomicFile::Replace(path, "settings"));
    const QStringList synced = SyncCount::Within(SyncCount::Take(), dir.path());
    // Two syncs inside the folder by default, the last being the folder itself by its canonical
    // path.
    QCOMPARE(synced.size(), 2);
    QCOMPARE(synced.last(), QDir(dir.path()).canonicalPath());

    QVERIFY(AtomicFile::Replace(path, "rebuilt", nullptr, AtomicFile::NewFile::Shared, AtomicFile::Sync::None));
    QCOMPARE(ReadAll(path), "rebuilt"_ba);
    AtomicFile streamed(path, AtomicFile::NewFile::Shared, AtomicFile::Sync::None);
    QVERIFY(streamed.open(QIODevice::WriteOnly));
    QCOMPARE(streamed.write("streamed"), qint64(8));
    QVERIFY2(streamed.Commit(), qPrintable(streamed.errorString()));
    QCOMPARE(ReadAll(path), "streamed"_ba);
    // With Sync::None, neither Replace nor a streamed Commit syncs anything.
    QCOMPARE(SyncCount::Within(SyncCount::Take(), dir.path()), QStringList());
    QCOMPARE(Entries(dir.path()), QStringList{u"data.xml"_s});
}

void TestAtomicFile::refusesWhatItCannotReplace_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("code");
    QTest::newRow("missing folder") << u"no/such/file.ini"_s << ENOENT;
    QTest::newRow("a folder in its place") << u"folder"_s << EISDIR;
    // Code 0 means only that some error text is checked for.
    QTest::newRow("read-only file") << u"readonly.ini"_s << 0;
    // An empty path is refused with the text for ENOENT.
    QTest::newRow("no name") << QString() << ENOENT;
}

void TestAtomicFile::refusesWhatItCannotReplace()
{
    QFETCH(QString, relative);
    QFETCH(int, code);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    const QString readOnly = dir.filePath(u"readonly.ini"_s);
    QVERIFY(WriteFile(readOnly, "old"));
    const ReadOnlyFile guard(readOnly);
    // Root may still be able to write the file, and then the row is skipped.
    if (relative == u"readonly.ini"_s && !guard.isReadOnly())
        QSKIP("the file system cannot make a file read-only for root");
    const QStringList before = Entries(dir.path());

    QString error;
    QVERIFY(!AtomicFile::Replace(relative.isEmpty() ? QString() : dir.filePath(relative), "new", &error));
    QVERIFY(!error.isEmpty());
    if (code != 0)
        QCOMPARE(error, SystemErrorText(code));
    QCOMPARE(ReadAll(readOnly), "old"_ba);
    // A refused Replace leaves the folder exactly as it was.
    QCOMPARE(Entries(dir.path()), before);
}

void TestAtomicFile::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("fill");
    QTest::addColumn<int>("size");
    QTest::addColumn<AtomicFile::Sync>("sync");
    // The write that fits a buffer fails only at its flush: the case a
    // buffered writer reports as done.
    QTest::newRow("small, full disk") << true << 700 << AtomicFile::Sync::ToDisk;
    // Room is made before writing here, and the 1 MiB write is still expected to run out of space.
    QTest::newRow("large, disk full half-way") << false << 1024 * 1024 << AtomicFile::Sync::ToDisk;
    // Without the sync nothing asks the disk after the last write.
    QTest::newRow("small, full disk, rebuilt file") << true << 700 << AtomicFile::Sync::None;
}

void TestAtomicFile::fullDiskKeepsTheOldFile()
{
    CORVANE_AS_ROOT(60000);
    QFETCH(bool, fill);
    QFETCH(int, size);
    QFETCH(AtomicFile::Sync, sync);
    FullDisk disk;
    QString error;
    const QByteArray old = Counted(2000);
    QVERIFY2(disk.Prepare({{u"Data/Log/AlarmSmsWaiting.json"_s, old}}, &error), qPrintable(error));
    if (!fill)
        QVERIFY(disk.MakeRoom());
    const QString path = disk.Path(u"Data/Log/AlarmSmsWaiting.json"_s);

    // Whole, and streamed in small pieces.
    QVERIFY(!AtomicFile::Replace(path, Counted(size), &error, AtomicFile::NewFile::OwnerOnly, sync));
    // The error is the system's text for ENOSPC.
    QCOMPARE(error, SystemErrorText(ENOSPC));
    AtomicFile streamed(path, AtomicFile::NewFile::OwnerOnly, sync);
    QVERIFY(streamed.open(QIODevice::WriteOnly));
    const QByteArray content = Counted(size);
    // The results of the single writes are not checked; only Commit must report the failure.
    for (qsizetype at = 0; at < content.size(); at += 512)
        streamed.write(content.mid(at, 512));
    QVERIFY(!streamed.Commit());
    QCOMPARE(streamed.errorString(), SystemErrorText(ENOSPC));

    // Neither attempt changed any file or left a temporary one on the disk.
    QCOMPARE(disk.ChangedFiles(), QStringList());
    QCOMPARE(disk.Leftovers(), QStringList());
    // Room again: the same writer replaces it.
    if (fill)
        QVERIFY(disk.MakeRoom());
    // Once there is room, the same path takes new content, so the failures left nothing in the
    // way.
    QVERIFY2(AtomicFile::Replace(path, "[]", &error, AtomicFile::NewFile::OwnerOnly, sync), qPrintable(error));
    QCOMPARE(ReadAll(path), "[]"_ba);
}

// Registers the class with the test runner.
CORVANE_TEST(TestAtomicFile)
#include "tst_atomicfile.moc"
