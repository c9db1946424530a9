/*
 * Checks IniFile and IniSnapshot against ini files written into one temporary folder. The slots
 * cover how sections and keys are found, how values are trimmed, unquoted and read as numbers, how
 * UTF-8 and GBK files are read, and how writes rewrite the file. init removes the file before each
 * row, so a row that writes nothing reads a missing file. IniFile reads the file again whenever it
 * may have changed, while a snapshot keeps the text it parsed. Writes keep other lines, end lines
 * with CRLF, refuse a whole batch that holds a bad entry, and must not lose keys when several
 * writers share one file.
 */
#include "TestFiles.h"
#include "TestRegistry.h"

#include "core/common/FileStamp.h"
#include "core/common/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readString_data();
    void readString();
    void readInt_data();
    void readInt();
    void keysAndHasKey();
    void snapshotAnswersManyKeys();
    void readAgainAfterAnyWrite();
    void encodings_data();
    void encodings();
    void writeKeepsOtherLines();
    void writeCreatesFile();
    void writeGbk();
    void writeRefusesLineBreaks();
    void severalKeysAllOrNone();
    void readOnlyWriteFails();
    void concurrentWritersKeepEveryKey();

private:
    // Every slot uses this one path inside m_dir, which lives as long as the test object, so a
    // file left by one slot would reach the next if init did not remove it.
    QString path() const { return m_dir.filePath(u"test.ini"_s); }
    QTemporaryDir m_dir;
};

void TestIniFile::init()
{
    QFile::remove(path());
}

void TestIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QString def = u"<default>"_s;
    QTest::newRow("plain") << "[DB]\r\nserver=host1\r\n"_ba << u"DB"_s << u"server"_s << u"host1"_s;
    QTest::newRow("section and key ignore case") << "[db]\r\nSERVER=host1\r\n"_ba << u"Db"_s << u"sErVeR"_s << u"host1"_s;
    // Section and key names match without regard to case, and the first match wins: a second k or
    // K, or a second [A] or [a], is never looked at, even for a key that only the later section
    // has.
    QTest::newRow("first key wins") << "[A]\r\nk=1\r\nK=2\r\n"_ba << u"A"_s << u"k"_s << u"1"_s;
    QTest::newRow("first section wins") << "[A]\r\nk=1\r\n[a]\r\nk=2\r\n"_ba << u"A"_s << u"k"_s << u"1"_s;
    QTest::newRow("later section of the name is not read") << "[A]\r\nk=1\r\n[A]\r\nj=2\r\n"_ba << u"A"_s << u"j"_s << def;
    QTest::newRow("blanks trimmed") << "[A]\r\n  k  =  v w  \r\n"_ba << u"A"_s << u"k"_s << u"v w"_s;
    QTest::newRow("section name trimmed") << "  [ A ]  \r\nk=1\r\n"_ba << u"A"_s << u"k"_s << u"1"_s;
    QTest::newRow("double quotes stripped") << "[A]\r\nk=\"a b\"\r\n"_ba << u"A"_s << u"k"_s << u"a b"_s;
    QTest::newRow("single quotes stripped") << "[A]\r\nk='a b'\r\n"_ba << u"A"_s << u"k"_s << u"a b"_s;
    // Only one outer pair of matching quotes is removed; an unmatched or mixed pair stays as
    // written.
    QTest::newRow("one pair only") << "[A]\r\nk=\"\"x\"\"\r\n"_ba << u"A"_s << u"k"_s << u"\"x\""_s;
    QTest::newRow("unmatched quote kept") << "[A]\r\nk=\"x\r\n"_ba << u"A"_s << u"k"_s << u"\"x"_s;
    QTest::newRow("mixed quotes kept") << "[A]\r\nk=\"x'\r\n"_ba << u"A"_s << u"k"_s << u"\"x'"_s;
    // A semicolon starts a comment only as the first non-blank of a line; inside a value it is
    // kept.
    QTest::newRow("comment line is no key") << "[A]\r\n;k=1\r\nk=2\r\n"_ba << u"A"_s << u"k"_s << u"2"_s;
    QTest::newRow("indented comment") << "[A]\r\n   ;k=1\r\n"_ba << u"A"_s << u"k"_s << def;
    QTest::newRow("semicolon inside a value") << "[A]\r\nk=1 ; note\r\n"_ba << u"A"_s << u"k"_s << u"1 ; note"_s;
    QTest::newRow("commas stay one value") << "[A]\r\nk=a,b,c\r\n"_ba << u"A"_s << u"k"_s << u"a,b,c"_s;
    QTest::newRow("equals sign in value") << "[A]\r\nk=a=b\r\n"_ba << u"A"_s << u"k"_s << u"a=b"_s;
    // An empty value comes back as empty text; only a missing key, section or file gives the
    // default.
    QTest::newRow("empty value is not the default") << "[A]\r\nk=\r\n"_ba << u"A"_s << u"k"_s << QString(u""_s);
    QTest::newRow("missing key") << "[A]\r\nj=1\r\n"_ba << u"A"_s << u"k"_s << def;
    QTest::newRow("missing section") << "[B]\r\nk=1\r\n"_ba << u"A"_s << u"k"_s << def;
    // A key before the first header, or under a later header, belongs to no section named A.
    QTest::newRow("key outside any section") << "k=1\r\n[A]\r\n"_ba << u"A"_s << u"k"_s << def;
    QTest::newRow("key of the next section") << "[A]\r\n[B]\r\nk=1\r\n"_ba << u"A"_s << u"k"_s << def;
    // Bare LF ends, and a last line without a break, read the same as CRLF lines.
    QTest::newRow("LF line ends") << "[A]\nk=1\nj=2\n"_ba << u"A"_s << u"j"_s << u"2"_s;
    QTest::newRow("no final line break") << "[A]\r\nk=last"_ba << u"A"_s << u"k"_s << u"last"_s;
    QTest::newRow("missing file") << QByteArray() << u"A"_s << u"k"_s << def;
}

