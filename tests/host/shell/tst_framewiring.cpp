#include "ShellFixture.h"
#include "TestRegistry.h"

#include "core/common/ResStrings.h"
#include "core/registry/FrameStatus.h"
#include "core/shell/ShellGlobals.h"
#include "host/shell/MainFrame.h"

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

private:
    ShellFixture* m_fixture = nullptr;
};

void TestFrameWiring::init()
{
    g_nLanguage = 1;
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
}

void TestFrameWiring::cleanup()
{
    delete m_fixture;
    g_nLanguage = 0;
}

void TestFrameWiring::pageStationChangeIsCarriedOut()
{
    CMainFrame frame;
    MainFrameState& state = frame.State();
    QCOMPARE(state.GetStationCount(), 4);
    CStationRecord record;
    QVERIFY(state.GetDeviceByIndex(3, record));
    record.FacName = u"Renamed by a page"_s;

    emit state.Status().stationChanged(record, STATION_MODIFY);
    CStationRecord stored;
    QVERIFY(state.GetDeviceByIndex(3, stored));
    QCOMPARE(stored.FacName, u"Renamed by a page"_s);
    QCOMPARE(state.CurStation().FacName, u"Renamed by a page"_s);
    QCOMPARE(state.StationSnapshot().at(2).FacName, u"Renamed by a page"_s);

    emit state.Status().stationChanged(stored, STATION_DELETE);
    QCOMPARE(state.GetStationCount(), 3);
    QCOMPARE(state.CommDlgs().size(), size_t(3));
}

CORVANE_TEST(TestFrameWiring)
#include "tst_framewiring.moc"
