/*
 * Exercises TestDataDbConnection, the start-up check of the data database chosen in config.ini.
 * Each test writes settings through ProgramConfig into a temporary app folder, runs the check, and
 * then reads back the config, the recorded message boxes and the log file. init gives every test a
 * fresh folder, a box recorder, a private XDG_CONFIG_HOME and short connect time-outs, and cleanup
 * undoes all of these. A failing check must show exactly one "Database connection failed" box and
 * switch the config to type 0 and menu id 32805. It sets the local-fallback flag only when a
 * server had been configured, while a passing check leaves config.ini byte for byte as it was.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/common/LogFile.h"
#include "core/common/PasswordProtect.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StartupDbTest.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The start-up test of the data database that config.ini chooses.
class TestStartupDbTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingFileFailsAndIsNotCreated();
    void localFileOfAnyOtherKindPasses_data();
    void localFileOfAnyOtherKindPasses();
    void serverThatCannotBeReached_data();
    void serverThatCannotBeReached();
    void goodServerWritesNothing();
    void unreadablePasswordIsNeverSent();

private:
    // Raw bytes of config.ini, so that a check which must write nothing can be compared byte for
    // byte with a snapshot taken before it.
    QByteArray ConfigBytes() const { return ReadFile(m_app->folder().ConfigIni()); }
    static QByteArray ReadFile(const QString& path);

    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
    QTemporaryDir* m_xdg = nullptr;
    // XDG_CONFIG_HOME as it was before init; a null array means it was unset, so cleanup unsets it
    // instead of setting it to an empty value.
    QByteArray m_oldXdg;
};

// Gives an empty array when the file cannot be opened, so a missing log reads as empty rather than
// failing here.
QByteArray TestStartupDbTest::ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestStartupDbTest::init()
{
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
    // The protected password's key lives under the user's config folder.
    m_xdg = new QTemporaryDir;
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    // SecretKeyPath and ProtectPassword then work on a throwaway key inside m_xdg, which is
    // removed in cleanup.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_xdg->path()));
    // A server that does not answer must not hold the test for the full 10 s.
    DbConnection::SetTimeouts(2, 10000);
    Session::Set(Session::WithLanguage(1));
}

void TestStartupDbTest::cleanup()
{
    Session::Set(Session::WithLanguage(0));
    // SetTimeouts is called on the class, not on a connection, so the short value from init is put
    // back to keep it from reaching later tests.
    DbConnection::SetTimeouts(10, 10000);
    if (m_oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
    // The directory is deleted only after XDG_CONFIG_HOME no longer points at it.
    delete m_xdg;
    delete m_boxes;
    delete m_app;
    m_xdg = nullptr;
    m_boxes = nullptr;
    m_app = nullptr;
}

void TestStartupDbTest::missingFileFailsAndIsNotCreated()
{
    ProgramConfig config(m_app->folder());
    QVERIFY(config.SetDbMenuID(32807));
    const QString file = m_app->filePath(u"Data/Access/dat.db");
    // Precondition: the menu id is set but the local file it would use does not exist yet.
    QVERIFY(!QFile::exists(file));

    QVERIFY(!TestDataDbConnection(m_app->folder(), m_app->log()));
    // A failed check must not leave an empty SQLite file behind.
    QVERIFY(!QFile::exists(file));
    QCOMPARE(m_boxes->count(), 1);
    const RecordingMessageBox::Box box = m_boxes->last();
    QCOMPARE(box.caption, u"Database connection failed"_s);
    QCOMPARE(box.type, MB_ICONINFORMATION);
    QVERIFY2(box.text.contains(file), qPrintable(box.text));
    QVERIFY(box.text.endsWith(u"\nThe local database file will be used"_s));
    QCOMPARE(config.DbType(), 0);
    QCOMPARE(config.DbMenuID(), 32805);
    // The local file was chosen: no server is left for it to stand in for.
    QVERIFY(!config.DbLocalFallback());
}

void TestStartupDbTest::localFileOfAnyOtherKindPasses_data()
{
    QTest::addColumn<int>("dbType");
    QTest::newRow("dbtype 0") << 0;
    QTest::newRow("dbtype 2 is the local file too") << 2;
}

void TestStartupDbTest::localFileOfAnyOtherKindPasses()
{
    QFETCH(int, dbType);
    {
        // Opening the file in its own scope creates dat.db and closes the connection before the
        // check runs.
        DbConnection make;
        QVERIFY(make.Open(DbConnectionSettings::SqliteFile(m_app->filePath(u"Data/Access/dat.db")), u"test-make",
                          DbKind::Data));
    }
    ProgramConfig config(m_app->folder());
    QVERIFY(config.SetDbType(dbType));
    QVERIFY(config.SetDbMenuID(32807));
    const QByteArray before = ConfigBytes();
    QVERIFY(TestDataDbConnection(m_app->folder(), m_app->log()));
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(ConfigBytes(), before);
}

void TestStartupDbTest::serverThatCannotBeReached_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("nothing listens") << false;
    QTest::newRow("listens, never answers") << true;
}

void TestStartupDbTest::serverThatCannotBeReached()
{
    QFETCH(bool, silent);
    // A listening socket that is never served: the connection opens and the login
    // waits for an answer until the connect time-out.
    QTcpServer blackHole;
    QVERIFY(blackHole.listen(QHostAddress::LocalHost));
    const quint16 port = blackHole.serverPort();
    // For "nothing listens" the port is freed again, so the connection is refused at once instead
    // of waiting.
    if (!silent)
        blackHole.close();

    ProgramConfig config(m_app->folder());
    QVERIFY(config.SetDbType(1));
    QVERIFY(config.SetDbMenuID(32807));
    QVERIFY(config.SetDbServer(u"127.0.0.1:"_s + QString::number(port)));
    QVERIFY(config.SetDbDatabase(u"weather"_s));
    QVERIFY(config.SetDbUid(u"reader"_s));
    QVERIFY(config.SetDbPwd(u"Zq9-hidden"_s));

    QVERIFY(!TestDataDbConnection(m_app->folder(), m_app->log()));
    QCOMPARE(m_boxes->count(), 1);
    const RecordingMessageBox::Box box = m_boxes->last();
    QCOMPARE(box.caption, u"Database connection failed"_s);
    QCOMPARE(box.type, MB_ICONINFORMATION);
    // The driver's own text, then the fallback line.
    QVERIFY2(box.text.endsWith(u"\nThe local database file will be used"_s), qPrintable(box.text));
    // Proves the driver's message came before the fallback line: that line is 37 characters, so
    // the text needs at least 43.
    QVERIFY2(box.text.size() > int(qstrlen("\nThe local database file will be used")) + 5, qPrintable(box.text));
    // The password from config.ini must never appear in the box.
    QVERIFY(!box.text.contains(u"Zq9-hidden"_s));
    QCOMPARE(config.DbType(), 0);
    QCOMPARE(config.DbMenuID(), 32805);
    // Only the type and menu id change; the server settings are kept for a later manual switch
    // back.
    QCOMPARE(config.DbServer(), u"127.0.0.1:"_s + QString::number(port));   // the rest stays
    // Remembered, so that every start on the local file says it stands in for the server.
    QVERIFY(config.DbLocalFallback());
    // The same fallback line is also written to the log.
    QVERIFY(ReadFile(m_app->log().Path()).contains("The local database file will be used"));
}

void TestStartupDbTest::goodServerWritesNothing()
{
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, server);
    ProgramConfig config(m_app->folder());
    QVERIFY(config.SetDbType(1));
    QVERIFY(config.SetDbMenuID(32807));
    QVERIFY(config.SetDbServer(server.host + u':' + QString::number(server.port)));
    QVERIFY(config.SetDbDatabase(server.database));
    QVERIFY(config.SetDbUid(server.user));
    // No password is set, so the snapshot also shows that a passing check stores none.
    const QByteArray before = ConfigBytes();

    QVERIFY(TestDataDbConnection(m_app->folder(), m_app->log()));
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(ConfigBytes(), before);

    // After a fall-back the server is chosen again (by hand): its note goes.
    QVERIFY(config.SetDbLocalFallback(true));
    // With the flag set beforehand, a passing server check clears it, so config.ini is written
    // this time.
    QVERIFY(TestDataDbConnection(m_app->folder(), m_app->log()));
    QVERIFY(!config.DbLocalFallback());
}

void TestStartupDbTest::unreadablePasswordIsNeverSent()
{
    // The password was stored by another user, or on the machine the folder came
    // from: this user's key cannot open it.
    QTcpServer server;
    // Listens so that any attempt to connect would be seen below.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    ProgramConfig config(m_app->folder());
    QVERIFY(config.SetDbType(1));
    QVERIFY(config.SetDbMenuID(32807));
    QVERIFY(config.SetDbServer(u"127.0.0.1:"_s + QString::number(server.serverPort())));
    QVERIFY(config.SetDbDatabase(u"weather"_s));
    QVERIFY(config.SetDbUid(u"reader"_s));
    QVERIFY(config.SetDbPwd(u"Zq9-hidden"_s));
    // Deleting the key and protecting another text leaves a new key in place, so the password
    // stored above no longer decrypts.
    QVERIFY(QFile::remove(SecretKeyPath()));
    QVERIFY(!ProtectPassword(u"another key"_s).isEmpty());

    QVERIFY(!TestDataDbConnection(m_app->folder(), m_app->log()));
    // Nothing went to the server, the encrypted text least of all.
    QVERIFY(!server.waitForNewConnection(200));
    QCOMPARE(m_boxes->count(), 1);
    const RecordingMessageBox::Box box = m_boxes->last();
    QCOMPARE(box.caption, u"Database connection failed"_s);
    QVERIFY2(box.text.contains(u"cannot be read by this user on this computer"_s), qPrintable(box.text));
    QVERIFY2(box.text.contains(u"database settings"_s), qPrintable(box.text));
    QCOMPARE(config.DbType(), 0);
    QCOMPARE(config.DbMenuID(), 32805);
    // The fallback is remembered even though the server was never contacted.
    QVERIFY(config.DbLocalFallback());
    QVERIFY(ReadFile(m_app->log().Path()).contains("cannot be read by this user on this computer"));
}

CORVANE_TEST(TestStartupDbTest)
#include "tst_startupdbtest.moc"