void TestIniFile::readString()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // A null array means no file is written, so together with init's removal the missing-file row
    // reads nothing.
    if (!file.isNull())
        QVERIFY(WriteFile(path(), file));
    const IniFile ini(path());
    QCOMPARE(ini.ReadString(section, key, u"<default>"_s), value);
}

void TestIniFile::readInt_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("value");
    // ReadInt takes the leading integer after trimming and unquoting: 12abc gives 12, 3.9 gives 3
    // and abc gives 0, yet an empty or missing value gives the default 99.
    QTest::newRow("number") << "k=60000"_ba << 60000;
    QTest::newRow("leading integer") << "k=12abc"_ba << 12;
    QTest::newRow("negative") << "k= -7 "_ba << -7;
    QTest::newRow("plus sign") << "k=+5"_ba << 5;
    QTest::newRow("quoted") << "k=\"42\""_ba << 42;
    QTest::newRow("decimal point") << "k=3.9"_ba << 3;
    QTest::newRow("not a number reads 0") << "k=abc"_ba << 0;
    QTest::newRow("empty gives the default") << "k="_ba << 99;
    QTest::newRow("missing gives the default") << "j=1"_ba << 99;
}

void TestIniFile::readInt()
{
    QFETCH(QByteArray, line);
    QFETCH(int, value);
    // Each row is one line under [A], and the key read is always k.
    QVERIFY(WriteFile(path(), "[A]\r\n" + line + "\r\n"));
    QCOMPARE(IniFile(path()).ReadInt(u"A", u"k", 99), value);
}

void TestIniFile::keysAndHasKey()
{
    // Keys lists section A in file order with the spelling first seen; the commented c and the
    // later K, a case duplicate of k, are left out.
    QVERIFY(WriteFile(path(), "[A]\r\nk=1\r\n;c=3\r\nJ=2\r\nK=4\r\n[B]\r\nx=1\r\n"_ba));
    const IniFile ini(path());
    QCOMPARE(ini.Keys(u"a"), (QStringList{u"k"_s, u"J"_s}));
    QVERIFY(ini.Keys(u"C").isEmpty());
    QVERIFY(ini.HasKey(u"A", u"j"));
    QVERIFY(!ini.HasKey(u"A", u"x"));
    // HasKey ignores case and skips commented lines, so j is found and c is not.
    QVERIFY(!ini.HasKey(u"A", u"c"));
}

