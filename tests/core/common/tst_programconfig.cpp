/*
 * Tests how ProgramConfig reads and writes an INI file, and how PasswordProtect stores the
 * database password. initTestCase points XDG_CONFIG_HOME at a temporary folder before any slot
 * runs, so the secret key file lives there for the whole run. Most slots write their own config
 * file with WriteFile, build a ProgramConfig from its path, and compare getters with the defaults
 * or with the written values. otherUsersKeyDoesNotDecrypt deletes that shared key file, after
 * which ProtectPassword makes a new key.
 */
#include "TestFiles.h"
#include "TestRegistry.h"
#include "TempAppDir.h"

#include "core/common/PasswordProtect.h"
#include "core/common/ProgramConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Returns the permission bits of a path, with setuid, setgid and sticky kept by the 07777 mask. A
// failed stat gives 0, so a missing file fails a comparison with 0600 instead of stopping the
// test.
unsigned ModeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Every key's value, to compare a file with the defaults.
QStringList AllValues(const ProgramConfig& config)
{
    // DbMenuID is left out: the shipped file sets 32805 while a missing key reads 0, as the two
    // tests below show.
    QStringList values = {
        QString::number(config.LanguageType()), QString::number(config.DbType()),
        config.DbServer(), config.DbDatabase(), config.DbUid(), config.DbPwd(),
        QString::number(config.XmlOpenXml()), config.XmlDir(), QString::number(config.AutoRun()),
        QString::number(config.ShutDown()), QString::number(config.ShutDownSetTime()),
        QString::number(config.WorkMode()), QString::number(config.WorkModePort()), config.WorkModeIp(),
        QString::number(config.WorkModeMaxClients()), config.LoginUser(), QString::number(config.Dbg()),
    };
    // Ports 1 to 32 are the range SerialDevice answers; 0 and 33 give an empty string.
    for (int port = 1; port <= 32; ++port)
        values.append(config.SerialDevice(port));
    return values;
}

} // namespace

class TestProgramConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void defaultsWithoutFile();
    void shippedFileHoldsTheDefaults();
    void workModeWithoutPort();
    void serialMap_data();
    void serialMap();
    void settersWriteTheKeys();
    void protectedPasswordRoundTrip();
    void plainPasswordReadsAsItself_data();
    void plainPasswordReadsAsItself();
    void otherUsersKeyDoesNotDecrypt();
    void spoolBound_data();
    void spoolBound();

private:
    QTemporaryDir m_config;
    QByteArray m_oldXdg;
};

void TestProgramConfig::initTestCase()
{
    // A null value means the variable was unset, so cleanupTestCase unsets it again instead of
    // setting it empty.
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TestProgramConfig::cleanupTestCase()
{
    if (m_oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
}

void TestProgramConfig::defaultsWithoutFile()
{
    QTemporaryDir dir;
    // The file does not exist; the last check shows that reading never creates it.
    const ProgramConfig config(dir.filePath(u"config.ini"_s));
    QCOMPARE(config.LanguageType(), 0);    // Chinese
    QCOMPARE(config.DbType(), 0);          // embedded database
    QCOMPARE(config.DbMenuID(), 0);
    QCOMPARE(config.WorkMode(), 1);        // data acquisition
    QCOMPARE(config.XmlOpenXml(), 0);      // no snapshot
    QCOMPARE(config.WorkModePort(), 60000);
    QCOMPARE(config.WorkModeIp(), u"127.0.0.1"_s);
    QCOMPARE(config.WorkModeMaxClients(), 64);
    QCOMPARE(config.DbSpoolMB(), 1024);
    QCOMPARE(config.LoginUser(), u"admin"_s);
    QCOMPARE(config.Dbg(), 0);
    QCOMPARE(config.AutoRun(), 0);
    QCOMPARE(config.ShutDown(), 0);
    QCOMPARE(config.ShutDownSetTime(), 0);
    QVERIFY(config.DbServer().isEmpty() && config.DbDatabase().isEmpty() && config.DbUid().isEmpty());
    QVERIFY(config.DbPwd().isEmpty() && config.XmlDir().isEmpty());
    QVERIFY(!QFile::exists(config.path()));
}

void TestProgramConfig::shippedFileHoldsTheDefaults()
{
    TempAppDir app;
    // Built from a program folder, the config lives at Lang/config.ini below it.
    const ProgramConfig shipped(app.folder());
    QCOMPARE(shipped.path(), app.filePath(u"Lang/config.ini"));
    QVERIFY(QFile::exists(shipped.path()));
    QTemporaryDir empty;
    const ProgramConfig none(empty.filePath(u"config.ini"_s));
    QCOMPARE(AllValues(shipped), AllValues(none));
    QCOMPARE(shipped.DbMenuID(), 32805);   // the menu item of the embedded database
    // Matching values alone could mean keys are missing and fall back; this loop shows the shipped
    // file really writes each key.
    for (const auto& [section, key] : {std::pair{u"Language", u"Type"}, {u"DB", u"pwd"}, {u"XML", u"XmlDir"},
             {u"Set", u"SetTime"}, {u"WorkMode", u"ip"}, {u"Login", u"user"}, {u"Dbg", u"dbg"},
             {u"Serial", u"COM32"}})
        QVERIFY2(IniFile(shipped.path()).HasKey(section, key), qPrintable(QStringView(section).toString() + u'/' + QStringView(key)));
}

void TestProgramConfig::workModeWithoutPort()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    // The section has no port key, so the port falls back to 60000 while mode and ip are read from
    // the file.
    QVERIFY(WriteFile(path, "[WorkMode]\r\nmode=3\r\nip=192.168.1.20\r\n"_ba));
    const ProgramConfig config(path);
    QCOMPARE(config.WorkMode(), 3);
    QCOMPARE(config.WorkModePort(), 60000);
    QCOMPARE(config.WorkModeIp(), u"192.168.1.20"_s);
}

void TestProgramConfig::serialMap_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1 default") << 1 << u"/dev/ttyS0"_s;
    QTest::newRow("COM2 mapped") << 2 << u"/dev/ttyUSB0"_s;
    QTest::newRow("com3 in lower case") << 3 << u"/dev/pts/7"_s;
    QTest::newRow("COM31 default") << 31 << u"/dev/ttyS30"_s;
    QTest::newRow("COM32 mapped") << 32 << u"/dev/ttyACM1"_s;
    QTest::newRow("port 0") << 0 << QString();
    QTest::newRow("port 33 (even when written)") << 33 << QString();
}

