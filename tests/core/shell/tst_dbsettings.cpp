/*
 * Tests the database settings logic. This covers the fields pre-filled from a program folder's
 * config, which problem CheckFields reports first, protected password storage, the database menu
 * commands, and ConnectionTester against a closed port, a silent server, a real Postgres server
 * and a child program. init gives each test a fresh app folder, a message-box recorder and a
 * session with language 1 and permission 0. cleanup waits for abandoned connection workers before
 * the folder is deleted. Tests that need Postgres skip when TempDatabases reports none.
 */
#include "RecordingMessageBox.h"
#include "SilentServer.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/common/IniFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/DbSettings.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/DbConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using DbSettings::Fields;

// The database settings: what is shown, checked and written, the database
// menu's two commands, and the connection test on its worker.
class TestDbSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void initialFields_data();
    void initialFields();
    void checkOrder_data();
    void checkOrder();
    void saveStoresThePasswordProtected();
    void emptyFieldWritesNothing();
    void cancelWritesTheRunningKind();
    void menuCommands();
    void testClosedPort();
    void testSilentPortTimesOut();
    void testRealServer();
    void abandonedTestTellsNobody();
    void programEndsWhileAServerIsSilent();
    void typedPasswordIsStoredProtectedAtStart();
    void tlsOptions_data();
    void tlsOptions();
    void tlsModeReachesTheServer();

private:
    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
};

namespace {

// A loopback port that nobody listens on (for the moment).
quint16 ClosedPort()
{
    // Port 0 lets the system pick a free port. The probe closes when it goes out of scope, so the
    // port is free again, though anything may take it before the test connects.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

void TestDbSettings::init()
{
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
    // Language 1 gives the English message texts that the comparisons expect. User permission 0 is
    // the one allowed to switch the database kind in menuCommands.
    Session::Set({.language = 1, .userPerm = 0});
}

void TestDbSettings::cleanup()
{
    // Workers abandoned by a test end by their own time-out before the folder goes.
    QTRY_COMPARE_WITH_TIMEOUT(ConnectionTester::ActiveWorkers(), 0, 15000);
    delete m_boxes;
    delete m_app;
    // Leaves a different session (language 0, permission 1) for whatever runs next.
    Session::Set({.language = 0, .userPerm = 1});
}

void TestDbSettings::initialFields_data()
{
    QTest::addColumn<QStringList>("keys");   // server, database, uid, pwd written ("" none)
    QTest::addColumn<QStringList>("shown");
    const QStringList defaults{u"127.0.0.1"_s, u"corvane"_s, QString(), QString()};
    QTest::newRow("no [DB]") << QStringList{QString(), QString(), QString(), QString()} << defaults;
    // A server and database written without a user are not shown: all four defaults come back, and
    // the written password is dropped too.
    QTest::newRow("no user") << QStringList{u"db.example"_s, u"wx"_s, QString(), u"p"_s} << defaults;
    // A quote inside the password survives the write and the read unchanged.
    QTest::newRow("all four") << QStringList{u"db.example:5433"_s, u"wx"_s, u"op"_s, u"p'w"_s}
                              << QStringList{u"db.example:5433"_s, u"wx"_s, u"op"_s, u"p'w"_s};
    // Protected with a key this user does not have: typed again, the rest stands.
    QTest::newRow("unreadable password")
        << QStringList{u"db.example"_s, u"wx"_s, u"op"_s, u"$sb1$"_s + QString::fromLatin1(QByteArray(48, 'k').toBase64())}
        << QStringList{u"db.example"_s, u"wx"_s, u"op"_s, QString()};
}

void TestDbSettings::initialFields()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, shown);
    ProgramConfig config(m_app->folder());
    if (!keys[0].isEmpty())
        config.SetDbServer(keys[0]);
    if (!keys[1].isEmpty())
        config.SetDbDatabase(keys[1]);
    if (!keys[2].isEmpty())
        config.SetDbUid(keys[2]);
    // A value beginning with $sb1$ goes into the file as written, bypassing SetDbPwd.
    if (keys[3].startsWith(u"$sb1$"_s))
        QVERIFY(IniFile(config.path()).WriteString(u"DB", u"pwd", keys[3]));
    else if (!keys[3].isEmpty())
        QVERIFY(config.SetDbPwd(keys[3]));
    const Fields f = DbSettings::InitialFields(m_app->folder());
    QCOMPARE((QStringList{f.server, f.database, f.user, f.password}), shown);
}

