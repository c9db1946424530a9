/*
 * Tests CoverPage's layout: an 800×596 page placed in a client area of a given size, with item
 * rectangles placed relative to the page. Initialise has to come before LayoutItems. LayoutItems
 * centres the page in each dimension where the client is larger, and otherwise puts it at 0 with
 * the total size grown to the page's. ItemAt then maps a point to the item whose value rectangle
 * contains it.
 */
#include "TestRegistry.h"

#include "reports/talvik/CoverPage.h"

#include <QTest>

// Where the cover's page and items land for a client size.
class TestCoverPage : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void itemsFollowTheFormsRules();
    void nothingBeforeTheInitialUpdate();
    void itemAt();
};

void TestCoverPage::layout_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("total");
    QTest::addColumn<QPoint>("page");
    // Centring rounds halves down: (1366 − 800) / 2 = 283 and (700 − 596) / 2 = 52. 1001 and 597
    // give 100 and 0.
    QTest::newRow("larger client: centred") << QSize(1366, 700) << QSize(1366, 700) << QPoint(283, 52);
    QTest::newRow("odd halves round down") << QSize(1001, 597) << QSize(1001, 597) << QPoint(100, 0);
    // A dimension smaller than the page makes the total size the page's in that dimension and pins
    // the page to 0 there. The other dimension is still centred.
    QTest::newRow("smaller client: scrolls") << QSize(640, 480) << QSize(800, 596) << QPoint(0, 0);
    QTest::newRow("wide but low") << QSize(1000, 300) << QSize(1000, 596) << QPoint(100, 0);
    QTest::newRow("printing") << QSize(850, 646) << QSize(850, 646) << QPoint(25, 25);
}

void TestCoverPage::layout()
{
    QFETCH(QSize, client);
    QFETCH(QSize, total);
    QFETCH(QPoint, page);
    CoverPage cover;
    // The layout follows the client size given to LayoutItems, not the size passed here.
    cover.Initialise(300, 200);
    cover.LayoutItems(client.width(), client.height());
    QCOMPARE(cover.TotalSize(), total);
    QCOMPARE(cover.PageRect(), QRect(page, QSize(800, 596)));
    // Every rectangle moves with the page.
    QCOMPARE(cover.Item(0).valueRect, QRect(page, QSize(113, 23)));
    // Item 5's label starts at (800 − 445) / 2 = 177, and its value at 177 + 80 = 257.
    QCOMPARE(cover.Item(5).labelRect, QRect(page + QPoint(177, 164), QSize(80, 16)));
    QCOMPARE(cover.Item(5).valueRect, QRect(page + QPoint(257, 164), QSize(365, 16)));
    QCOMPARE(cover.Item(20).valueRect, QRect(page + QPoint(0, 536), QSize(800, 60)));
    // Items 0–4 and 20 have only a value rectangle.
    for (int i : {0, 1, 2, 3, 4, 20})
        QVERIFY2(cover.Item(i).labelRect.isNull(), qPrintable(QString::number(i)));
}

