/*
 * Checks that each writer of a program file, run as root on a prepared full disk, fails with a
 * reason while the old file stays byte for byte and no temporary file is left. It also checks that
 * a write killed midway leaves hidden files that the next start removes. keepOldFileAndReport runs
 * each Writer row against a FullDisk that holds only the row's old content, then checks the return
 * value, the error text, ChangedFiles and Leftovers. operatorIsToldWhyOnce runs actions that show
 * or log messages and expects exactly one message, ending with the system's reason. The last test
 * forks a child that dies during three AtomicFile writes, then checks what RemoveWriteLeftovers
 * removes and what it keeps.
 */
#include "AsRoot.h"
#include "FullDisk.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"

#include "core/analysis/BmpFile.h"
#include "core/analysis/ListExport.h"
#include "core/analysis/ListSource.h"
#include "core/analysis/TextTable.h"
#include "core/common/AtomicFile.h"
#include "core/common/IniFile.h"
#include "core/common/ProgramFolder.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/controls/RegistryFile.h"
#include "core/monitor/AlarmCheck.h"
#include "core/monitor/AlarmEpisodes.h"
#include "core/monitor/SmsIds.h"
#include "core/monitor/SmsSettings.h"
#include "core/monitor/SmsWaitingFile.h"
#include "core/monitor/SpoolTag.h"
#include "core/shell/AutoRun.h"
#include "core/registry/StationRemovalRecord.h"
#include "core/shell/FolderSetup.h"
#include "core/shell/HostIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Rewrites the file at `path` the way one writer of the program does; false,
// with the reason, when the writer reports that it could not.
using Writer = std::function<bool(const QString& path, QString* error)>;

// One queued entry. The waiting-file writer below returns true, which fails the row, unless it
// reads at least one entry, so this content must parse.
const QByteArray kWaiting = R"({"waiting": [{"station": 1, "number": "13900000001", "queued": "2024-05-17T08:00:00Z",
"text": "[2024-05-17 08:00:00]North:T=31.0C"}]})";

// One heading, one row.
class OneRowList : public ListSource
{
public:
    // A fixed one-cell table, so the export always has a heading and a row to write.
    int ListColumnCount() const override { return 1; }
    QString ListHeading(int) const override { return u"Temp"_s; }
    qsizetype ListRowCount() const override { return 1; }
    QString ListCell(qsizetype, int) const override { return u"21.5"_s; }
};

// A station whose channel 1 is over its upper limit.
AlarmInput HotStation()
{
    // Every channel starts at 32767.0 with code 100. Only channel 0 is then configured and
    // enabled, with an upper limit of 30 and a value of 35, so EvaluateAlarms has exactly one
    // channel over its limit.
    AlarmInput in;
    in.values.fill(32767.0);
    in.codes.fill(100);
    in.codes[0] = 101;
    in.configs[0].configured = true;
    in.configs[0].enabled = true;
    in.configs[0].upper = 30;
    in.values[0] = 35;
    in.stationName = u"South"_s;
    in.timeText = u"2024-05-17 08:31:00"_s;
    // Names the element of every channel T with unit C and reports success for any index.
    in.findElement = [](int, QString& name, QString& unit) {
        name = u"T"_s;
        unit = u"C"_s;
        return true;
    };
    return in;
}

} // namespace

// Every kind of file the program rewrites, on a full disk that holds the old
// file: the writer reports the failure and the old content stays whole.
class TestFullDiskWriters : public QObject
{
    Q_OBJECT

private slots:
    void keepOldFileAndReport_data();
    void keepOldFileAndReport();
    void operatorIsToldWhyOnce_data();
    void operatorIsToldWhyOnce();
    void leftoversOfAKilledWriteGoAtTheNextStart();
};