void TestIniFile::readAgainAfterAnyWrite()
{
    // Overwrites the file in place without truncating, then resizes it, so a text of the same
    // length leaves the size unchanged and only the content and the times show the change.
    const auto rewrite = [this](const QByteArray& text) {
        QFile file(path());
        return file.open(QIODevice::ReadWrite) && file.write(text) == text.size() && file.resize(text.size());
    };
    const IniFile ini(path());
    // What is read is kept only once the file's times are past a coarse clock's tick.
    QVERIFY(WriteFile(path(), "[A]\r\nk=one\r\n"_ba));
    QCOMPARE(ini.ReadString(u"A", u"k"), u"one"_s);
    // Waits up to 5 s for the file's times to settle, so that what is read after this point may be
    // kept rather than read again.
    QTRY_VERIFY_WITH_TIMEOUT(FileStamp::Of(path())->Settled(), 5000);
    const IniSnapshot kept = ini.Snapshot();
    QCOMPARE(ini.ReadString(u"A", u"k"), u"one"_s);

    // Written in place with as many bytes, by the program's own writer, then gone.
    QVERIFY(rewrite("[A]\r\nk=two\r\n"_ba));
    // The size has not changed, yet the new value must be seen both before and after the new times
    // settle.
    QCOMPARE(ini.ReadString(u"A", u"k"), u"two"_s);
    QTRY_VERIFY_WITH_TIMEOUT(FileStamp::Of(path())->Settled(), 5000);
    QCOMPARE(ini.ReadString(u"A", u"k"), u"two"_s);
    // A write through another IniFile object on the same path is seen by ini at once.
    QVERIFY(IniFile(path()).WriteString(u"A", u"k", u"six"_s));
    QCOMPARE(ini.ReadString(u"A", u"k"), u"six"_s);
    QVERIFY(QFile::remove(path()));
    // Once the file is gone, ini answers with the default rather than with what it read last.
    QCOMPARE(ini.ReadString(u"A", u"k", u"-"_s), u"-"_s);
    // A snapshot taken before stays as the file stood.
    QCOMPARE(kept.ReadString(u"A", u"k"), u"one"_s);
}

void TestIniFile::snapshotAnswersManyKeys()
{
    // Sections of one name in two places, names differing in case, a section
    // that only follows a comment: the snapshot reads as the file readers do.
    QVERIFY(WriteFile(path(), "top=0\r\n[101]\r\nname=\"T\"\r\nratio=0.1\r\n[102]\r\n;x=1\r\nNAME=RH\r\n"
                              "[101]\r\nname=later\r\nunit=C\r\n[Elements]\r\ncount=2\r\n"_ba));
    const IniFile ini(path());
    const IniSnapshot snapshot = ini.Snapshot();
    // Each pair is asked of both the snapshot and the file reader, which must agree, for missing
    // keys and sections too.
    const struct {
        const char16_t* section;
        const char16_t* key;
    } reads[] = {{u"101", u"name"}, {u"101", u"ratio"}, {u"101", u"unit"}, {u"102", u"name"},
                 {u"102", u"x"},    {u"elements", u"COUNT"}, {u"", u"top"}, {u"103", u"name"}};
    for (const auto& read : reads) {
        QCOMPARE(snapshot.ReadString(read.section, read.key, u"-"_s), ini.ReadString(read.section, read.key, u"-"_s));
        QCOMPARE(snapshot.HasKey(read.section, read.key), ini.HasKey(read.section, read.key));
    }
    // Quotes are stripped and only the first [101] is read, so unit and the later name are not
    // listed; section names ignore case.
    QCOMPARE(snapshot.ReadString(u"101", u"name"), u"T"_s);
    QCOMPARE(snapshot.ReadInt(u"ELEMENTS", u"count"), 2);
    QCOMPARE(snapshot.Keys(u"101"), (QStringList{u"name"_s, u"ratio"_s}));

    // It holds the file as it was read; the file readers see the change.
    QVERIFY(IniFile(path()).WriteString(u"101", u"ratio", u"0.5"_s));
    // The snapshot still gives the value it parsed after another writer has changed the file.
    QCOMPARE(snapshot.ReadString(u"101", u"ratio"), u"0.1"_s);
    QCOMPARE(ini.ReadString(u"101", u"ratio"), u"0.5"_s);

    // Loading a missing file gives an empty snapshot rather than failing.
    QVERIFY(!IniSnapshot::Load(m_dir.filePath(u"missing.ini"_s)).HasKey(u"101", u"name"));
    QCOMPARE(IniSnapshot::Parse("[A]\nk=\xb6\xc8\n"_ba).ReadString(u"a", u"K"), u"度"_s);   // GBK
}