void TestDbSettings::checkOrder_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<unsigned>("message");
    // Both an empty server and one containing a blank ask for the server.
    QTest::newRow("all empty") << QStringList{QString(), QString(), QString(), QString()} << HostIds::kStrEnterServer;
    QTest::newRow("bad server") << QStringList{u"a b"_s, u"d"_s, u"u"_s, u"p"_s} << HostIds::kStrEnterServer;
    // The port must fit in 16 bits, so 70000 fails the server check.
    QTest::newRow("server port out of range") << QStringList{u"h:70000"_s, u"d"_s, u"u"_s, u"p"_s} << HostIds::kStrEnterServer;
    // Database, user and password are all empty here, but only the database is reported: the
    // checks stop at the first failing field.
    QTest::newRow("database") << QStringList{u"h"_s, QString(), QString(), QString()} << HostIds::kStrEnterDatabase;
    QTest::newRow("user") << QStringList{u"h"_s, u"d"_s, QString(), u"p"_s} << HostIds::kStrEnterUser;
    QTest::newRow("password") << QStringList{u"h"_s, u"d"_s, u"u"_s, QString()} << HostIds::kStrEnterPassword;
    // 0 means no message, because all four fields pass.
    QTest::newRow("fine") << QStringList{u"10.1.2.3:5432"_s, u"d"_s, u"u"_s, u"p"_s} << 0u;
}

void TestDbSettings::checkOrder()
{
    QFETCH(QStringList, fields);
    QFETCH(unsigned, message);
    QCOMPARE(DbSettings::CheckFields({fields[0], fields[1], fields[2], fields[3]}), message);
}

void TestDbSettings::saveStoresThePasswordProtected()
{
    // DbPwd reads the password back in clear, while the file's bytes must not contain it.
    QVERIFY(DbSettings::SaveSettings(m_app->folder(), {u"db.example"_s, u"wx"_s, u"op"_s, u"Secret-42"_s}));
    ProgramConfig config(m_app->folder());
    QCOMPARE(config.DbServer(), u"db.example"_s);
    QCOMPARE(config.DbDatabase(), u"wx"_s);
    QCOMPARE(config.DbUid(), u"op"_s);
    QCOMPARE(config.DbPwd(), u"Secret-42"_s);
    QFile file(config.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("Secret-42"));
}

void TestDbSettings::emptyFieldWritesNothing()
{
    ProgramConfig config(m_app->folder());
    // The missing user makes SaveSettings fail after the English user-name prompt, and neither the
    // server nor the password reaches the file.
    QVERIFY(!DbSettings::SaveSettings(m_app->folder(), {u"db.example"_s, u"wx"_s, QString(), u"pw"_s}));
    QCOMPARE(m_boxes->last().text, u"Please enter a user name"_s);
    QVERIFY(config.DbServer().isEmpty());
    QVERIFY(config.DbPwdStored().isEmpty());
}

void TestDbSettings::cancelWritesTheRunningKind()
{
    ProgramConfig config(m_app->folder());
    config.SetDbType(1);
    // The config file is made owner-read-only before the write. WriteRunningDbType must still
    // leave DbType at the running kind 0.
    QFile::setPermissions(config.path(), QFile::ReadOwner);
    DbSettings::WriteRunningDbType(m_app->folder(), 0);
    QCOMPARE(config.DbType(), 0);
}

