/*
 * Tests ProgramFolder. Fill creates the folder tree and copies each default file from the
 * :/defaults resources where none exists, returning false when a folder or file cannot be made.
 * Root, Path and ConfigIni build paths below the root. FromEnvironment takes the root from
 * CORVANE_HOME, or from XDG_DATA_HOME/corvane when that is unset.
 */
#include "AsRoot.h"
#include "FullDisk.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "TempAppDir.h"

#include "core/common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestProgramFolder : public QObject
{
    Q_OBJECT

private slots:
    void fillsFolder();
    void neverOverwrites();
    void fillFailsWhereNoFolderCanBe();
    void fullDiskLeavesNoEmptyDefault();
    void choosesFromEnvironment_data();
    void choosesFromEnvironment();
};

void TestProgramFolder::fillsFolder()
{
    // The folder starts empty, so Fill has to make every subfolder and file itself.
    TempAppDir app(TempAppDir::Contents::Empty);
    // A trailing slash is dropped: paths below the folder never carry "//".
    const ProgramFolder folder(app.path() + u"/home/"_s);
    QVERIFY(folder.Fill());
    QCOMPARE(folder.Root(), app.path() + u"/home"_s);
    for (const QString& sub : {u"Lang"_s, u"Data/Access"_s, u"Data/Log"_s, u"Web/data"_s, u"Tools/zfl"_s,
             u"Tools/baobiao"_s, u"Backup"_s})
        QVERIFY2(QDir(folder.Path(sub)).exists(), qPrintable(sub));
    const QString config = app.path() + u"/home/Lang/config.ini"_s;
    QCOMPARE(folder.ConfigIni(), config);
    QCOMPARE(folder.Path(u"Data/Access/dat.db"), app.path() + u"/home/Data/Access/dat.db"_s);
    // The copy is byte for byte the resource.
    QCOMPARE(ReadAll(config), ReadAll(u":/defaults/Lang/config.ini"_s));
    QVERIFY(ReadAll(config).startsWith("[Language]\r\nType=0\r\n"));
    // Copies of the embedded files must be editable, unlike the resources themselves.
    QVERIFY(QFile::permissions(config) & QFileDevice::WriteOwner);
}

void TestProgramFolder::neverOverwrites()
{
    TempAppDir app;
    const ProgramFolder folder = app.folder();
    const QString config = folder.ConfigIni();
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Language]\r\nType=1\r\n");
    }
    // Fill makes a missing subfolder again but leaves the edited config as it is; once the config
    // is deleted, the next Fill copies the default back.
    QVERIFY(QDir(folder.Path(u"Backup")).removeRecursively());
    QVERIFY(folder.Fill());
    QCOMPARE(ReadAll(config), "[Language]\r\nType=1\r\n"_ba);
    QVERIFY(QDir(folder.Path(u"Backup")).exists());

    QVERIFY(QFile::remove(config));
    QVERIFY(folder.Fill());
    QCOMPARE(ReadAll(config), ReadAll(u":/defaults/Lang/config.ini"_s));
}

void TestProgramFolder::fillFailsWhereNoFolderCanBe()
{
    QTemporaryDir dir;
    // A plain file stands where the folder's parent should be, so no folder can be made below it
    // and Fill fails.
    const QString blocker = dir.filePath(u"blocker"_s);
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!ProgramFolder(blocker + u"/corvane"_s).Fill());
}

void TestProgramFolder::fullDiskLeavesNoEmptyDefault()
{
    // A default file is copied only where none is: one left empty by a full
    // disk would stay empty for good.
    CORVANE_AS_ROOT(60000);
    FullDisk disk;
    QString error;
    QVERIFY2(disk.Prepare({}, &error), qPrintable(error));
    const ProgramFolder folder(disk.Path(u"home"_s));
    QVERIFY(!folder.Fill());
    // What was made is whole.
    for (const QString& file : disk.Leftovers())
        QVERIFY2(ReadAll(disk.Path(file)) == ReadAll(u":/defaults/"_s + file.mid(5)), qPrintable(file));

    // Once there is room, a second Fill completes what the full disk stopped.
    QVERIFY(disk.MakeRoom());
    QVERIFY(folder.Fill());
    QCOMPARE(ReadAll(folder.ConfigIni()), ReadAll(u":/defaults/Lang/config.ini"_s));
}

void TestProgramFolder::choosesFromEnvironment_data()
{
    QTest::addColumn<QString>("home");       // CORVANE_HOME below the temporary folder; empty: unset
    QTest::addColumn<QString>("dataHome");   // XDG_DATA_HOME below it
    QTest::addColumn<QString>("expected");   // the root below it
    // CORVANE_HOME wins over XDG_DATA_HOME, and its trailing slash is dropped from the root.
    QTest::newRow("home") << u"home/corvane/"_s << u"xdg"_s << u"home/corvane"_s;
    QTest::newRow("data home") << QString() << u"xdg"_s << u"xdg/corvane"_s;
}

void TestProgramFolder::choosesFromEnvironment()
{
    QFETCH(QString, home);
    QFETCH(QString, dataHome);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QByteArray oldHome = qgetenv("CORVANE_HOME");
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    if (home.isEmpty())
        qunsetenv("CORVANE_HOME");
    else
        qputenv("CORVANE_HOME", QFile::encodeName(dir.filePath(home)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(dataHome)));
    const QString chosen = ProgramFolder::FromEnvironment().Root();
    // The variables are restored before the comparison, because a failing QCOMPARE returns at once
    // and would leave them changed for later tests.
    for (const auto& [name, old] : {std::pair{"CORVANE_HOME", oldHome}, std::pair{"XDG_DATA_HOME", oldDataHome}}) {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }
    QCOMPARE(chosen, dir.filePath(expected));
}

CORVANE_TEST(TestProgramFolder)
#include "tst_programfolder.moc"