void TestIniFile::encodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The rows store the same section, key and value as UTF-8, as UTF-8 with a byte-order mark,
    // and as GBK, so the reader must tell the encoding from the bytes alone.
    QTest::newRow("UTF-8") << QByteArray::fromHex("5be7ab99e782b95d0d0ae5908de7a7b03de6b58be8af95e7ab990d0a")
                           << u"站点"_s << u"名称"_s << u"测试站"_s;
    QTest::newRow("UTF-8 with BOM") << QByteArray::fromHex("efbbbf5b415d0d0a6b3de6b58be8af950d0a")
                                    << u"A"_s << u"k"_s << u"测试"_s;
    QTest::newRow("GBK") << QByteArray::fromHex("5bd5beb5e35d0d0ac3fbb3c63db2e2cad4d5be0d0a")
                         << u"站点"_s << u"名称"_s << u"测试站"_s;
    // A byte that GBK cannot map spoils only its own line; the next key still reads correctly.
    QTest::newRow("GBK with a bad byte") << QByteArray::fromHex("5b415d0d0a6b3db2e2ff0d0a6a3dcad40d0a")
                                         << u"A"_s << u"j"_s << u"试"_s;
}

void TestIniFile::encodings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QVERIFY(WriteFile(path(), file));
    QCOMPARE(IniFile(path()).ReadString(section, key), value);
}

void TestIniFile::writeKeepsOtherLines()
{
    // A GBK file with LF ends, a comment and odd spacing comes back as UTF-8 with CRLF.
    const QByteArray before = "; head\n[A]\n Key = 1\n\n[B]\nx = \xb2\xe2\xca\xd4\n"_ba;
    QVERIFY(WriteFile(path(), before));
    IniFile ini(path());
    QVERIFY(ini.WriteString(u"a", u"KEY", u"9"_s));       // replaced, spelling of the file kept
    QVERIFY(ini.WriteString(u"A", u"new", u"n v"_s));     // after the last key of the section
    QVERIFY(ini.WriteInt(u"C", u"z", -3));                // a new section at the end
    QVERIFY(ini.WriteString(u"B", u"y", u"测"_s));
    QCOMPARE(ReadAll(path()),
        QByteArray::fromHex("3b20686561640d0a" "5b415d0d0a" "4b65793d390d0a" "6e65773d6e20760d0a" "0d0a"
                            "5b425d0d0a" "78203d20e6b58be8af950d0a" "793de6b58b0d0a" "0d0a"
                            "5b435d0d0a" "7a3d2d330d0a"));
    // The GBK value from the original file reads back unchanged from the rewritten UTF-8 file.
    QCOMPARE(ini.ReadString(u"B", u"x"), u"测试"_s);
}

void TestIniFile::writeCreatesFile()
{
    IniFile ini(path());
    // Writing to a missing file creates it with the section header, and each new key goes after
    // the last key of that section.
    QVERIFY(ini.WriteString(u"WorkMode", u"ip", u"10.0.0.1"_s));
    QVERIFY(ini.WriteInt(u"WorkMode", u"port", 6000));
    QCOMPARE(ReadAll(path()), "[WorkMode]\r\nip=10.0.0.1\r\nport=6000\r\n"_ba);
    // The new file must be writable by its owner so that later writes succeed.
    QVERIFY(QFile::permissions(path()) & QFileDevice::WriteOwner);

    // A missing folder is not created, so the write fails.
    IniFile nowhere(m_dir.filePath(u"missing/test.ini"_s));
    QVERIFY(!nowhere.WriteString(u"A", u"k", u"1"_s));
}

void TestIniFile::writeGbk()
{
    // A UTF-8 file comes back whole in GBK; a text GBK lacks leaves the file as it was.
    QVERIFY(WriteFile(path(), "[A]\r\nx=\xe6\xb5\x8b\r\n"_ba));
    // With Encoding::Gbk the writer re-encodes the whole file, including the line it did not
    // touch.
    IniFile ini(path(), IniFile::Encoding::Gbk);
    QVERIFY(ini.WriteString(u"A", u"y", u"试"_s));
    QCOMPARE(ReadAll(path()), QByteArray::fromHex("5b415d0d0a" "783db2e20d0a" "793dcad40d0a"));
    // The emoji has no GBK code, so the write fails and the file keeps exactly the bytes it had.
    QVERIFY(!ini.WriteString(u"A", u"z", u"\U0001F600"_s));
    QCOMPARE(ReadAll(path()), QByteArray::fromHex("5b415d0d0a" "783db2e20d0a" "793dcad40d0a"));
    // Reading still decodes the GBK file back to the same text.
    QCOMPARE(ini.ReadString(u"A", u"x"), u"测"_s);
}

