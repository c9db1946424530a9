#include "../../core/registry/SheetFixture.h"
#include "TestRegistry.h"

#include "core/registry/RegistryIds.h"
#include "core/registry/StationRecord.h"
#include "host/registry/PageDevice.h"
#include "host/registry/PageEleCfg.h"
#include "host/registry/PageSensor.h"
#include "host/registry/SheetModifyDev.h"
#include "ui/ComboListCtrl.h"

#include "core/common/ResStrings.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The cells of a column whose text the list would cut short: the width the
// list's own delegate asks for is more than the column has (less its grid line).
QStringList CutTexts(const CComboListCtrl& list, int column)
{
    QStringList cut;
    const int room = list.columnWidth(column) - (list.showGrid() ? 1 : 0);
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.sizeHintForIndex(list.model()->index(row, column)).width() > room)
            cut.append(list.ItemText(row, column));
    }
    return cut;
}

} // namespace

// The element names of the station sheet's lists are read whole, in English
// too, where they are longest ("10-minute mean wind speed").
class TestElementColumns : public QObject
{
    Q_OBJECT

private slots:
    void elementNamesAreNotCut();
    void waterAddedButtonIsNotCut();
};

void TestElementColumns::elementNamesAreNotCut()
{
    SheetFixture f;
    QVERIFY(f.app.isValid());
    CSheetModifyDev sheet(LoadResString(RegistryIds::kStrDeviceSheet), f.host);
    sheet.Model().BeginAdd();
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // The portable station has the two mean wind speeds.
    QComboBox* type = sheet.DevicePage()->TypeCombo();
    type->setCurrentIndex(type->findData(4));

    sheet.Tabs()->setCurrentIndex(1);
    CComboListCtrl* elements = sheet.ElementPage()->List();
    QVERIFY(elements->rowCount() >= 6);
    QCOMPARE(elements->ItemText(5, 1), u"10-minute mean wind speed"_s);
    QCOMPARE(CutTexts(*elements, 1), QStringList());

    sheet.Tabs()->setCurrentIndex(2);
    CComboListCtrl* sensors = sheet.SensorPage()->List();
    QVERIFY(sensors->rowCount() >= 6);
    QCOMPARE(sensors->ItemText(5, 0), u"10-minute mean wind speed"_s);
    QCOMPARE(CutTexts(*sensors, 0), QStringList());
}

// The pan's row of the sensor page says what a click on it does, whole.
void TestElementColumns::waterAddedButtonIsNotCut()
{
    SheetFixture f;
    QVERIFY(f.app.isValid());
    // The pan's evaporation on channel 3.
    CStationRecord pan;
    pan.FacName = u"Pan"_s;
    pan.FacType = 9;
    const int codes[16] = {101, 102, 110, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    pan.SetChannelElements(codes);
    CStationRecord stored;
    QVERIFY(f.state.GetDeviceByIndex(f.AddSaved(pan), stored));
    CSheetModifyDev sheet(LoadResString(RegistryIds::kStrDeviceSheet), f.host);
    sheet.Model().BeginModify(stored);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));

    sheet.Tabs()->setCurrentIndex(2);
    CComboListCtrl* sensors = sheet.SensorPage()->List();
    QCOMPARE(sensors->rowCount(), 3);
    QCOMPARE(sensors->ItemText(2, 1), LoadResString(RegistryIds::kStrClickToAddWater));
    QCOMPARE(CutTexts(*sensors, 1), QStringList());
}

CORVANE_TEST(TestElementColumns)
#include "tst_elementcolumns.moc"
