/*
 * Tests the owner-drawn menu: item sizes, the one width all top-level titles share, the records it
 * keeps of a menu bar, and what DrawItem paints for each kind and state. Draw paints one item onto
 * a white image and HasDarkPixel looks for text or marks in it; the other cases install the look
 * on a real QMenu or QMenuBar with ChangeMenuItem and read the geometry Qt lays out from it.
 */
#include "TestRegistry.h"

#include "ui/MenuBuilder.h"
#include "ui/MyDrawMenu.h"
#include "ui/UiTexts.h"

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Whether any pixel of the area is dark (text or mark).
bool HasDarkPixel(const QImage& image, const QRect& area)
{
    // A qGray below 128 counts as dark; on the white background Draw gives, only something painted
    // in a dark colour passes.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

QImage Draw(const CMyDrawMenu& menu, QSize size, int kind, const QString& text, CMyDrawMenu::ItemState state)
{
    // Filled white before painting so that every dark pixel found afterwards was drawn by
    // DrawItem.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    menu.DrawItem(painter, image.rect(), kind, text, state);
    return image;
}

} // namespace

// The owner-drawn menus: sizes, the top-level width rule, what an item shows.
class TestMyDrawMenu : public QObject
{
    Q_OBJECT

private slots:
    void measure_data();
    void measure();
    void topLevelWidth();
    void recordsOfTheFrameMenu_data();
    void recordsOfTheFrameMenu();
    void checkMarkOnlyWhenChecked();
    void selectedAndTopLevelColours();
    void separatorIsOnePixel();
    void styleSizesTheMenu();
    void textsFitBetweenTheMargins_data();
    void textsFitBetweenTheMargins();
};

void TestMyDrawMenu::measure_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    // Widths fit 20 plus 8 per byte of text, at height 26: "Data chart12" is 12 bytes, 20 + 96 =
    // 116; "Exit" gives 20 + 32 = 52; four Chinese characters count two bytes each, 20 + 64 = 84;
    // and the & of "Data(&Q)" counts, 8 bytes, 84. A separator is 20 by 1.
    QTest::newRow("12-byte sub-menu item") << CMyDrawMenu::kSubMenu << u"Data chart12"_s << QSize(116, 26);
    QTest::newRow("command") << 32841 << u"Exit"_s << QSize(52, 26);
    QTest::newRow("Chinese: two bytes a character") << 32841 << u"退出程序"_s << QSize(84, 26);
    QTest::newRow("mnemonic counts") << 32799 << u"Data(&Q)"_s << QSize(84, 26);
    QTest::newRow("separator") << CMyDrawMenu::kSeparator << QString() << QSize(20, 1);
}

void TestMyDrawMenu::measure()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QSize, size);
    const CMyDrawMenu menu;
    QCOMPARE(menu.MeasureItem(kind, text), size);
}

void TestMyDrawMenu::topLevelWidth()
{
    // Titles of 40, 55, 30, 70 and 90 pixels: 60 after the first, 90 after the fourth.
    QCOMPARE(CMyDrawMenu::TopLevelWidthOf({40}), 60);
    // The wider second title, 55, still gives 60, and a fifth of 90 still gives 90: in these cases
    // only the first and fourth titles change the result.
    QCOMPARE(CMyDrawMenu::TopLevelWidthOf({40, 55, 30}), 60);
    QCOMPARE(CMyDrawMenu::TopLevelWidthOf({40, 55, 30, 70}), 90);
    QCOMPARE(CMyDrawMenu::TopLevelWidthOf({40, 55, 30, 70, 90}), 90);

    QWidget window;
    auto* bar = new QMenuBar(&window);
    bar->addMenu(u"A"_s);
    bar->addMenu(u"Management(&M)"_s);
    auto* look = new CMyDrawMenu;
    look->ChangeMenuItem(bar, &window);
    window.resize(600, 100);
    bar->resize(600, bar->sizeHint().height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(look->TopLevelWidth() > 20);
    // Every top-level item takes that width.
    QCOMPARE(look->MeasureItem(CMyDrawMenu::kTopLevel, u"A"_s).width(), look->TopLevelWidth());
    // Qt's own layout of the bar gives the short and the long title the same width, so the shared
    // width reaches the real bar and not only MeasureItem.
    QCOMPARE(bar->actionGeometry(bar->actions().at(0)).width(), look->TopLevelWidth());
    QCOMPARE(bar->actionGeometry(bar->actions().at(1)).width(), look->TopLevelWidth());
    // Without a window nothing is measured.
    QMenuBar other;
    other.addMenu(u"Wide title"_s);
    auto* unmeasured = new CMyDrawMenu;
    unmeasured->ChangeMenuItem(&other, nullptr);
    QCOMPARE(unmeasured->TopLevelWidth(), 0);
}

void TestMyDrawMenu::recordsOfTheFrameMenu_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("records");
    // Both languages give the same 46 records; only the texts differ, as the check on the first
    // record shows.
    QTest::newRow("Chinese") << 0 << 46;
    QTest::newRow("English") << 1 << 46;
}