void TestIniFile::writeRefusesLineBreaks()
{
    QVERIFY(WriteFile(path(), "[A]\r\nk=1\r\n"_ba));
    IniFile ini(path());
    // Each write that would break the file's structure is refused: a line break in a value or key,
    // a ] in the section, = in the key, or an empty section; the file stays untouched.
    QVERIFY(!ini.WriteString(u"A", u"k", u"1\r\n[B]\r\nx=2"_s));
    QVERIFY(!ini.WriteString(u"A", u"k\n", u"1"_s));
    QVERIFY(!ini.WriteString(u"A]", u"k", u"1"_s));
    QVERIFY(!ini.WriteString(u"A", u"k=", u"1"_s));
    QVERIFY(!ini.WriteString(u"", u"k", u"1"_s));
    QCOMPARE(ReadAll(path()), "[A]\r\nk=1\r\n"_ba);
}

void TestIniFile::severalKeysAllOrNone()
{
    QVERIFY(WriteFile(path(), "[Set]\r\nShutDown=0\r\n"_ba));
    IniFile ini(path());
    QString error;
    // Write takes a batch, and one bad entry fails the whole batch and fills error, so the valid
    // ShutDown change is not written either.
    QVERIFY(!ini.Write({{u"Set"_s, u"ShutDown"_s, u"1"_s}, {u"Set"_s, u"SetTime"_s, u"1\n[X]"_s}}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(ReadAll(path()), "[Set]\r\nShutDown=0\r\n"_ba);
    QVERIFY(ini.Write({{u"Set"_s, u"ShutDown"_s, u"1"_s}, {u"Set"_s, u"SetTime"_s, u"90"_s},
                       {u"XML"_s, u"OpenXml"_s, u"1"_s}}));
    // A new key follows the last key of its section, and a new section is added after a blank
    // line.
    QCOMPARE(ReadAll(path()), "[Set]\r\nShutDown=1\r\nSetTime=90\r\n\r\n[XML]\r\nOpenXml=1\r\n"_ba);
}

void TestIniFile::readOnlyWriteFails()
{
    QVERIFY(WriteFile(path(), "[A]\nk=1\n"_ba));
    // With the file read-only, both replacing a key and adding a section fail and leave the file
    // as it was, while reads still work.
    QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    IniFile ini(path());
    QVERIFY(!ini.WriteString(u"A", u"k", u"2"_s));
    QVERIFY(!ini.WriteString(u"B", u"k", u"2"_s));
    QCOMPARE(ReadAll(path()), "[A]\nk=1\n"_ba);
    QCOMPARE(ini.ReadInt(u"A", u"k"), 1);

    // ClearReadOnly gives back write access; the rewrite then also turns the LF ends into CRLF.
    QVERIFY(ini.ClearReadOnly());
    QVERIFY(ini.WriteString(u"A", u"k", u"2"_s));
    QCOMPARE(ReadAll(path()), "[A]\r\nk=2\r\n"_ba);
    // The permissions of the file survive the rewrite.
    QCOMPARE(QFile::permissions(path()) & (QFileDevice::WriteOther | QFileDevice::ReadOther),
        QFileDevice::Permissions());
}

void TestIniFile::concurrentWritersKeepEveryKey()
{
    // Four threads, each with its own IniFile on the same path, write 25 distinct keys each; the
    // final count of 100 shows that no rewrite lost a key another thread had written.
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            IniFile ini(path());
            for (int k = 0; k < kKeys; ++k)
                ini.WriteInt(u"S", QString(u"t"_s + QString::number(t) + u"k"_s + QString::number(k)), k);
        });
    }
    for (auto& thread : threads)
        thread.join();
    QCOMPARE(IniFile(path()).Keys(u"S").size(), kThreads * kKeys);
}

CORVANE_TEST(TestIniFile)
#include "tst_inifile.moc"
