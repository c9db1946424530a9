/*
 * Tests that CMainFrame wires its pages to its station operations: a stationChanged signal on the
 * frame status is carried out as a modify or delete against the window's station list and comm
 * dialogs. A second case shows the parameter tab fills its page for the current station only once
 * the tab becomes current. init writes the fixture's station list under language 1, four stations
 * as the first case counts; cleanup deletes the fixture and restores language 0.
 */
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/common/ResStrings.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRecord.h"
#include "core/shell/ShellGlobals.h"
#include "host/acquisition/ParamCfgFormView.h"
#include "host/acquisition/ParamPage.h"
#include "host/shell/DevTabView.h"
#include "host/shell/MainFrame.h"
#include "core/shell/MainFrameState.h"

#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

// The main window as the composition root: what a page announces on the
// frame status reaches the window's station operations.
class TestFrameWiring : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pageStationChangeIsCarriedOut();
    void parameterTabShowsTheCurrentStation();

private:
    ShellFixture* m_fixture = nullptr;
};

void TestFrameWiring::init()
{
    Session::Set(Session::WithLanguage(1));
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
}

void TestFrameWiring::cleanup()
{
    delete m_fixture;
    Session::Set(Session::WithLanguage(0));
}

void TestFrameWiring::pageStationChangeIsCarriedOut()
{
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    MainFrameState& state = frame.State();
    QCOMPARE(state.GetStationCount(), 4);
    CStationRecord record;
    // GetDeviceByIndex(3) and StationSnapshot().at(2) below name the same station, so the two
    // count from different bases.
    QVERIFY(state.GetDeviceByIndex(3, record));
    record.FacName = u"Renamed by a page"_s;

    // Emitting on the status object is what a page does; the frame's handler must update the
    // stored record, CurStation and the snapshot alike.
    emit state.Status().stationChanged(record, STATION_MODIFY);
    CStationRecord stored;
    QVERIFY(state.GetDeviceByIndex(3, stored));
    QCOMPARE(stored.FacName, u"Renamed by a page"_s);
    QCOMPARE(state.Status().CurStation().FacName, u"Renamed by a page"_s);
    QCOMPARE(state.StationSnapshot().at(2).FacName, u"Renamed by a page"_s);

    // The delete asks for confirmation; the queued IDYES answers it.
    m_fixture->boxes().queueAnswers({IDYES});
    emit state.Status().stationChanged(stored, STATION_DELETE);
    // Once the intake has stored what it was handed under the old numbers.
    QTRY_COMPARE(state.GetStationCount(), 3);
    // One comm dialog per remaining station, 3 after the delete.
    QCOMPARE(state.Comms().CommDlgs().size(), size_t(3));
}

void TestFrameWiring::parameterTabShowsTheCurrentStation()
{
    // The start as the program takes it; the parameter tab is behind the Real-time page.
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    frame.show();
    frame.OnResizeTabView();
    // Announcing the current station as modified after the tabs are sized follows the program's
    // own start order.
    frame.OnStationChanged(frame.State().Status().CurStation(), STATION_MODIFY);
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto* params = qobject_cast<CParamCfgFormView*>(frame.TabView()->widget(2));
    QVERIFY(params);
    // While tab 2 is hidden no page has been shown yet.
    QVERIFY(!params->ShownPage());

    frame.TabView()->setCurrentIndex(2);
    QVERIFY(params->isVisible());
    const CStationRecord current = frame.State().Status().CurStation();
    ParamPage* page = params->ShownPage();
    QVERIFY(page);
    // SlotOf maps the station's FacType to a page slot; the shown page must be that slot's page
    // and carry the station's address.
    QCOMPARE(params->Page(CParamCfgFormView::SlotOf(current.FacType)), page);
    QCOMPARE(page->AddressEdit()->text(), QString::number(current.FacAddress));
}

CORVANE_TEST(TestFrameWiring)
#include "tst_framewiring.moc"
