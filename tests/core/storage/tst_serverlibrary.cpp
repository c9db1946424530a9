#include "TempDatabases.h"
#include "TestRegistry.h"

#include "core/storage/AnswerWatch.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Set in the process a test starts to run its part alone.
constexpr char kAlone[] = "CORVANE_TEST_STORAGE_ALONE";
constexpr qint64 kBoundMs = 5000;

// The files of this process's mappings whose name starts with `name`.
QStringList Mapped(const QString& name)
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return {u"/proc/self/maps cannot be read"_s};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && path.section(u'/', -1).startsWith(name) && !files.contains(path))
            files.append(path);
    }
    return files;
}

DataRecord Row()
{
    DataRecord row;
    row.idfac = 1;
    row.time = QDateTime(QDate(2024, 5, 17), QTime(8, 0), Qt::UTC);
    row.values.fill(21.5);
    return row;
}

} // namespace

// The server's client library is loaded when a server session needs it and
// not before: a process that stores in SQLite files alone never maps it (nor
// the TLS stack it brings), guarded connections included.
class TestServerLibrary : public QObject
{
    Q_OBJECT

private slots:
    void sqliteAloneMapsNoServerLibrary();
    void serverSessionLoadsIt();
};

void TestServerLibrary::sqliteAloneMapsNoServerLibrary()
{
    if (!qEnvironmentVariableIsSet(kAlone)) {
        // In a process of its own: another test here may have had a server session.
        QProcess alone;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kAlone), u"1"_s);
        alone.setProcessEnvironment(env);
        alone.setProcessChannelMode(QProcess::ForwardedChannels);
        alone.start(QCoreApplication::applicationFilePath(),
                    {u"-class"_s, u"TestServerLibrary"_s, u"sqliteAloneMapsNoServerLibrary"_s});
        QVERIFY(alone.waitForFinished(60000));
        QCOMPARE(alone.exitStatus(), QProcess::NormalExit);
        QCOMPARE(alone.exitCode(), 0);
        return;
    }
    QCOMPARE(Mapped(u"libpq.so"_s), QStringList());
    TempDatabases dbs;
    AnswerWatch watch;
    const std::atomic<bool> ending{false};
    DbConnection conn;
    conn.GuardAnswers(watch, kBoundMs, &ending);
    QVERIFY2(conn.Open(dbs.SqliteFile(), u"test-alone", DbKind::Data), qPrintable(conn.LastError()));
    DataTableWriter writer(conn);
    QVERIFY2(writer.Insert(DataTableWriter::Table::Current, {Row()}), qPrintable(writer.LastError()));
    conn.Close();
    QCOMPARE(Mapped(u"libpq.so"_s), QStringList());
    QCOMPARE(Mapped(u"libssl.so"_s), QStringList());
}

void TestServerLibrary::serverSessionLoadsIt()
{
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, settings);
    AnswerWatch watch;
    const std::atomic<bool> ending{false};
    DbConnection conn;
    conn.GuardAnswers(watch, kBoundMs, &ending);
    QVERIFY2(conn.Open(settings, u"test-server", DbKind::Data), qPrintable(conn.LastError()));
    QVERIFY(!Mapped(u"libpq.so"_s).isEmpty());
    DataTableWriter writer(conn);
    QVERIFY2(writer.Insert(DataTableWriter::Table::Current, {Row()}), qPrintable(writer.LastError()));
}

CORVANE_TEST(TestServerLibrary)
#include "tst_serverlibrary.moc"