void TestProgramConfig::serialMap()
{
    QFETCH(int, port);
    QFETCH(QString, device);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    // com3 in lower case with spaces around '=' is still found. COM33 is written but ignored.
    // Unmapped ports fall back to /dev/ttyS<port - 1>, e.g. COM31 to /dev/ttyS30.
    QVERIFY(WriteFile(path, "[Serial]\r\nCOM2=/dev/ttyUSB0\r\ncom3 = /dev/pts/7\r\nCOM32=/dev/ttyACM1\r\n"
                            "COM33=/dev/ttyS99\r\n"_ba));
    QCOMPARE(ProgramConfig(path).SerialDevice(port), device);
}

void TestProgramConfig::settersWriteTheKeys()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    ProgramConfig config(path);
    QVERIFY(config.SetLanguageType(1));
    QVERIFY(config.SetDbMenuID(32807));
    QVERIFY(config.SetDbType(1));
    QVERIFY(config.SetWorkModePort(6001));
    QVERIFY(config.SetWorkModeMaxClients(0));
    QVERIFY(config.SetSerialDevice(4, u"/dev/ttyUSB3"_s));
    // Port 33 is refused and leaves nothing in the file, as the exact bytes below show.
    QVERIFY(!config.SetSerialDevice(33, u"/dev/ttyUSB3"_s));
    QVERIFY(config.SetShutDownSetTime(1730));
    // Each setter writes at once. Sections appear in the order of their first write, separated by
    // a blank line, with CRLF endings and the keys' own case (MenuID, dbtype).
    QCOMPARE(ReadAll(path),
        "[Language]\r\nType=1\r\n\r\n[DB]\r\nMenuID=32807\r\ndbtype=1\r\n\r\n[WorkMode]\r\nport=6001\r\nmaxclients=0\r\n\r\n"
        "[Serial]\r\nCOM4=/dev/ttyUSB3\r\n\r\n[Set]\r\nSetTime=1730\r\n"_ba);
    QCOMPARE(config.SerialDevice(4), u"/dev/ttyUSB3"_s);
    // A host always serves at least one client.
    QCOMPARE(config.WorkModeMaxClients(), 1);
}

