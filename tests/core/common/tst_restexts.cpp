#include "SourceTree.h"
#include "TestRegistry.h"

#include "core/common/ResStrings.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// printf conversions and Qt's %1 … %99.
QStringList Placeholders(const QString& text)
{
    static const QRegularExpression re(u"%(?:[-+#0]*(?:\\d+|\\*)?(?:\\.(?:\\d+|\\*))?[hl]*[diouxXfFeEgGcs]|\\d{1,2})"_s);
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// The slips of an English text that can be told without reading it, beside
// its Chinese text. Empty when none.
QStringList Slips(const QString& chinese, const QString& english)
{
    QStringList slips;
    if (english.isEmpty()) {
        if (!chinese.isEmpty())
            slips << u"no English text: the Chinese one shows"_s;
        return slips;
    }
    static const QRegularExpression cjk(u"[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"_s);
    if (english.contains(cjk))
        slips << u"Chinese characters"_s;
    // A small letter before a capital inside a word: two words run together.
    static const QRegularExpression joined(u"\\b\\w*[a-z][A-Z]\\w*"_s);
    static const QStringList names{u"PostgreSQL"_s, u"pH"_s};
    for (auto it = joined.globalMatch(english); it.hasNext();) {
        const QString word = it.next().captured();
        if (!names.contains(word))
            slips << u"words run together: "_s + word;
    }
    // A word straight before a value, or a comma or colon straight after a
    // word and before the next word or value ("Total%d", "Time:%s"); COM3 is
    // a port's name, HH:mm a time format and [%d,%s] a pair of values.
    static const QRegularExpression before(u"[A-Za-z](?<!COM)%(?:\\d|[-.*]?[dsfgu])"_s);
    static const QRegularExpression after(u"(?<![%\\d*])[A-Za-z)][,:](?:[A-Za-z]|%)(?<!H:m)(?<!m:s)"_s);
    // A word straight before a bracket ("North(N)") or a word or value
    // straight after a closing one ("[S1]Download"); "(&H)" marks a menu's
    // key and "(*.wav)" a file filter.
    static const QRegularExpression bracket(u"[A-Za-z]{2}\\((?![&*])|\\](?:[A-Za-z]|%)"_s);
    for (const QRegularExpression* re : {&before, &after, &bracket}) {
        if (const auto m = re->match(english); m.hasMatch())
            slips << u"no space at: "_s + m.captured();
    }
    if (Placeholders(chinese) != Placeholders(english))
        slips << u"other values than the Chinese text: "_s + Placeholders(english).join(u' ');
    // The Chinese order of a count and its unit, word for word ("2026 Year
    // Fourth quarter"): English writes the year alone, or the unit in small
    // letters ("%d minutes").
    static const QRegularExpression unitAfter(
        u"(?:\\d|%[-0-9.*]*[du]|%\\d) (?:Year|Quarter|Month|Day|Hour|Minute|Second)s?\\b"_s);
    // Data counted like things ("0 historical data were downloaded"): count
    // the records or readings.
    static const QRegularExpression dataCounted(
        u"(?:\\b\\d+|%[-0-9.*]*d|%\\d) (?:[a-z]+ )?data(?= were| was| are|[.!,;:]|$)"_s);
    // A day before the name of what it measures, where the other names of a
    // list put it after ("Yesterday's water level" beside "Rainfall yesterday").
    static const QRegularExpression dayFirst(u"^(?:Yesterday|Today)\\b"_s);
    for (const auto& [re, what] : {std::pair{&unitAfter, "a unit in Chinese order at: "},
                                   std::pair{&dataCounted, "data counted at: "},
                                   std::pair{&dayFirst, "the day before the name: "}}) {
        if (const auto m = re->match(english); m.hasMatch())
            slips << QString::fromLatin1(what) + m.captured();
    }
    return slips;
}

// An English word left in a Chinese text ("access", "file"): a word of small
// letters that is no part of a file name, a path, an option or a date format,
// nor one of the names the texts use as they stand (a technical term of the
// Chinese texts, file kinds, a table, a program, settings' keys and values).
QStringList EnglishInChinese(const QString& chinese)
{
    static const QRegularExpression cjk(u"[\\x{3400}-\\x{9fff}]"_s);
    if (!chinese.contains(cjk))
        return {};
    static const QRegularExpression word(u"(?<![\\w.*/\\\\%-])[a-z]{3,}(?![\\w./-])"_s);
    static const QRegularExpression dateFormat(u"^(?:y+|d+|m+|s+)$"_s);
    static const QStringList asTheyStand{u"socket"_s, u"xml"_s, u"wav"_s, u"pmonth"_s, u"systemd"_s,
                                         u"weathersite"_s, u"sslmode"_s, u"sslrootcert"_s, u"disable"_s,
                                         u"allow"_s, u"prefer"_s, u"require"_s};
    QStringList found;
    for (auto it = word.globalMatch(chinese); it.hasNext();) {
        const QString w = it.next().captured();
        if (!dateFormat.match(w).hasMatch() && !asTheyStand.contains(w))
            found << w;
    }
    return found;
}

// Words that one text joins with a hyphen and another writes apart
// ("real-time data", "real time data"), one line per text that writes them apart.
QStringList SpellingsApart(const QList<QPair<QString, QString>>& texts)   // (where, English)
{
    static const QRegularExpression hyphened(u"\\b([A-Za-z]+)-([A-Za-z]+)\\b"_s);
    QSet<QString> joined;
    for (const auto& [where, english] : texts) {
        for (auto it = hyphened.globalMatch(english); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            joined.insert(m.captured(1).toLower() + u' ' + m.captured(2).toLower());
        }
    }
    QStringList found;
    if (joined.isEmpty())
        return found;
    QStringList alternatives(joined.cbegin(), joined.cend());
    alternatives.sort();
    const QRegularExpression apart(u"\\b(?:"_s + alternatives.join(u'|') + u")\\b"_s,
                                   QRegularExpression::CaseInsensitiveOption);
    for (const auto& [where, english] : texts) {
        if (const auto m = apart.match(english); m.hasMatch())
            found << where + u": written apart: "_s + m.captured() + u" in \""_s + english + u'"';
    }
    return found;
}

QString Unescape(QString text)
{
    return text.replace(u"\\n"_s, u"\n"_s).replace(u"\\t"_s, u"\t"_s).replace(u"\\\\"_s, u"\\"_s);
}

struct Cell
{
    QString where;
    QString chinese;
    QString english;
};

// The texts of one table: numbered strings (id, Chinese, English), dialogs
// (dialog, control, Chinese, English) or menus (menu, level, command,
// Chinese, English; separators have no texts).
QList<Cell> Cells(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QString name = path.mid(SourceRoot().size() + 1);
    QList<Cell> cells;
    if (!path.contains(u"/ui/"_s)) {
        for (const ResStringRow& row : ParseStringTable(bytes))
            cells.append({name + u' ' + QString::number(row.id), row.chinese, row.english});
        return cells;
    }
    const qsizetype first = path.endsWith(u"menus.tsv"_s) ? 3 : 2;
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.startsWith(u'#') || line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split(u'\t');
        if (f.size() > first)
            cells.append({name + u' ' + f.mid(0, first).join(u'/'), Unescape(f[first]), Unescape(f.value(first + 1))});
    }
    return cells;
}