// Each row gives the file relative to the disk, its old bytes and a Writer. A writer that fails
// before it reaches the write returns true, so a failure that is not the write's own cannot pass
// the test.
void TestFullDiskWriters::keepOldFileAndReport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<Writer>("write");

    QTest::newRow("settings INI file") << u"Lang/config.ini"_s << "[Language]\r\nType=0\r\n"_ba
        << Writer([](const QString& path, QString* error) {
               return IniFile(path).WriteString(u"Language", u"Type", u"1"_s, error);
           });
    // The old value is kept as raw encoded bytes, so this row covers the Gbk path of IniFile.
    QTest::newRow("GBK INI file") << u"Tools/baobiao/FengMian.ini"_s << "[FM]\r\ntxt0=\xB1\xB1\xBE\xA9\r\n"_ba
        << Writer([](const QString& path, QString* error) {
               return IniFile(path, IniFile::Encoding::Gbk).WriteString(u"FM", u"txt1", u"上海"_s, error);
           });
    QTest::newRow("SMS settings") << u"Lang/sms.ini"_s << "[SMS]\r\niCnt=1\r\nphone1=13800000000"_ba
        << Writer([](const QString& path, QString* error) {
               SmsSettings settings;
               settings.phones = {u"13900000000"_s};
               return SmsIni::Write(path, settings, error);
           });
    QTest::newRow("control registry") << u"classes.reg"_s << "; Corvane class registry\n\n[CLSID]\n"_ba
        << Writer([](const QString& path, QString* error) {
               RegistryFile registry(path);
               // A failed Load returns true, which keepOldFileAndReport rejects. The row passes
               // only when reading works and Save is what fails.
               if (!registry.Load())
                   return true;   // not even read: no failure of the write
               registry.SetValue(u"CLSID\\{1}"_s, QString(), u"Vantrel"_s);
               return registry.Save(error);
           });
    QTest::newRow("alarm state") << u"Data/Log/AlarmSent.txt"_s
                                 << "1\t1\tabove\t2024-05-17T08:00:00Z\tNorth\t13900000001\n"_ba
                                 << Writer([](const QString& path, QString* error) {
                                        // The episodes say so in the program's log: nobody waits for them.
                                        TempAppDir app;
                                        {
                                            // The episodes live in an inner block, so they are
                                            // destroyed before the log lines are collected into
                                            // error.
                                            AlarmEpisodes episodes(path, {}, &app.log());
                                            AlarmOutcome out = EvaluateAlarms(HotStation());
                                            episodes.Apply(2, out, {u"13900000002"_s});
                                            for (const AlarmMessage& message : out.messages)
                                                episodes.Finished(message, true);
                                        }
                                        *error = app.LogLines().join(u'\n');
                                        // False exactly when something reached the log, which on
                                        // the full disk is the expected failure report.
                                        return error->isEmpty();
                                    });
    QTest::newRow("SMS waiting file") << u"Data/Log/AlarmSmsWaiting.json"_s << kWaiting
        << Writer([](const QString& path, QString* error) {
               SmsWaitingFile file(path);
               std::vector<SmsWaitingFile::Entry> entries;
               // A failed read or an empty list returns true so that the row fails. The write has
               // to start from the old entry.
               if (!file.Read(entries, error) || entries.empty())
                   return true;
               // A second entry makes the new content longer than the old one on the full disk.
               entries.push_back({AlarmMessage{0, 2, u"13900000002"_s, u"[2024-05-17 08:31:00]South:T=35.0C"_s, 0},
                                  QDateTime::currentDateTimeUtc()});
               return file.Write(entries, error);
           });
    QTest::newRow("spool tag of another folder") << u"spool/spool.id"_s
        << "7f6d3c1e-0000-4000-8000-000000000001\nanother-machine\n/elsewhere/spool\n"_ba
        << Writer([](const QString& path, QString* error) {
               // What cannot be kept names nothing: the caller's fallback.
               *error = u"fallback"_s;
               // Comparing against the fallback turns a tag that could not be kept into false. The
               // error is set beforehand only because the SpoolTag call reports no reason of its
               // own.
               return SpoolTag(QFileInfo(path).path(), u"fallback"_s) != u"fallback"_s;
           });
    QTest::newRow("list export") << u"export/20240517083000.xls"_s << "an export of yesterday\r\n"_ba
        << Writer([](const QString& path, QString* error) {
               return ListExport::WriteFile(path, OneRowList(), u"Query"_s, u"Statistically: "_s,
                                            QDateTime(QDate(2024, 5, 17), QTime(8, 31)), error);
           });
    QTest::newRow("sheet text") << u"export/rain.txt"_s << "a sheet of yesterday\r\n"_ba
        << Writer([](const QString& path, QString* error) {
               // 700 bytes, more than the 22 bytes of the old sheet.
               return TextTable::WriteFile(path, QByteArray(700, 'x'), error);
           });
    QTest::newRow("picture") << u"export/curve.bmp"_s << "BM an older picture"_ba
        << Writer([](const QString& path, QString* error) {
               // Sixteen zero bytes encoded as a picture. The old file is only bytes to keep, not
               // a valid picture.
               const uchar bits[16] = {};
               return BmpFile::Save(path, BmpFile::Encode(bits, 2, 2, 8, 24), error);
           });
    QTest::newRow("autostart entry") << u"autostart/corvane.desktop"_s << "[Desktop Entry]\nExec=/old/corvane\n"_ba
        << Writer([](const QString& path, QString* error) {
               // Points XDG_CONFIG_HOME at the parent of the row's autostart folder so that
               // AutoRun writes onto the full disk. The old value is put back afterwards for later
               // rows.
               const QByteArray before = qgetenv("XDG_CONFIG_HOME");
               qputenv("XDG_CONFIG_HOME", QFile::encodeName(QFileInfo(path).dir().absolutePath() + u"/.."_s));
               const bool written = AutoRun::Enable(ProgramFolder(u"/srv/corvane"_s), u"/new/corvane"_s, error);
               qputenv("XDG_CONFIG_HOME", before);
               return written;
           });
}