// The rules the form's positions follow, checked against the item table.
void TestCoverPage::itemsFollowTheFormsRules()
{
    CoverPage cover;
    cover.Initialise(800, 596);
    cover.LayoutItems(800, 596);
    const auto value = [&](int i) { return cover.Item(i).valueRect; };
    const auto label = [&](int i) { return cover.Item(i).labelRect; };
    // QRect::bottom() is top + height − 1, so the edge just below a rectangle is computed here.
    const auto bottom = [](const QRect& r) { return r.top() + r.height(); };
    // The three stacked boxes, the title 5 below them, the month 5 below the title.
    QCOMPARE(value(1).top(), bottom(value(0)));
    QCOMPARE(value(2).top(), bottom(value(1)));
    QCOMPARE(value(3).top(), bottom(value(2)) + 5);
    QCOMPARE(value(3).height(), 60);
    QCOMPARE(value(4).top(), bottom(value(3)) + 5);
    // The particulars: centred 445-wide block, rows 16 high 10 apart, first 10 below the month.
    QCOMPARE(label(5).top(), bottom(value(4)) + 10);
    for (int i = 5; i <= 13; ++i) {
        if (i == 9)
            continue;
        QCOMPARE(label(i).left(), (800 - 445) / 2);
        QCOMPARE(label(i).height(), 16);
        QCOMPARE(value(i).left(), label(i).left() + label(i).width());
        // Item 9 shares item 8's row, to the right of its value, so item 10's row follows item
        // 8's.
        const int previous = i == 10 ? 8 : i - 1;
        if (i > 5)
            QCOMPARE(label(i).top(), bottom(label(previous)) + 10);
    }
    QCOMPARE(label(9).top(), label(8).top());
    QCOMPARE(label(9).left(), value(8).left() + value(8).width() + 20);
    // The people: centred 516-wide block 50 below item 13, rows 26 apart; a right column.
    QCOMPARE(label(14).left(), (800 - 516) / 2);
    QCOMPARE(label(14).top(), bottom(value(13)) + 50);
    for (int i = 15; i <= 17; ++i)
        QCOMPARE(label(i).top(), label(i - 1).top() + 26);
    // 142 is (800 − 516) / 2, the people block's left edge, and the right column starts 278
    // further on.
    QCOMPARE(label(18).left(), 142 + 278);
    QCOMPARE(label(18).top(), label(15).top());
    QCOMPARE(label(19).top(), label(18).top() + 36);
    QCOMPARE(value(20).top(), bottom(value(17)) + 30);
    // Item 20's value ends exactly at the page's bottom edge, 596.
    QCOMPARE(bottom(value(20)), 596);
}

void TestCoverPage::nothingBeforeTheInitialUpdate()
{
    CoverPage cover;
    // LayoutItems before Initialise does nothing: no size, no rectangles and no hits.
    cover.LayoutItems(1000, 800);
    QVERIFY(!cover.IsInitialised());
    QVERIFY(cover.TotalSize().isEmpty());
    QVERIFY(cover.Item(5).valueRect.isNull());
    QCOMPARE(cover.ItemAt(QPoint(300, 170)), -1);
    // The defaults are there from the start.
    QCOMPARE(cover.Item(1).value, QStringLiteral("区站号 00001"));
    QCOMPARE(cover.Item(10).value, QStringLiteral("98.0"));
    QCOMPARE(cover.Item(5).value, QString());
    QCOMPARE(cover.Item(5).label, QStringLiteral("台(站)名  "));
}

void TestCoverPage::itemAt()
{
    CoverPage cover;
    cover.Initialise(1000, 700);
    cover.LayoutItems(1000, 700);
    const QPoint page = cover.PageRect().topLeft();
    // (1000 − 800) / 2 = 100 and (700 − 596) / 2 = 52.
    QCOMPARE(page, QPoint(100, 52));
    QCOMPARE(cover.ItemAt(page + QPoint(257, 164)), 5);       // the value's top-left corner
    // Item 5's value is 365 × 16 from (257, 164), so its last pixel is (621, 179). Hit tests
    // include that pixel and exclude x 622.
    QCOMPARE(cover.ItemAt(page + QPoint(621, 179)), 5);       // its last unit
    QCOMPARE(cover.ItemAt(page + QPoint(622, 179)), -1);      // one past its right edge
    QCOMPARE(cover.ItemAt(page + QPoint(200, 170)), -1);      // on the label
    // Item 0's value is 23 high, so y 30 falls in item 1 below it.
    QCOMPARE(cover.ItemAt(page + QPoint(10, 30)), 1);
    QCOMPARE(cover.ItemAt(page + QPoint(400, 100)), 3);
    QCOMPARE(cover.ItemAt(page + QPoint(400, 590)), 20);
    QCOMPARE(cover.ItemAt(page + QPoint(-1, 30)), -1);        // outside the page
}

CORVANE_TEST(TestCoverPage)
#include "tst_coverpage.moc"
