/*
 * Tests MonthTable::Read against SQLite files built in a temporary folder, checking the returned
 * status, the row count and the text left in MonthCells. Each case writes drm.db through the
 * fixture helpers or raw SQL and reads it once. Cells are then compared by row and field, where
 * field k is the k-th of the 33 columns after id_num, so field 3 + h is hour h and fields 27–32
 * are the statistics.
 */
#include "TestRegistry.h"

#include "MonthFixture.h"

#include "reports/osmera/MonthTable.h"
#include "core/storage/DbConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>

using namespace Qt::StringLiterals;

// Reading pmonth from SQLite report databases.
class TestMonthTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void emptyTable();
    void firstThirtyEightRowsById();
    void nullCellIsEmpty();
    void numbersBecomeText();
    void missingFileAndTable();
    void notADatabase();

private:
    QString Db() const { return m_dir.filePath(u"drm.db"_s); }
    QTemporaryDir m_dir;
};

void TestMonthTable::init()
{
    // All tests share one folder and file name, so the file is removed before each test to keep
    // Read from seeing a leftover table.
    QFile::remove(Db());
}

void TestMonthTable::emptyTable()
{
    QVERIFY(monthfixture::CreateTable(Db()));
    MonthCells cells;
    const MonthRead read = MonthTable::Read(Db(), cells);
    QCOMPARE(read.status, MonthReadStatus::Empty);
    QCOMPARE(read.rows, 0);
    for (const auto& row : cells.cells)
        QVERIFY(std::all_of(row.begin(), row.end(), [](const QString& c) { return c.isEmpty(); }));
}

void TestMonthTable::firstThirtyEightRowsById()
{
    QVERIFY(monthfixture::CreateTable(Db()));
    // Forty ids in a fixed shuffle (seed 7) are inserted out of order, with id_num = id × 10.
    // Reading by id_num must still give ids 1–38 in order and drop 39 and 40.
    std::vector<int> ids(40);
    std::iota(ids.begin(), ids.end(), 1);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    for (int id : ids)
        QVERIFY(monthfixture::InsertRow(Db(), id * 10, monthfixture::SampleRow(id)));

    MonthCells cells;
    const MonthRead read = MonthTable::Read(Db(), cells);
    QCOMPARE(read.status, MonthReadStatus::Ok);
    QCOMPARE(read.rows, 38);
    for (int r = 0; r < 38; ++r) {
        const QString id = QString::number(r + 1);
        // Field 2 holds the sample's label, fields 3 and 26 the first and last hours, and fields
        // 27 and 32 the first and last statistics.
        QCOMPARE(cells.At(r, 2), id);
        QCOMPARE(cells.At(r, 0), u"title "_s + id);
        QCOMPARE(cells.At(r, 3), id + u".0"_s);
        QCOMPARE(cells.At(r, 26), id + u".23"_s);
        QCOMPARE(cells.At(r, 27), u"s"_s + id + u".0"_s);
        QCOMPARE(cells.At(r, 32), u"s"_s + id + u".5"_s);
    }
}

void TestMonthTable::nullCellIsEmpty()
{
    QVERIFY(monthfixture::CreateTable(Db()));
    QVariantList row = monthfixture::SampleRow(1);
    // Index 3 + 5 is h5, which Read places in cell column 8. Its neighbours h4 and h6 must keep
    // their text.
    row[3 + 5] = QVariant();                 // h5
    row[1] = QVariant();                     // ele_name
    QVERIFY(monthfixture::InsertRow(Db(), 1, row));
    MonthCells cells;
    QCOMPARE(MonthTable::Read(Db(), cells).status, MonthReadStatus::Ok);
    QCOMPARE(cells.At(0, 8), QString());
    QCOMPARE(cells.At(0, 1), QString());
    QCOMPARE(cells.At(0, 7), u"1.4"_s);
    QCOMPARE(cells.At(0, 9), u"1.6"_s);
}

void TestMonthTable::numbersBecomeText()
{
    // A table made by another program with number columns.
    {
        DbConnection conn;
        QVERIFY(conn.Open(DbConnectionSettings::SqliteFile(Db()), u"fixture", DbKind::None));
        // Number-typed columns check that Read turns REAL and INTEGER values into text itself.
        QString sql = u"CREATE TABLE pmonth (id_num INTEGER, riqi TEXT, ele_name TEXT, yy_text TEXT"_s;
        for (int h = 0; h < 24; ++h)
            sql += u", h"_s + QString::number(h) + u" REAL"_s;
        sql += u", tjsum24 REAL, tjavg24 REAL, tjsum4 REAL, tjavg4 REAL, tjmax INTEGER, tjmin INTEGER)"_s;
        QVERIFY(conn.Exec(sql));
    }
    QVariantList row{u"2024年8月"_s, u"气温"_s, 1};
    for (int h = 0; h < 24; ++h)
        row.append(h == 2 ? QVariant(-3.5) : QVariant(12.25 + h));
    row += QVariantList{300.5, 12.5, 50.0, 12.5, 31, -4};
    QVERIFY(monthfixture::InsertRow(Db(), 1, row));
    MonthCells cells;
    QCOMPARE(MonthTable::Read(Db(), cells).status, MonthReadStatus::Ok);
    QCOMPARE(cells.At(0, 2), u"1"_s);
    QCOMPARE(cells.At(0, 3), u"12.25"_s);
    QCOMPARE(cells.At(0, 5), u"-3.5"_s);
    QCOMPARE(cells.At(0, 27), u"300.5"_s);
    // 50.0 comes back as 50 while 12.25 stays 12.25, so a whole REAL is written without a trailing
    // .0.
    QCOMPARE(cells.At(0, 29), u"50"_s);
    QCOMPARE(cells.At(0, 31), u"31"_s);
    QCOMPARE(cells.At(0, 32), u"-4"_s);
}

void TestMonthTable::missingFileAndTable()
{
    MonthCells cells;
    QCOMPARE(MonthTable::Read(Db(), cells).status, MonthReadStatus::MissingFile);
    // Reading a missing path must not leave an empty database file behind.
    QVERIFY(!QFile::exists(Db()));   // nothing created
    QVERIFY(monthfixture::CreateEmptyDatabase(Db()));
    QCOMPARE(MonthTable::Read(Db(), cells).status, MonthReadStatus::MissingTable);
}

void TestMonthTable::notADatabase()
{
    QFile file(Db());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not an SQLite file, so Read reports DbError and fills in an error
    // message.
    file.write(QByteArray(4096, 'x'));
    file.close();
    MonthCells cells;
    const MonthRead read = MonthTable::Read(Db(), cells);
    QCOMPARE(read.status, MonthReadStatus::DbError);
    QVERIFY(!read.error.isEmpty());
}

CORVANE_TEST(TestMonthTable)
#include "tst_monthtable.moc"
