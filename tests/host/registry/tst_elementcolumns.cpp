#include "../../core/registry/SheetFixture.h"
#include "TestRegistry.h"

#include "core/registry/RegistryIds.h"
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

CORVANE_TEST(TestElementColumns)
#include "tst_elementcolumns.moc"