// The names of the element and device catalogues a new program folder gets,
// Chinese and English files side by side (same sections, same keys).
QList<Cell> CatalogueNames(const QString& chineseFile, const QString& englishFile)
{
    const auto read = [](const QString& path) {
        QHash<QString, QString> values;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return values;
        QString section;
        for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            line = line.trimmed();
            if (line.startsWith(u'['))
                section = line.mid(1, line.indexOf(u']') - 1);
            else if (const qsizetype eq = line.indexOf(u'='); eq > 0 && !line.startsWith(u';'))
                values.insert(section + u'/' + line.left(eq), line.mid(eq + 1));
        }
        return values;
    };
    const QHash<QString, QString> chinese = read(chineseFile);
    const QHash<QString, QString> english = read(englishFile);
    const QString name = englishFile.mid(SourceRoot().size() + 1);
    QList<Cell> cells;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        // Names only: counts, units and numbers are the same in both.
        if (it.key().endsWith(u"/name"_s) || chinese.value(it.key()) != it.value())
            cells.append({name + u' ' + it.key(), chinese.value(it.key()), it.value()});
    }
    return cells;
}

} // namespace

// The English texts of every table of every program and plug-in, checked for
// the slips a rule can find: Chinese left in them, no English text at all,
// words run together or without a space at a bracket, values other than
// those of the Chinese text, and a word joined by a hyphen in one text but
// written apart in another.
class TestResTexts : public QObject
{
    Q_OBJECT

private slots:
    void rulesFindEachSlip_data();
    void rulesFindEachSlip();
    void oneSpellingOfAJoinedWord();
    void englishWordsInChineseTexts();
    void englishTextsOfEveryTable();
};

