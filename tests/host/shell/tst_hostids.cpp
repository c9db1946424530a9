#include "SourceTree.h"
#include "TestRegistry.h"

#include "core/common/ResStrings.h"
#include "core/monitor/MonitorIds.h"
#include "core/shell/HostIds.h"
#include "core/storage/StorageIds.h"
#include "ui/UiTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Rows of a table: id → {Chinese, English}.
QHash<unsigned, QStringList> StringRows()
{
    QHash<unsigned, QStringList> rows;
    QDirIterator files(u":/corvane/strings"_s, {u"*.tsv"_s}, QDir::Files);
    while (files.hasNext()) {
        for (const QString& line : ReadText(files.next()).split(u'\n')) {
            if (line.startsWith(u'#') || line.trimmed().isEmpty())
                continue;
            const QStringList cells = line.split(u'\t');
            rows.insert(cells.value(0).toUInt(), {cells.value(1).trimmed(), cells.value(2).trimmed()});
        }
    }
    return rows;
}

void CollectCommands(const QList<UiTexts::MenuItem>& items, QSet<int>& ids)
{
    for (const UiTexts::MenuItem& item : items) {
        if (item.id > 0)
            ids.insert(item.id);
        CollectCommands(item.items, ids);
    }
}

} // namespace

// Every id the program's code names has its texts in both languages. The rule
// that a string without English text shows its Chinese text is for texts that
// are the same in both; every id the code uses must carry both columns, and
// every command must stand in the Chinese and the English menus.
class TestHostIds : public QObject
{
    Q_OBJECT

private slots:
    void stringsHaveBothLanguages();
    void commandsStandInBothMenus();
    void dialogsHaveBothLanguages();
    void stationDeleteSaysOneWord();
};

void TestHostIds::stringsHaveBothLanguages()
{
    const QString root = SourceRoot();
    QVERIFY2(QFile::exists(root + u"/src/core/shell/HostIds.h"_s), qPrintable(root));
    // Literal ids in calls and named string constants, in every source file.
    const QRegularExpression literal(u"LoadResString\\((\\d+)\\)"_s);
    const QRegularExpression named(u"\\bkStr\\w*\\s*=\\s*(\\d+)"_s);
    QSet<unsigned> used;
    QDirIterator files(root + u"/src"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(u"/src/reports/"_s) || path.contains(u"/src/tools/"_s) || path.contains(u"/src/controls/"_s))
            continue;   // other programs and plug-ins read their own tables
        const QString text = ReadText(path);
        for (const QRegularExpression* re : {&literal, &named}) {
            auto it = re->globalMatch(text);
            while (it.hasNext())
                used.insert(it.next().captured(1).toUInt());
        }
    }
    QVERIFY(used.contains(HostIds::kStrQuit));
    QVERIFY(used.contains(StorageIds::kStrDbFileMissing));   // a storage message, named in its own header
    const QHash<unsigned, QStringList> rows = StringRows();
    for (const unsigned id : used) {
        const QStringList row = rows.value(id);
        QVERIFY2(!row.value(0).isEmpty(), qPrintable(u"no Chinese text for string "_s + QString::number(id)));
        QVERIFY2(!row.value(1).isEmpty(), qPrintable(u"no English text for string "_s + QString::number(id)));
    }
}

void TestHostIds::commandsStandInBothMenus()
{
    const QString header = ReadText(SourceRoot() + u"/src/core/shell/HostIds.h"_s);
    const QRegularExpression command(u"\\bkCmd\\w+\\s*=\\s*(\\d+)"_s);
    QList<int> commands;
    for (auto it = command.globalMatch(header); it.hasNext();)
        commands << it.next().captured(1).toInt();
    QVERIFY(commands.size() >= 15);
    for (const int language : {0, 1}) {
        QSet<int> inMenus;
        for (const int menu : {HostIds::kMenuMain, HostIds::kMenuPopups})
            CollectCommands(UiTexts::MenuItems(menu, language), inMenus);
        for (const int id : commands) {
            QVERIFY2(inMenus.contains(id), qPrintable(u"command %1 missing in language %2"_s.arg(id).arg(language)));
        }
    }
}

void TestHostIds::dialogsHaveBothLanguages()
{
    // The splash (kDlgStart) is a picture without texts of its own.
    for (const int dialog : {HostIds::kDlgAbout, HostIds::kDlgLogin}) {
        for (const int control : {0, 1, 2000}) {
            QVERIFY(!UiTexts::DialogText(dialog, control, 0).isEmpty());
            QVERIFY(!UiTexts::DialogText(dialog, control, 1).isEmpty());
        }
    }
    for (const int control : {2, 1128, 1132, 2001}) {
        QVERIFY(!UiTexts::DialogText(HostIds::kDlgLogin, control, 0).isEmpty());
        QVERIFY(!UiTexts::DialogText(HostIds::kDlgLogin, control, 1).isEmpty());
    }
}

// The delete's questions, its note and its outcome name what goes as the
// menu command does ("Delete device" / "删除设备"): the English of every one
// says "device", the Chinese "设备", never another word for it.
void TestHostIds::stationDeleteSaysOneWord()
{
    using namespace HostIds;
    for (const unsigned id :
         {kStrDeleteStation, kStrDeleteStationData, kStrDeleteKeptWaiting, kStrDeleteKeptRefused, kStrDeletePartly,
          kStrDeleteUnderWay, kStrWaitForDelete, kStrDeleteUnknown, kStrWaitForDeleteWhy,
          MonitorIds::kStrStationDeletedRows, MonitorIds::kStrStationDeletedKept, MonitorIds::kStrStationDeleteEnded,
          MonitorIds::kStrDeleteRecordDamaged, MonitorIds::kStrDeleteUnknown, MonitorIds::kStrDeleteUnfinished,
          MonitorIds::kStrDeleteFinished, MonitorIds::kStrDeleteRefused, MonitorIds::kStrDeleteRefusedWaiting,
          MonitorIds::kStrDeleteRefusedForOther, MonitorIds::kStrDeleteHeldKept, MonitorIds::kStrDeleteHeldLost,
          MonitorIds::kStrDeleteResumed, MonitorIds::kStrDeleteStateUnknown, MonitorIds::kStrDeleteStateUnfinished}) {
        const QString english = LoadResString(id, 1);
        QVERIFY2(english.contains(u"device"_s, Qt::CaseInsensitive) && !english.contains(u"station"_s, Qt::CaseInsensitive),
                 qPrintable(QString::number(id) + u": "_s + english));
        QVERIFY2(LoadResString(id, 0).contains(u"设备"_s), qPrintable(QString::number(id)));
    }
}

CORVANE_TEST(TestHostIds)
#include "tst_hostids.moc"