// Prepares a disk holding only the row's file, runs the writer on it, then expects a false return,
// a non-empty reason, no changed file and no leftover.
void TestFullDiskWriters::keepOldFileAndReport()
{
    CORVANE_AS_ROOT(60000);
    QFETCH(QString, file);
    QFETCH(QByteArray, old);
    QFETCH(Writer, write);
    FullDisk disk;
    QString error;
    QVERIFY2(disk.Prepare({{file, old}}, &error), qPrintable(error));

    // Clears the error so that text left over from Prepare cannot pass as the writer's reason.
    error.clear();
    QVERIFY(!write(disk.Path(file), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(disk.ChangedFiles(), QStringList());
    QCOMPARE(disk.Leftovers(), QStringList());
}

namespace {

// What the operator is told of one failure on the full disk at `root`: the
// lines the program's log got, or the boxes shown.
using Telling = std::function<QStringList(const QString& root)>;

} // namespace

// Each row gives the file, its old bytes, a Telling that performs the failing action, and the
// expected end of the one message. A remaining %1 in that text stands for the disk root.
void TestFullDiskWriters::operatorIsToldWhyOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<Telling>("tell");
    QTest::addColumn<QString>("expected");

    // Three messages booked one after another, on the writer's thread: one line.
    QTest::newRow("alarm state") << u"Data/Log/AlarmSent.txt"_s
        << "1\t1\tabove\t2024-05-17T08:00:00Z\tNorth\t13900000001\n"_ba
        << Telling([](const QString& root) {
               TempAppDir app;
               {
                   // Calling WaitForFile after each station lets that booking's write run before
                   // the next one. Three writes are tried and fail, and the row expects one log
                   // line for all of them.
                   AlarmEpisodes episodes(root + u"/Data/Log/AlarmSent.txt"_s, {}, &app.log(), 1);
                   for (int station = 2; station <= 4; ++station) {
                       AlarmOutcome out = EvaluateAlarms(HotStation());
                       episodes.Apply(station, out, {u"13900000002"_s});
                       for (const AlarmMessage& message : out.messages)
                           episodes.Finished(message, true);
                       episodes.WaitForFile();
                   }
               }
               return app.LogLines();
           })
        << LoadResString(SmsIds::kStrSentBookNotSaved, 1)
               .arg(u"%1/Data/Log/AlarmSent.txt"_s, u"No space left on device"_s);
    QTest::newRow("autostart command") << u"autostart/corvane.desktop"_s << "[Desktop Entry]\nExec=/old/corvane\n"_ba
        << Telling([](const QString& root) {
               // Every box is answered IDYES, so the enable question is confirmed and the write is
               // attempted. mid(1) drops that first box, the question.
               RecordingMessageBox boxes(IDYES);
               TempAppDir app;
               const QByteArray before = qgetenv("XDG_CONFIG_HOME");
               qputenv("XDG_CONFIG_HOME", QFile::encodeName(root));
               AutoRun::OnAutoRunCommand(app.folder(), false, u"/new/corvane"_s);
               qputenv("XDG_CONFIG_HOME", before);
               QStringList told;
               for (const RecordingMessageBox::Box& box : boxes.boxes())
                   told.append(box.text);
               return told.mid(1);   // after the question
           })
        << LoadResString(HostIds::kStrAutoRunFailed, 1) + u"\n%1/autostart/corvane.desktop: No space left on device"_s;
}

// A write that fails on a full disk is told once, with the system's reason.
void TestFullDiskWriters::operatorIsToldWhyOnce()
{
    CORVANE_AS_ROOT(60000);
    QFETCH(QString, file);
    QFETCH(QByteArray, old);
    QFETCH(Telling, tell);
    QFETCH(QString, expected);
    // Language 1 is kept for the test, so the loaded resource strings match the language the
    // messages come out in.
    Session::Scope english(Session::WithLanguage(1));
    FullDisk disk;
    QString error;
    QVERIFY2(disk.Prepare({{file, old}}, &error), qPrintable(error));

    // cleanPath puts the root in the form the messages print, so expected.arg(root) can match.
    const QString root = QDir::cleanPath(disk.Path());
    const QStringList told = tell(root);
    QCOMPARE(told.size(), 1);
    // endsWith allows the message to begin with more text, such as a time or prefix, before the
    // expected part.
    QVERIFY2(told.constFirst().endsWith(expected.arg(root)), qPrintable(told.constFirst()));
    QCOMPARE(disk.ChangedFiles(), QStringList());
    QCOMPARE(disk.Leftovers(), QStringList());
}

// A writer killed in the middle of a rewrite leaves its hidden temporary file
// beside the file; the next start removes it, and nothing else: not what a
// writer still holds, nor a file of another name.
void TestFullDiskWriters::leftoversOfAKilledWriteGoAtTheNextStart()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    const QString waiting = SmsWaitingFile::DefaultPath(app.folder());
    const QString config = app.folder().ConfigIni();
    const QString record = StationRemovalRecord::Path(app.folder());
    // The child opens all three AtomicFiles, writes part of the first, then sends itself SIGKILL,
    // so no destructor or commit runs. If any step fails it exits with 1 instead, and WIFSIGNALED
    // below rejects that.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Killed while the files are being written.
        AtomicFile a(waiting);
        AtomicFile b(config);
        AtomicFile c(record);
        if (a.open(QIODevice::WriteOnly) && a.write("{\"waiting\": [") > 0 && b.open(QIODevice::WriteOnly)
            && c.open(QIODevice::WriteOnly))
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    // Lists files named .<name>.* beside path, hidden ones included. These are the temporaries the
    // test expects each killed write to leave.
    const auto hidden = [](const QString& path) {
        return QFileInfo(path).dir().entryList({u"."_s + QFileInfo(path).fileName() + u".*"_s},
                                               QDir::Files | QDir::Hidden);
    };
    // Exactly one leftover per file, since each was opened once before the kill.
    QCOMPARE(hidden(waiting).size(), 1);
    QCOMPARE(hidden(config).size(), 1);
    QCOMPARE(hidden(record).size(), 1);
    // A write under way now, and files that only look alike.
    AtomicFile live(waiting);
    QVERIFY(live.open(QIODevice::WriteOnly));
    // Same hidden prefix but not the temporary's form, and a hidden file of another name; both
    // must stay.
    QVERIFY(QFile(app.filePath(u"Data/Log/.AlarmSmsWaiting.json.notes")).open(QIODevice::WriteOnly));
    QVERIFY(QFile(app.filePath(u"Data/Log/.other.json.abc123")).open(QIODevice::WriteOnly));

    // Only the three files of the killed writes are removed.
    const QStringList removed = RemoveWriteLeftovers(app.folder());
    QCOMPARE(removed.size(), 3);
    QCOMPARE(hidden(config), QStringList());
    QCOMPARE(hidden(record), QStringList());
    QCOMPARE(hidden(waiting).size(), 2);   // the live one and the notes
    QVERIFY(hidden(waiting).contains(u".AlarmSmsWaiting.json.notes"_s));
    QVERIFY(QFile::exists(app.filePath(u"Data/Log/.other.json.abc123")));
    // The live write still commits after the cleanup, so its temporary file was left alone.
    QVERIFY(live.write("{\"waiting\": []}") > 0);
    QVERIFY(live.Commit());
}

CORVANE_TEST(TestFullDiskWriters)
#include "tst_fulldiskwriters.moc"
