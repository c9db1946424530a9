/*
 * Checks CLogFile, which appends one stamped line per message to Lang/SystemRecord.log under a
 * program folder. Each slot uses a fresh TempAppDir, whose log() writer belongs to that folder.
 * The slots cover the line format, how CRLF pairs inside a message are folded, when an oversized
 * file is emptied before the next line, what happens when the Lang folder is missing, and whether
 * lines written from many threads arrive whole.
 */
#include "TestFiles.h"
#include "TestRegistry.h"
#include "TempAppDir.h"

#include "core/common/ProgramFolder.h"
#include "core/common/LogFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A line is a yyyy-MM-dd hh:mm:ss stamp, one blank, the message and CRLF; the dot also matches
// line breaks, so a message that holds a lone CR or LF still matches.
const QRegularExpression kLine(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)\\r\\n$"_s,
    QRegularExpression::DotMatchesEverythingOption);

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void firstLineCreatesFile();
    void lineBreaks_data();
    void lineBreaks();
    void restartRule_data();
    void restartRule();
    void missingLangFolder();
    void eachFolderItsOwnLog();
    void concurrentWriters();
};

void TestLogFile::firstLineCreatesFile()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    const QString path = app.filePath(u"Lang/SystemRecord.log");
    QVERIFY(!QFile::exists(path));
    CLogFile log(app.folder());
    QCOMPARE(log.Path(), path);
    log.WriteLog(u"[站点 1] 下载历史数据"_s);
    const QByteArray bytes = ReadAll(path);
    const auto match = kLine.match(QString::fromUtf8(bytes));
    QVERIFY2(match.hasMatch(), bytes.constData());
    QCOMPARE(match.captured(1), u"[站点 1] 下载历史数据"_s);
    // The stamp is today's local date.
    QVERIFY(bytes.startsWith(QDate::currentDate().toString(u"yyyy-MM-dd"_s).toLatin1())
        || bytes.startsWith(QDate::currentDate().addDays(-1).toString(u"yyyy-MM-dd"_s).toLatin1()));
}

void TestLogFile::lineBreaks_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("written");
    // Only a CR+LF pair becomes a blank; a lone CR, a lone LF and an LF+CR pair are written as
    // they are.
    QTest::newRow("CR+LF folds to a blank") << u"first\r\nsecond"_s << "first second"_ba;
    QTest::newRow("every CR+LF") << u"a\r\nb\r\n"_s << "a b "_ba;
    QTest::newRow("LF alone stays") << u"first\nsecond"_s << "first\nsecond"_ba;
    QTest::newRow("CR alone stays") << u"first\rsecond"_s << "first\rsecond"_ba;
    QTest::newRow("LF+CR is not a pair") << u"a\n\rb"_s << "a\n\rb"_ba;
}

void TestLogFile::lineBreaks()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, written);
    TempAppDir app;
    app.log().WriteLog(message);
    const QByteArray bytes = ReadAll(app.filePath(u"Lang/SystemRecord.log"));
    // The stamp and its blank take 20 bytes, as in 2000-01-01 00:00:00 followed by the space, so
    // the rest is the message and CRLF.
    QCOMPARE(bytes.mid(20), written + "\r\n");
}

void TestLogFile::restartRule_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("emptied");
    // A file larger than 2 MiB (2,097,152 bytes) is emptied before the next line is written; at
    // exactly that size the line is appended.
    QTest::newRow("2,097,151 bytes") << qint64(2097151) << false;
    QTest::newRow("exactly 2,097,152 bytes") << qint64(2097152) << false;
    QTest::newRow("2,097,153 bytes") << qint64(2097153) << true;
    QTest::newRow("3 MiB") << qint64(3 * 1024 * 1024) << true;
}

void TestLogFile::restartRule()
{
    QFETCH(qint64, size);
    QFETCH(bool, emptied);
    TempAppDir app;
    const QString path = app.filePath(u"Lang/SystemRecord.log");
    QVERIFY(WriteFile(path, QByteArray(size, 'x')));
    app.log().WriteLog(u"next"_s);
    const QByteArray bytes = ReadAll(path);
    // Only the length of this line is used: a real stamp has the same width, so the appended line
    // for next is 26 bytes.
    const QByteArray line = "2000-01-01 00:00:00 next\r\n"_ba;
    if (emptied) {
        QCOMPARE(bytes.size(), line.size());
        QVERIFY(kLine.match(QString::fromUtf8(bytes)).hasMatch());
    } else {
        QCOMPARE(bytes.size(), size + line.size());
        QCOMPARE(bytes.left(size), QByteArray(size, 'x'));
        QVERIFY(kLine.match(QString::fromUtf8(bytes.mid(size))).hasMatch());
    }
}

void TestLogFile::missingLangFolder()
{
    QTemporaryDir dir;
    // Without a Lang folder the message is dropped and the folder is not created, so the directory
    // stays empty.
    CLogFile log{ProgramFolder(dir.path())};
    log.WriteLog(u"lost"_s);
    QVERIFY(!QDir(dir.path()).exists(u"Lang"_s));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestLogFile::eachFolderItsOwnLog()
{
    TempAppDir first;
    first.log().WriteLog(u"one"_s);
    {
        // The second folder's writer must not write into the first folder's log, while it lives or
        // after it is gone.
        TempAppDir second;
        second.log().WriteLog(u"two"_s);
        QVERIFY(ReadAll(second.filePath(u"Lang/SystemRecord.log")).endsWith(" two\r\n"));
    }
    first.log().WriteLog(u"three"_s);
    const QByteArray bytes = ReadAll(first.filePath(u"Lang/SystemRecord.log"));
    QVERIFY(bytes.contains(" one\r\n"));
    QVERIFY(bytes.contains(" three\r\n"));
    QVERIFY(!bytes.contains("two"));
}

void TestLogFile::concurrentWriters()
{
    TempAppDir app;
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    // Long lines make a torn write likely if writers were not serialised.
    const QString padding(400, u'=');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &padding, &app] {
            for (int i = 0; i < kLines; ++i)
                app.log().WriteLog(u"T"_s + QString::number(t) + u" L"_s + QString::number(i) + u' ' + padding);
        });
    }
    for (auto& thread : threads)
        thread.join();

    // 8 threads of 300 lines give 2400 lines, and splitting on LF yields one more part, which is
    // empty, after the last CRLF.
    const QByteArray bytes = ReadAll(app.filePath(u"Lang/SystemRecord.log"));
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), kThreads * kLines + 1);
    QVERIFY(lines.last().isEmpty());
    const QRegularExpression body(u"^T(\\d) L(\\d+) (=+)$"_s);
    QSet<QString> seen;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // The LF removed by split is put back so that the line pattern, which ends in CRLF, can
        // match.
        const auto line = kLine.match(QString::fromUtf8(lines[i] + '\n'));
        QVERIFY2(line.hasMatch(), lines[i].constData());
        const auto parts = body.match(line.captured(1));
        QVERIFY2(parts.hasMatch() && parts.capturedLength(3) == 400, lines[i].constData());
        seen.insert(parts.captured(1) + u':' + parts.captured(2));
    }
    // Each thread and line number must appear once, so no line was lost or torn into another.
    QCOMPARE(seen.size(), kThreads * kLines);
}

CORVANE_TEST(TestLogFile)
#include "tst_logfile.moc"