void TestMyDrawMenu::recordsOfTheFrameMenu()
{
    QFETCH(int, language);
    QFETCH(int, records);
    QMenuBar bar;
    QHash<int, QAction*> actions;
    MenuBuilder::FillMenuBar(&bar, UiTexts::MenuItems(128, language), actions);
    auto* look = new CMyDrawMenu;
    look->ChangeMenuItem(&bar, &bar);
    QCOMPARE(look->Records().size(), records);
    // Records keep menu order: a top-level title first, then a record carrying a command id, then
    // a separator.
    const CMyDrawMenu::Record& first = look->Records().first();
    QCOMPARE(first.id, CMyDrawMenu::kTopLevel);
    QCOMPARE(first.text, language == 0 ? u"管理(&M)"_s : u"Management(&M)"_s);
    QCOMPARE(look->Records().at(1).id, 32772);
    QCOMPARE(look->Records().at(2).id, CMyDrawMenu::kSeparator);
    int subMenus = 0;
    for (const CMyDrawMenu::Record& record : look->Records())
        subMenus += record.id == CMyDrawMenu::kSubMenu;
    QCOMPARE(subMenus, 5);
    // FillMenuBar also fills the id-to-action map passed in, which this lookup confirms.
    QVERIFY(actions.contains(32827));
    // Running it again after Clear records afresh.
    look->Clear();
    look->ChangeMenuItem(&bar, &bar);
    // Still 46 after Clear and a second ChangeMenuItem, so records are made afresh rather than
    // appended to the old ones.
    QCOMPARE(look->Records().size(), records);
}

void TestMyDrawMenu::checkMarkOnlyWhenChecked()
{
    const CMyDrawMenu menu;
    // The mark strip is the left text margin over the full item height, so text drawn after the
    // margin never counts as a mark.
    const QRect strip(0, 0, CMyDrawMenu::kTextMargin, CMyDrawMenu::kItemHeight);
    // The state flags, in the order these cases use them: selected, checked, enabled.
    const QImage checked = Draw(menu, QSize(160, 26), 32805, u"Microsoft Access"_s, {false, true, true});
    const QImage plain = Draw(menu, QSize(160, 26), 32805, u"Microsoft Access"_s, {false, false, true});
    QVERIFY(HasDarkPixel(checked, strip));
    QVERIFY(!HasDarkPixel(plain, strip));
    // The text starts after the margin.
    QVERIFY(HasDarkPixel(plain, QRect(20, 0, 40, 26)));
    // A sub-menu item shows no mark.
    const QImage sub = Draw(menu, QSize(160, 26), CMyDrawMenu::kSubMenu, u"Database"_s, {false, true, true});
    QVERIFY(!HasDarkPixel(sub, strip));
    // A disabled item's text is grey, never black.
    const QImage disabled = Draw(menu, QSize(160, 26), 32799, u"Data query"_s, {false, false, false});
    QVERIFY(!HasDarkPixel(disabled, disabled.rect()));
    QVERIFY(disabled.pixelColor(5, 13) == CMyDrawMenu::kItemBackground);
}