void TestDbSettings::menuCommands()
{
    ProgramConfig config(m_app->folder());
    config.SetDbMenuID(0);
    // Access while checked: nothing, not even the question.
    DbSettings::ChooseEmbedded(m_app->folder(), true);
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(config.DbMenuID(), 0);

    // IDYES answers whichever question the recorder sees next.
    m_boxes->setAnswer(IDYES);
    DbSettings::ChooseEmbedded(m_app->folder(), false);
    QCOMPARE(config.DbMenuID(), HostIds::kCmdAccess);
    QCOMPARE(config.DbType(), 0);
    QCOMPARE(m_boxes->last().text, u"The change takes effect after a restart."_s);

    // The server while unchecked: the question, then the dialog; its Cancel changes nothing.
    m_boxes->clear();
    int dialogs = 0;
    // The callback counts dialog openings; returning false acts as the dialog's Cancel.
    DbSettings::ChooseServer(m_app->folder(), false, [&] { ++dialogs; return false; });
    QCOMPARE(dialogs, 1);
    // The one recorded box is the question shown before the dialog.
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(config.DbMenuID(), HostIds::kCmdAccess);

    // No stops before the dialog.
    m_boxes->setAnswer(IDNO);
    DbSettings::ChooseServer(m_app->folder(), false, [&] { ++dialogs; return true; });
    QCOMPARE(dialogs, 1);

    // Checked: no question; OK switches.
    m_boxes->clear();
    // DbType 1 goes with kCmdSqlServer, just as DbType 0 went with kCmdAccess above.
    DbSettings::ChooseServer(m_app->folder(), true, [&] { ++dialogs; return true; });
    QCOMPARE(dialogs, 2);
    QCOMPARE(config.DbMenuID(), HostIds::kCmdSqlServer);
    QCOMPARE(config.DbType(), 1);
    QCOMPARE(m_boxes->count(), 1);

    // After a start fell back to the local file, either choice ends the fall-back;
    // the local file may be chosen although its item is checked.
    for (const bool server : {false, true}) {
        config.SetDbLocalFallback(true);
        m_boxes->setAnswer(IDYES);
        if (server)
            DbSettings::ChooseServer(m_app->folder(), false, [] { return true; });
        else
            DbSettings::ChooseEmbedded(m_app->folder(), true);
        // Each pass starts with the fall-back flag set, and each choice must both set the kind and
        // clear the flag.
        QCOMPARE(config.DbType(), server ? 1 : 0);
        QVERIFY(!config.DbLocalFallback());
    }

    // An ordinary user changes nothing.
    Session::Set(Session::WithUserPerm(1));
    m_boxes->setAnswer(IDYES);
    DbSettings::ChooseEmbedded(m_app->folder(), false);
    // DbType is still 1 from the loop's last pass, which chose the server; the ordinary user's
    // request left it there.
    QCOMPARE(config.DbType(), 1);
    QCOMPARE(m_boxes->last().text, u"This operation needs administrator rights!"_s);
}

void TestDbSettings::testClosedPort()
{
    ConnectionTester tester;
    QSignalSpy done(&tester, &ConnectionTester::finished);
    tester.Start(DbConnectionSettings::Postgres(u"127.0.0.1:"_s + QString::number(ClosedPort()), u"x"_s, u"u"_s,
                                                u"p"_s));
    // Start returns while the test is still running. The outcome arrives through the event loop
    // while done.wait runs.
    QVERIFY(tester.IsRunning());
    QVERIFY(done.wait(10000));
    // finished's arguments as read here: false for success, a non-empty message, and a third flag
    // that is false for a refused port and true in the silent-server test.
    QCOMPARE(done.first().at(0).toBool(), false);
    QVERIFY(!done.first().at(1).toString().isEmpty());
    QCOMPARE(done.first().at(2).toBool(), false);
    QVERIFY(!tester.IsRunning());
}

void TestDbSettings::testSilentPortTimesOut()
{
    SilentServer silent;
    QVERIFY(silent.isListening());
    const int previous = DbConnection::ConnectTimeoutSeconds();
    // Connect time-out 2 s; the tester's own limit, the second argument to Start, is 1200 ms, so
    // the limit strikes first.
    DbConnection::SetTimeouts(2, DbConnection::BusyTimeoutMilliseconds());
    ConnectionTester tester;
    QSignalSpy done(&tester, &ConnectionTester::finished);
    QSignalSpy ticks(&tester, &ConnectionTester::progress);
    QElapsedTimer clock;
    clock.start();
    tester.Start(DbConnectionSettings::Postgres(u"127.0.0.1:"_s + QString::number(silent.serverPort()), u"x"_s,
                                                u"u"_s, u"p"_s),
                 1200);
    QVERIFY(done.wait(5000));
    // finished must come no earlier than about the 1200 ms limit, which shows the limit ended the
    // test and not a refusal.
    QVERIFY(clock.elapsed() >= 1100);
    QCOMPARE(done.first().at(0).toBool(), false);
    QCOMPARE(done.first().at(2).toBool(), true);
    // progress ticked at least three times during the wait of about 1.2 s.
    QVERIFY(ticks.count() >= 3);
    // The progress stops with the test.
    const qsizetype after = ticks.count();
    QTest::qWait(700);
    QCOMPARE(ticks.count(), after);
    // The worker's own outcome, arriving later, reaches nobody.
    QTRY_COMPARE_WITH_TIMEOUT(ConnectionTester::ActiveWorkers(), 0, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 1);
    // The connect time-out is process-wide, so the earlier value is put back for later tests.
    DbConnection::SetTimeouts(previous, DbConnection::BusyTimeoutMilliseconds());
}