void TestProgramConfig::protectedPasswordRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    ProgramConfig config(path);
    const QString password = u"s3cret-Pässwort"_s;
    // The password is stored protected: neither the file nor DbPwdStored holds the plain text, yet
    // DbPwd and a freshly built ProgramConfig read it back with the same key file.
    QVERIFY(config.SetDbPwd(password));

    const QByteArray file = ReadAll(path);
    QVERIFY(!file.contains(password.toUtf8()));
    QVERIFY(!file.contains("s3cret"));
    QVERIFY(config.DbPwdStored() != password);
    QCOMPARE(config.DbPwd(), password);
    QCOMPARE(ProgramConfig(path).DbPwd(), password);

    // Two savings of one password differ (fresh nonce) and both read back.
    const QString first = config.DbPwdStored();
    QVERIFY(config.SetDbPwd(password));
    QVERIFY(config.DbPwdStored() != first);
    QCOMPARE(UnprotectPassword(first), password);

    // The key is 32 bytes at corvane/secret.key below XDG_CONFIG_HOME, readable by its owner only,
    // in a folder of mode 0700.
    QCOMPARE(SecretKeyPath(), m_config.filePath(u"corvane/secret.key"_s));
    QCOMPARE(ModeOf(SecretKeyPath()), 0600u);
    QCOMPARE(ModeOf(m_config.filePath(u"corvane"_s)), 0700u);
    QCOMPARE(QFileInfo(SecretKeyPath()).size(), 32);

    // An empty password stores and reads back as empty.
    QVERIFY(config.SetDbPwd(QString()));
    QVERIFY(config.DbPwd().isEmpty());
}

void TestProgramConfig::plainPasswordReadsAsItself_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("password");
    // A pwd value without the protection marker is taken as plain text and is not flagged as
    // unreadable.
    QTest::newRow("plain") << "pwd=sa123"_ba << u"sa123"_s;
    QTest::newRow("empty") << "pwd="_ba << QString();
}

void TestProgramConfig::plainPasswordReadsAsItself()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    QVERIFY(WriteFile(path, "[DB]\r\n" + line + "\r\n"));
    QCOMPARE(ProgramConfig(path).DbPwd(), password);
    QVERIFY(!ProgramConfig(path).DbPwdUnreadable());
}

void TestProgramConfig::spoolBound_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("mb");
    QTest::newRow("set") << "SpoolMB=8"_ba << 8;
    QTest::newRow("key in another case") << "spoolmb=16"_ba << 16;
    // Zero, negative and non-numeric values all fall back to 1024; the key name is matched in any
    // case.
    QTest::newRow("zero: the default") << "SpoolMB=0"_ba << 1024;
    QTest::newRow("negative: the default") << "SpoolMB=-5"_ba << 1024;
    QTest::newRow("not a number: the default") << "SpoolMB=lots"_ba << 1024;
}

void TestProgramConfig::spoolBound()
{
    QFETCH(QByteArray, line);
    QFETCH(int, mb);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    QVERIFY(WriteFile(path, "[DB]\r\n" + line + "\r\n"));
    QCOMPARE(ProgramConfig(path).DbSpoolMB(), mb);
}

void TestProgramConfig::otherUsersKeyDoesNotDecrypt()
{
    // A protected text that does not decrypt here is no password at all: the
    // encrypted text must never reach a server as one.
    const QString stored = ProtectPassword(u"topsecret"_s);
    QVERIFY(!stored.isEmpty());
    QVERIFY(!IsUnreadablePassword(stored));
    QString tampered = stored;
    // The marker "$sb1$" is five characters, so index 15 is the eleventh character after it.
    // Swapping A and B there always changes the text.
    const qsizetype at = 5 + 10;   // a character of the nonce, after the marker
    tampered[at] = tampered[at] == u'A' ? u'B' : u'A';
    // A changed nonce, a body that is not base64 and a body too short all read as an empty
    // password and are flagged as unreadable.
    for (const QString& unreadable : {tampered, u"$sb1$not base64!"_s, u"$sb1$AAAA"_s}) {
        QVERIFY2(UnprotectPassword(unreadable).isEmpty(), qPrintable(unreadable));
        QVERIFY2(IsUnreadablePassword(unreadable), qPrintable(unreadable));
    }

    // Another key (another user, or the folder moved to another machine).
    QVERIFY(QFile::remove(SecretKeyPath()));
    QVERIFY(UnprotectPassword(stored).isEmpty());
    QVERIFY(IsUnreadablePassword(stored));
    QVERIFY(!QFile::exists(SecretKeyPath()));   // reading makes no key
    // ProtectPassword makes a new key, so new texts round-trip while the old one stays unreadable.
    const QString again = ProtectPassword(u"topsecret"_s);
    QCOMPARE(UnprotectPassword(again), u"topsecret"_s);
    QVERIFY(UnprotectPassword(stored).isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(u"config.ini"_s);
    QVERIFY(WriteFile(path, "[DB]\r\npwd=" + stored.toLatin1() + "\r\n"));
    // ProgramConfig turns such a value into an empty password plus the DbPwdUnreadable flag, never
    // into the encrypted text.
    QVERIFY(ProgramConfig(path).DbPwd().isEmpty());
    QVERIFY(ProgramConfig(path).DbPwdUnreadable());
}

CORVANE_TEST(TestProgramConfig)
#include "tst_programconfig.moc"