void TestMyDrawMenu::selectedAndTopLevelColours()
{
    const CMyDrawMenu menu;
    const QImage selected = Draw(menu, QSize(120, 26), 32799, QString(), {true, false, true});
    // A selected item gets a black outline, seen at its corner, around the selected fill; an
    // unselected item's corner is plain background.
    QCOMPARE(selected.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(selected.pixelColor(60, 13), CMyDrawMenu::kSelectedItem);
    const QImage item = Draw(menu, QSize(120, 26), 32799, QString(), {false, false, true});
    QCOMPARE(item.pixelColor(0, 0), CMyDrawMenu::kItemBackground);
    const QImage bar = Draw(menu, QSize(80, 26), CMyDrawMenu::kTopLevel, QString(), {false, false, true});
    QCOMPARE(bar.pixelColor(40, 13), CMyDrawMenu::kMenuBarBackground);
    const QImage hot = Draw(menu, QSize(80, 26), CMyDrawMenu::kTopLevel, QString(), {true, false, true});
    QCOMPARE(hot.pixelColor(40, 13), CMyDrawMenu::kSelectedTopLevel);
    QCOMPARE(hot.pixelColor(0, 13), QColor(Qt::black));
}

void TestMyDrawMenu::separatorIsOnePixel()
{
    const CMyDrawMenu menu;
    // Top-left red first, bottom-right blue over it: on one pixel row the blue wins.
    const QImage line = Draw(menu, QSize(50, 1), CMyDrawMenu::kSeparator, QString(), {});
    QCOMPARE(line.pixelColor(0, 0), QColor(0, 0, 255));
    QCOMPARE(line.pixelColor(49, 0), QColor(0, 0, 255));
    const QImage box = Draw(menu, QSize(50, 5), CMyDrawMenu::kSeparator, QString(), {});
    QCOMPARE(box.pixelColor(10, 0), QColor(255, 0, 0));
    QCOMPARE(box.pixelColor(10, 4), QColor(0, 0, 255));
}

void TestMyDrawMenu::styleSizesTheMenu()
{
    QMenu menu;
    QAction* command = menu.addAction(u"Display main interface"_s);
    QAction* separator = menu.addSeparator();
    QAction* exit = menu.addAction(u"Exit"_s);
    auto* look = new CMyDrawMenu;
    look->ChangeMenuItem(&menu, nullptr, false);
    // ChangeMenuItem makes the menu the look's parent, so the menu deletes it and the new here
    // needs no delete.
    QCOMPARE(look->parent(), &menu);
    menu.resize(menu.sizeHint());
    QCOMPARE(menu.actionGeometry(command).height(), 26);
    // Sizes reach Qt's layout: commands are 26 high and the separator 1, as MeasureItem gives.
    QCOMPARE(menu.actionGeometry(separator).height(), 1);
    QCOMPARE(menu.actionGeometry(exit).height(), 26);
    // The widest item: 20 + 8 × 22 bytes.
    QCOMPARE(menu.actionGeometry(command).width(), 196);
}

void TestMyDrawMenu::textsFitBetweenTheMargins_data()
{
    QTest::addColumn<QStringList>("texts");
    // Wide glyphs measure more than eight pixels a byte in the interface font.
    QTest::newRow("tree pop-up, Chinese") << QStringList{u"设备配置"_s, u"创建设备"_s, u"删除设备"_s, u"启动通信"_s, u"关闭通信"_s};
    QTest::newRow("window menu") << QStringList{u"打开地图窗口"_s, u"Open map window"_s, u"Web服务"_s};
}

void TestMyDrawMenu::textsFitBetweenTheMargins()
{
    QFETCH(QStringList, texts);
    QMenu menu;
    // Set on the menu so both its layout and the metrics below use this 12-pixel font with wide
    // glyphs.
    QFont font(u"Noto Sans CJK SC"_s);
    font.setPixelSize(12);
    menu.setFont(font);
    for (const QString& text : texts)
        menu.addAction(text);
    auto* look = new CMyDrawMenu;
    look->ChangeMenuItem(&menu, nullptr, false);
    menu.resize(menu.sizeHint());
    const QFontMetrics metrics(menu.font());
    for (QAction* action : menu.actions()) {
        // Each item must keep the text margin on both sides and still hold the text's full advance
        // in the menu's font.
        const int room = menu.actionGeometry(action).width() - 2 * CMyDrawMenu::kTextMargin;
        QVERIFY2(room >= metrics.horizontalAdvance(action->text()), qPrintable(action->text()));
    }
}

CORVANE_TEST(TestMyDrawMenu)
#include "tst_mydrawmenu.moc"