void TestDbSettings::testRealServer()
{
    if (!TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, server);
    ConnectionTester tester;
    QSignalSpy done(&tester, &ConnectionTester::finished);
    tester.Start(server);
    QVERIFY(done.wait(12000));
    QCOMPARE(done.first().at(0).toBool(), true);

    // A wrong database name on the same server is refused with the server's words.
    DbConnectionSettings wrong = server;
    wrong.database = u"no_such_database_here"_s;
    done.clear();
    tester.Start(wrong);
    QVERIFY(done.wait(12000));
    QCOMPARE(done.first().at(0).toBool(), false);
    QVERIFY(done.first().at(1).toString().contains(u"no_such_database_here"_s));
}

void TestDbSettings::abandonedTestTellsNobody()
{
    // On the heap so it can be deleted later while its worker still runs.
    auto* tester = new ConnectionTester;
    QSignalSpy done(tester, &ConnectionTester::finished);
    tester->Start(DbConnectionSettings::Postgres(u"127.0.0.1:"_s + QString::number(ClosedPort()), u"x"_s, u"u"_s,
                                                 u"p"_s));
    // Cancel stops the tester at once. The worker goes on until its connection fails, and its
    // result must not emit finished.
    tester->Cancel();
    QVERIFY(!tester->IsRunning());
    QTRY_COMPARE_WITH_TIMEOUT(ConnectionTester::ActiveWorkers(), 0, 10000);
    // processEvents delivers any signal the worker queued, so a count of 0 proves none was sent.
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 0);

    // A tester that goes while its worker runs: the outcome is dropped.
    tester->Start(DbConnectionSettings::Postgres(u"127.0.0.1:"_s + QString::number(ClosedPort()), u"x"_s, u"u"_s,
                                                 u"p"_s));
    // The test passes only if the worker ends and its outcome is delivered nowhere after the
    // tester has gone.
    delete tester;
    QTRY_COMPARE_WITH_TIMEOUT(ConnectionTester::ActiveWorkers(), 0, 10000);
    QCoreApplication::processEvents();
}

// A test abandoned at its limit leaves its worker waiting on the server; the
// wait is cut within a moment of the abandon, so the program's end, which
// waits for the worker (the database layer must outlive it), comes within
// about a second, well before the connect time-out.
void TestDbSettings::programEndsWhileAServerIsSilent()
{
    SilentServer silent;
    QVERIFY(silent.isListening());
    QProcess program;
    // The child's output appears on this process's console.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    // The child program lies next to the test binary. Its arguments are the silent server's port
    // and a 2 s connect time-out.
    program.start(QCoreApplication::applicationDirPath() + u"/corvane_connection_test_exit"_s,
                  {QString::number(silent.serverPort()), u"2"_s});
    QVERIFY(program.waitForStarted(5000));
    // The server must take the connection while the program runs.
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning || clock.elapsed() > 9000, 10000);
    QCOMPARE(program.state(), QProcess::NotRunning);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // The child returns 2 on a wrong argument count, so 0 also shows that it accepted its
    // arguments.
    QCOMPARE(program.exitCode(), 0);
    // The limit (0.2 s) and the watch's grace, not the connect time-out (2 s).
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
}

CORVANE_TEST(TestDbSettings)
void TestDbSettings::typedPasswordIsStoredProtectedAtStart()
{
    // Typed into the file by hand, as an installer or an operator does.
    const QString typed = u"Hand typed 7"_s;
    QVERIFY(IniFile(ProgramConfig(m_app->folder()).path()).WriteString(u"DB", u"pwd", typed));
    // DbPwdStored returns the raw stored value, here still the clear text.
    QCOMPARE(ProgramConfig(m_app->folder()).DbPwdStored(), typed);
    // Returns true because it rewrote the value.
    QVERIFY(DbSettings::ProtectTypedPassword(m_app->folder()));
    const ProgramConfig config(m_app->folder());
    QVERIFY(config.DbPwdStored() != typed);
    // The rewritten value still reads back as the typed password.
    QCOMPARE(config.DbPwd(), typed);
    QFile file(config.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains(typed.toUtf8()));
    // Every later start finds it protected and leaves the file alone.
    QVERIFY(!DbSettings::ProtectTypedPassword(m_app->folder()));
    file.seek(0);
    // A byte-for-byte identical file shows the second call wrote nothing.
    QCOMPARE(file.readAll(), bytes);
}

