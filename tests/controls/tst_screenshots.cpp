/*
 * Renders each control at fixed sizes with sample values, then its About box and two property
 * sheets, once per data row, with the default locale set to Chinese or English. Every image goes
 * to SaveControlShot under a name ending in the row's suffix. Controls are built from TestModule,
 * drawn off screen by RenderControl and composed with QPainter. Dialogs are shown and waited on
 * before capture. cleanup puts the Chinese locale back after each row, so the next row starts from
 * the same default.
 */
#include "ControlsFixture.h"
#include "TestRegistry.h"

#include "controls/api/PropertySheetDlg.h"
#include "controls/dunmarl/DunmarlCtrl.h"
#include "controls/ferrow/FerrowCtrl.h"
#include "controls/keswyn/KeswynCtrl.h"
#include "controls/vantrel/VantrelCtrl.h"
#include "controls/vantrel/VantrelPropPage.h"
#include "controls/api/EmptyPropPage.h"

#include <QLocale>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

// Every control with typical values, its About box and property page, in both
// languages, at real size into build/screenshots.
class TestControlScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void controls_data();
    void controls();

private:
    // Row value 0 maps to "_zh" and any other value to "_en", which matches the two rows added in
    // controls_data.
    static QString Suffix(int language) { return language == 0 ? u"_zh"_s : u"_en"_s; }
};