void TestResTexts::rulesFindEachSlip_data()
{
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("slip");   // the start of the one slip found; empty for none
    QTest::newRow("sound") << u"共%d条记录。"_s << u"A total of %d records."_s << QString();
    QTest::newRow("no English") << u"帮助"_s << QString() << u"no English text"_s;
    QTest::newRow("both empty") << QString() << QString() << QString();
    QTest::newRow("Chinese left") << u"今日雨量"_s << u"Rainfall 今日"_s << u"Chinese characters"_s;
    QTest::newRow("full-width colon") << u"时间："_s << u"Time："_s << u"Chinese characters"_s;
    QTest::newRow("run together") << u"雨量(mm)"_s << u"RainfallMm"_s << u"words run together: RainfallMm"_s;
    QTest::newRow("product name") << u"数据库"_s << u"PostgreSQL database"_s << QString();
    QTest::newRow("word before a value") << u"总共%d项"_s << u"Total%d items"_s << u"no space at: l%d"_s;
    QTest::newRow("port name") << u"端口COM%d"_s << u"Port COM%d"_s << QString();
    QTest::newRow("pair of values") << u"断开[%d,%s]"_s << u"Closed [%d,%s]"_s << QString();
    QTest::newRow("colon before a value") << u"时间:%s"_s << u"Time:%s"_s << u"no space at: e:%"_s;
    QTest::newRow("comma before a word") << u"失败,重试"_s << u"failed,Retry"_s << u"no space at: d,R"_s;
    QTest::newRow("time format") << u"yyyy年MM月dd日 HH:mm:ss"_s << u"yyyy/MM/dd HH:mm:ss"_s << QString();
    QTest::newRow("value lost") << u"共下载 %d 条历史数据"_s << u"History data downloaded"_s
                                << u"other values than the Chinese text: "_s;
    QTest::newRow("values of both kinds") << u"%1：%2 (%.*f)"_s << u"%1: %2 (%.*f)"_s << QString();
    QTest::newRow("word before a bracket") << u"北(N)"_s << u"North(N)"_s << u"no space at: th("_s;
    QTest::newRow("menu key") << u"帮助(&H)"_s << u"Help(&H)"_s << QString();
    QTest::newRow("file filter") << u"声音文件(*.wav)"_s << u"Sound files(*.wav)"_s << QString();
    QTest::newRow("word after a bracket") << u"[%1]%2"_s << u"[%1]%2"_s << u"no space at: ]%"_s;
    QTest::newRow("name in brackets") << u"[%1]下载"_s << u"[%1]Download"_s << u"no space at: ]D"_s;
    QTest::newRow("year in Chinese order") << u"%d年 第4季度"_s << u"%d Year Fourth quarter"_s
                                           << u"a unit in Chinese order at: %d Year"_s;
    QTest::newRow("year alone") << u"%d年"_s << u"%d"_s << QString();
    QTest::newRow("unit in small letters") << u"%d分钟"_s << u"%d minutes"_s << QString();
    QTest::newRow("data counted") << u"共下载 0 条历史数据"_s << u"A total of 0 historical data were downloaded"_s
                                  << u"data counted at: 0 historical data"_s;
    QTest::newRow("records counted") << u"共下载 %d 条历史数据"_s << u"Downloaded %d history records"_s << QString();
    QTest::newRow("data files") << u"超过 100 个数据文件"_s << u"more than 100 data files"_s << QString();
    QTest::newRow("no data") << u"未接"_s << u"No data"_s << QString();
    QTest::newRow("day before the name") << u"昨日水位"_s << u"Yesterday's water level"_s
                                         << u"the day before the name: Yesterday"_s;
    QTest::newRow("day after the name") << u"昨日水位"_s << u"Water level yesterday"_s << QString();
}