void TestDbSettings::tlsOptions_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("rootCert");
    QTest::addColumn<QString>("options");   // empty: refused
    // No mode gives sslmode=prefer and no root certificate.
    QTest::newRow("unset") << QString() << QString() << u"sslmode=prefer"_s;
    QTest::newRow("require") << u"require"_s << QString() << u"sslmode=require"_s;
    // The mode comes out in lower case, and the certificate path is wrapped in single quotes.
    QTest::newRow("verify-full with a CA") << u"Verify-Full"_s << u"/etc/corvane/ca.crt"_s
                                           << u"sslmode=verify-full;sslrootcert='/etc/corvane/ca.crt'"_s;
    // Inside the quotes, a quote becomes \' and a backslash becomes \\, so /srv/o'k\ca.crt turns
    // into '/srv/o\'k\\ca.crt'.
    QTest::newRow("quote and backslash") << u"verify-ca"_s << u"/srv/o'k\\ca.crt"_s
                                         << u"sslmode=verify-ca;sslrootcert='/srv/o\\'k\\\\ca.crt'"_s;
    // A misspelled mode is refused rather than passed on.
    QTest::newRow("unknown mode") << u"verfy-full"_s << QString() << QString();
    // A semicolon separates options in the result, so a path containing one is refused.
    QTest::newRow("semicolon in the file") << u"verify-full"_s << u"/a;b.crt"_s << QString();
}

void TestDbSettings::tlsOptions()
{
    QFETCH(QString, mode);
    QFETCH(QString, rootCert);
    QFETCH(QString, options);
    DbConnectionSettings settings = DbConnectionSettings::Postgres(u"db.example"_s, u"wx"_s, u"op"_s, u"pw"_s);
    settings.sslMode = mode;
    settings.sslRootCert = rootCert;
    QString error;
    QCOMPARE(settings.TlsOptions(&error, 1), options);
    // error is set exactly when the options come back empty.
    QCOMPARE(error.isEmpty(), !options.isEmpty());
}

void TestDbSettings::tlsModeReachesTheServer()
{
    if (!TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, server);
    // Host and port are joined as host:port, the form the server field takes.
    const Fields fields{server.host + u':' + QString::number(server.port), server.database, server.user,
                        server.password};
    ProgramConfig config(m_app->folder());
    // The default checks nothing and connects either way.
    DbConnectionSettings chosen = DbSettings::ServerSettings(m_app->folder(), fields);
    // Nothing in the config names a mode, so ServerSettings picks prefer.
    QCOMPARE(chosen.sslMode, u"prefer"_s);
    DbConnection db;
    QVERIFY2(db.Open(chosen, u"tls-test", DbKind::None), qPrintable(db.LastError()));
    db.Close();
    // verify-full against a certificate authority file that does not exist can
    // never connect, whether the server speaks TLS or not: the mode arrived.
    const QString missing = m_app->filePath(u"no-such-ca.crt");
    // The TLS keys are written straight into [DB]; ServerSettings reads them along with the typed
    // fields.
    QVERIFY(IniFile(config.path()).WriteString(u"DB", u"sslmode", u"verify-full"_s));
    QVERIFY(IniFile(config.path()).WriteString(u"DB", u"sslrootcert", missing));
    chosen = DbSettings::ServerSettings(m_app->folder(), fields);
    QCOMPARE(chosen.sslMode, u"verify-full"_s);
    QCOMPARE(chosen.sslRootCert, missing);
    QVERIFY(!db.Open(chosen, u"tls-test", DbKind::None));
    // The failure must mention SSL or the missing file, so it is the TLS setting that refused the
    // connection, not the network or the login.
    QVERIFY2(db.LastError().contains(u"SSL"_s, Qt::CaseInsensitive) || db.LastError().contains(missing),
             qPrintable(db.LastError()));
}

#include "tst_dbsettings.moc"