void TestControlScreenshots::cleanup()
{
    // The default locale is process-wide, so without this reset the English row's setting would
    // carry into the next row or test function.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void TestControlScreenshots::controls_data()
{
    // Value 0 selects Chinese titles and locale, 1 English; Suffix relies on the same numbering.
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestControlScreenshots::controls()
{
    QFETCH(int, language);
    const bool zh = language == 0;
    // Set before any control or dialog is built, so anything they format through the default
    // locale follows the row's language.
    QLocale::setDefault(zh ? QLocale(QLocale::Chinese, QLocale::China) : QLocale(QLocale::English, QLocale::UnitedStates));
    const QString sfx = Suffix(language);

    // A row of panels as the host's display panel shows them.
    CDunmarlCtrl wind(TestModule(u"dunmarl"_s));
    wind.SetTile(zh ? u"风速"_s : u"Speed"_s, zh ? u"风向"_s : u"Direction"_s);
    wind.SetSpeedValue(6.3, QString());
    wind.SetDirValue(225, QString());
    CKeswynCtrl temp(TestModule(u"keswyn"_s));
    temp.SetTile(zh ? u"气温"_s : u"Air temperature"_s);
    temp.SetUnit(u"℃"_s);
    temp.SetRange(-40, 60);
    temp.SetColorType(5);
    temp.SetValue(23.4, QString());
    CKeswynCtrl rain(TestModule(u"keswyn"_s));
    rain.SetTile(zh ? u"雨量"_s : u"Rainfall"_s);
    rain.SetUnit(u"mm"_s);
    rain.SetRange(0, 50);
    rain.SetColorType(6);
    rain.SetValue(12.5, QString());
    CFerrowCtrl pressure(TestModule(u"ferrow"_s));
    pressure.SetTile(zh ? u"气压"_s : u"Pressure"_s);
    pressure.SetUnit(u"hPa"_s);
    pressure.SetValue(1013.25, QString());
    CFerrowCtrl missed(TestModule(u"ferrow"_s));
    missed.SetTile(zh ? u"湿度"_s : u"Humidity"_s);
    // Unlike the other panels, this one gets a non-empty text alongside value 0 and no unit, so
    // the missing-reading case has its own panel.
    missed.SetValue(0, zh ? u"缺测"_s : u"Missing"_s);

    // Width 880 = four 200-pixel columns plus four 20-pixel gaps, and height 320 = 300 plus 20;
    // columns start at x 10, 230, 450 and 670, leaving 10 pixels at each edge.
    QImage panel(200 * 3 + 200 + 20 * 4, 300 + 20, QImage::Format_ARGB32_Premultiplied);
    panel.fill(QColor(236, 240, 245));
    {
        // The painter lives in its own block so it has finished drawing before panel is saved.
        QPainter p(&panel);
        p.drawImage(10, 10, RenderControl(wind, QSize(200, 300)));
        p.drawImage(230, 10, RenderControl(temp, QSize(200, 300)));
        p.drawImage(450, 10, RenderControl(rain, QSize(200, 300)));
        // The last column stacks two 140-pixel panels at y 10 and 170, which fill the same
        // 300-pixel height as the tall ones with a 20-pixel gap.
        p.drawImage(670, 10, RenderControl(pressure, QSize(200, 140)));
        p.drawImage(670, 170, RenderControl(missed, QSize(200, 140)));
    }
    QVERIFY(SaveControlShot(panel, u"controls_meters"_s + sfx));
    // One tube per colour type 0 to 6, each with value 20 + 10 × type, so type 0 shows 20 and type
    // 6 shows 80; no range is set, so each keeps its default.
    for (int type = 0; type < 7; ++type) {
        CKeswynCtrl tube(TestModule(u"keswyn"_s));
        tube.SetColorType(quint8(type));
        tube.SetValue(20 + 10 * type, QString());
        QVERIFY(SaveControlShot(RenderControl(tube, QSize(120, 280)), u"controls_tube%1"_s.arg(type) + sfx));
    }

    CVantrelCtrl rose(TestModule(u"vantrel"_s));
    // Captured before InitializeWave, so this shot shows the control's initial content rather than
    // the plot below.
    QVERIFY(SaveControlShot(RenderControl(rose, QSize(400, 400)), u"controls_rose_demo"_s + sfx));
    // InitializeWave clears the initial state, so the titles and 16-direction plot that follow are
    // all the second rose shot shows.
    rose.InitializeWave();
    rose.SetBigTitle(zh ? u"风向频率玫瑰图"_s : u"Wind direction frequency"_s);
    rose.SetSmallTitle(zh ? u"静风频率: "_s : u"Calm: "_s);
    rose.SetUnit(u"%"_s);
    rose.SetPrecision(1);
    rose.SetBottomValue(3.2, QString());
    // Sixteen values with count 16; the largest, 12 (north), becomes the full radius.
    rose.PlotChart({12, 9, 6, 4, 3, 2, 2, 3, 5, 7, 6, 4, 3, 5, 8, 11}, 16);
    QVERIFY(SaveControlShot(RenderControl(rose, QSize(400, 400)), u"controls_rose"_s + sfx));

    // Only one control of each class is listed; rain and missed share classes with temp and
    // pressure.
    const QList<std::pair<COleControlBase*, QString>> abouts = {
        {&wind, u"dunmarl"_s}, {&temp, u"keswyn"_s}, {&pressure, u"ferrow"_s}, {&rose, u"vantrel"_s}};
    for (const auto& [control, name] : abouts) {
        // The box has no parent and is owned by unique_ptr, so it is destroyed at the end of each
        // iteration.
        std::unique_ptr<QWidget> about(control->CreateAboutBox(nullptr));
        about->show();
        // Waits for the window to be exposed so the grab does not catch an unpainted window.
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
        QVERIFY(SaveControlShot(about.get(), u"controls_about_"_s + name + sfx));
    }
    {
        // Each sheet and its page are scoped to a block, so they are destroyed before the next
        // sheet is shown.
        CVantrelPropPage page(TestModule(u"vantrel"_s));
        PropertySheetDlg sheet(TestModule(u"vantrel"_s), &page, &rose);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(SaveControlShot(&sheet, u"controls_rose_page"_s + sfx));
    }
    {
        // The keswyn control's sheet is built with CEmptyPropPage.
        CEmptyPropPage page(TestModule(u"keswyn"_s));
        PropertySheetDlg sheet(TestModule(u"keswyn"_s), &page, &temp);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(SaveControlShot(&sheet, u"controls_meter_page"_s + sfx));
    }
}

CORVANE_TEST(TestControlScreenshots)
#include "tst_screenshots.moc"
