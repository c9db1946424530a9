/*
 * Checks the application folder setup: that InitAppDir, through the TempAppDir fixture or called
 * directly, creates the folder tree and copies the embedded default config, keeps files already
 * there, and takes the folder from CORVANE_HOME when g_strAppDir is empty. It also checks that the
 * fixture points g_strAppDir at a temporary folder and restores it afterwards.
 */
#include "TestFiles.h"
#include "TestRegistry.h"
#include "TempAppDir.h"

#include "core/common/AppDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppDir : public QObject
{
    Q_OBJECT

private slots:
    void fillsFolder();
    void neverOverwrites();
    void choosesFromEnvironment();
    void fixtureRestores();
};

void TestAppDir::fillsFolder()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    QCOMPARE(g_strAppDir, app.path());
    for (const QString& folder : {u"Lang"_s, u"Data/Access"_s, u"Data/Log"_s, u"Web/data"_s, u"Tools/zfl"_s,
             u"Tools/baobiao"_s, u"Backup"_s})
        QVERIFY2(QDir(app.filePath(folder)).exists(), qPrintable(folder));
    const QString config = app.filePath(u"Lang/config.ini");
    QCOMPARE(ReadAll(config), ReadAll(u":/defaults/Lang/config.ini"_s));
    // The copy keeps the resource's CRLF line ends byte for byte.
    QVERIFY(ReadAll(config).startsWith("[Language]\r\nType=0\r\n"));
    // Copies of the embedded files must be editable, unlike the resources themselves.
    QVERIFY(QFile::permissions(config) & QFileDevice::WriteOwner);
    QCOMPARE(AppPath(u"Data/Access/dat.db"), app.path() + u"/Data/Access/dat.db"_s);
    QCOMPARE(ConfigIniPath(), config);
}

void TestAppDir::neverOverwrites()
{
    TempAppDir app;
    const QString config = app.filePath(u"Lang/config.ini");
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Language]\r\nType=1\r\n");
    }
    // Removing the folder shows that InitAppDir recreates missing folders while leaving the edited
    // config alone.
    QVERIFY(QDir(app.filePath(u"Backup")).removeRecursively());
    QVERIFY(InitAppDir());
    QCOMPARE(ReadAll(config), "[Language]\r\nType=1\r\n"_ba);
    QVERIFY(QDir(app.filePath(u"Backup")).exists());

    QVERIFY(QFile::remove(config));
    QVERIFY(InitAppDir());
    QCOMPARE(ReadAll(config), ReadAll(u":/defaults/Lang/config.ini"_s));
}

void TestAppDir::choosesFromEnvironment()
{
    QTemporaryDir dir;
    const QString previous = g_strAppDir;
    const QByteArray oldHome = qgetenv("CORVANE_HOME");
    const QString home = dir.filePath(u"home/corvane"_s);
    qputenv("CORVANE_HOME", QFile::encodeName(home));
    // Cleared so that AppPath and InitAppDir take the folder from the environment.
    g_strAppDir.clear();
    const QString before = AppPath(u"Lang");
    const bool ok = InitAppDir();
    const QString chosen = g_strAppDir;
    // The global and the variable are restored before any QVERIFY, because a failing check returns
    // at once and would leave them changed for later cases.
    g_strAppDir = previous;
    if (oldHome.isNull())
        qunsetenv("CORVANE_HOME");
    else
        qputenv("CORVANE_HOME", oldHome);

    QVERIFY(ok);
    QCOMPARE(chosen, home);
    QCOMPARE(before, home + u"/Lang"_s);
    QVERIFY(QFile::exists(home + u"/Lang/config.ini"_s));
}

void TestAppDir::fixtureRestores()
{
    const QString previous = g_strAppDir;
    QString inner;
    {
        TempAppDir app;
        inner = app.path();
        QCOMPARE(g_strAppDir, inner);
    }
    QCOMPARE(g_strAppDir, previous);
    // The fixture also deletes its folder when it goes out of scope.
    QVERIFY(!QDir(inner).exists());
}

CORVANE_TEST(TestAppDir)
#include "tst_appdir.moc"