void TestResTexts::englishWordsInChineseTexts()
{
    QCOMPARE(EnglishInChinese(u"%s\\n将使用本地默认access数据库"_s), QStringList{u"access"_s});
    QCOMPARE(EnglishInChinese(u"上次运行为 file Data/Access/dat.db 保留"_s), QStringList{u"file"_s});
    QCOMPARE(EnglishInChinese(u"创建TCP客户端socket失败,%s"_s), QStringList());
    QCOMPARE(EnglishInChinese(u"请检查 Lang/config.ini 的 [Tools] %2"_s), QStringList());
    QCOMPARE(EnglishInChinese(u"yyyy年MM月dd日 HH时"_s), QStringList());
    QCOMPARE(EnglishInChinese(u"没有可以显示帮助文件的程序（xdg-open 无法打开它）"_s), QStringList());
    QCOMPARE(EnglishInChinese(u"文件 %1"_s), QStringList());
    QCOMPARE(EnglishInChinese(u"file %1"_s), QStringList());   // no Chinese text
}

void TestResTexts::oneSpellingOfAJoinedWord()
{
    const QList<QPair<QString, QString>> texts{{u"a"_s, u"Real-time data"_s},
                                               {u"b"_s, u"Real time data download"_s},
                                               {u"c"_s, u"Download real-time data"_s},
                                               {u"d"_s, u"The time is real"_s}};
    QCOMPARE(SpellingsApart(texts), QStringList{u"b: written apart: Real time in \"Real time data download\""_s});
}

void TestResTexts::rulesFindEachSlip()
{
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QFETCH(QString, slip);
    const QStringList slips = Slips(chinese, english);
    if (slip.isEmpty()) {
        QCOMPARE(slips, QStringList());
    } else {
        QCOMPARE(slips.size(), 1);
        QVERIFY2(slips[0].startsWith(slip), qPrintable(slips[0]));
    }
}

void TestResTexts::englishTextsOfEveryTable()
{
    const QString res = SourceRoot() + u"/res"_s;
    QDirIterator files(res, {u"*.tsv"_s}, QDir::Files, QDirIterator::Subdirectories);
    int tables = 0;
    QList<QPair<QString, QString>> english;
    QStringList found;
    while (files.hasNext()) {
        ++tables;
        for (const Cell& cell : Cells(files.next())) {
            english.append({cell.where, cell.english});
            for (const QString& slip : Slips(cell.chinese, cell.english))
                found << cell.where + u": "_s + slip + u" in \""_s + cell.english + u'"';
            for (const QString& word : EnglishInChinese(cell.chinese))
                found << cell.where + u": English word \""_s + word + u"\" in \""_s + cell.chinese + u'"';
        }
    }
    const QString lang = res + u"/defaults/Lang/"_s;
    for (const auto& [chineseFile, englishFile] : {std::pair{u"elepro.ini"_s, u"elepro_en.ini"_s},
                                                   std::pair{u"fac.ini"_s, u"fac_en.ini"_s}}) {
        const QList<Cell> names = CatalogueNames(lang + chineseFile, lang + englishFile);
        QVERIFY2(names.size() >= 10, qPrintable(lang + englishFile));
        for (const Cell& cell : names) {
            english.append({cell.where, cell.english});
            for (const QString& slip : Slips(cell.chinese, cell.english))
                found << cell.where + u": "_s + slip + u" in \""_s + cell.english + u'"';
        }
    }
    const qsizetype texts = english.size();
    found << SpellingsApart(english);
    // Every module's strings, dialogs and menus.
    QVERIFY2(tables >= 40 && texts >= 1000, qPrintable(u"%1 tables, %2 texts under %3"_s.arg(tables).arg(texts).arg(res)));
    found.sort();
    QVERIFY2(found.isEmpty(), qPrintable(u"\n"_s + found.join(u'\n')));
}

CORVANE_TEST(TestResTexts)
#include "tst_restexts.moc"
