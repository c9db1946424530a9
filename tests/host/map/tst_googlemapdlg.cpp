/*
 * Tests the station map window against the real map module loaded from beside the program. Each
 * test builds a frame fixture with stations, registers the module in the folder's control registry
 * and constructs the window on that frame and folder. It then calls the window's slots directly or
 * through the main frame's map command, the intake signal and key presses. Results are read from
 * three places: the markers held by the map component behind `MapView()`, the station records in
 * the frame's registry, and the message boxes the fixture captures. The module must be registered
 * before the window is built; otherwise the window has no map and reports a load error.
 */
#include "CommFixture.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "../registry/WhenModal.h"
#include "core/common/Session.h"

#include "controls/map/MapComponent.h"
#include "controls/map/MapWidget.h"
#include "host/monitor/GoogleMapDlg.h"
#include "host/monitor/MonitorServices.h"
#include "host/registry/PageDevice.h"
#include "host/registry/SheetModifyDev.h"
#include "host/shell/CorvaneApp.h"
#include "host/shell/MainFrame.h"
#include "ui/GuiMessageBox.h"
#include "core/common/ResStrings.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "ui/Office2003Button.h"
#include "core/controls/ControlRegistrar.h"
#include "core/map/MapIds.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/shell/MainFrameState.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The map module as the build places it beside the program.
QString MapModulePath()
{
    // Resolved against the executable's directory rather than the working directory, so the module
    // is found wherever the test runner starts.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"Gmap/Gmap.so"_s);
}

bool RegisterMap(const ProgramFolder& folder)
{
    // True only when the entry point returns `S_OK`. Callers verify this before building the
    // window, because the window finds the map through this registry.
    return ControlRegistrar::RunEntryPoint(MapModulePath(), ControlRegistryPath(folder), false) == ComResult::S_OK;
}

// Channels 1 and 2 air temperature and humidity (known), the rest without element.
CStationRecord MapStation(const QString& name, const QString& position, int expand)
{
    CStationRecord r = CommFixture::Station(name, 2, 1, 2);
    r.WeleT = position;
    // `Expand` holds the marker mode. In these tests 0 opens as `kMarkerAlways`, 1 or 5 open as
    // `kMarkerHover`, and choosing the hover entry in the mode list stores -1.
    r.Expand = expand;
    return r;
}

CStationRecord NoElementStation(const QString& name)
{
    CStationRecord r = MapStation(name, u"30.000000,100.000000"_s, 0);
    int codes[16];
    // All sixteen channels get code 100, so the station has no known element. The tests expect the
    // window to give such a station no marker.
    std::fill(std::begin(codes), std::end(codes), 100);
    r.SetChannelElements(codes);
    return r;
}

// A plain copy of the marker fields under test. A default-built one, with an empty name and mode
// -1, is what `MarkerOf` returns when no marker exists.
struct Marker {
    QString name;
    double latitude = 0;
    double longitude = 0;
    QStringList values;
    int mode = -1;
};

// What the window's map component holds for a station; an empty name when none.
Marker MarkerOf(CGoogleMapDlg& dlg, int FacIndex)
{
    // The cast yields null when the map module did not load and `MapView()` is empty. The function
    // then returns an empty `Marker` instead of dereferencing.
    auto* component = dynamic_cast<CMapComponent*>(dlg.MapView());
    if (!component)
        return {};
    // Markers are keyed by the station's `FacIndex`; the first station a fixture adds is 1, the
    // second 2.
    const MapMarker* m = component->State().Find(FacIndex);
    if (!m)
        return {};
    return {m->name, m->latitude, m->longitude, m->values, m->mode};
}

// The markers the window's map draws (its second instance, held for the
// markers' interface, has none of them).
int MarkerCount(CGoogleMapDlg& dlg)
{
    auto* component = dynamic_cast<CMapComponent*>(dlg.MapView());
    // -1 keeps "no map component" apart from "a map with zero markers".
    return component ? int(component->State().markers.size()) : -1;
}

// One slot per channel. Only the first two carry readings, matching the two known elements of
// `MapStation`; the rest stay 0.
std::array<double, 16> Values(double first, double second)
{
    std::array<double, 16> v;
    v.fill(0);
    v[0] = first;
    v[1] = second;
    return v;
}

} // namespace

// The station map window over the real map module: placing a station from a
// typed position, the marker modes stored in the station, the newest values
// from the record intake, a missing module, and the menu command.
class TestGoogleMapDlg : public QObject
{
    Q_OBJECT

private slots:
    void showDeviceChecksAndStores_data();
    void showDeviceChecksAndStores();
    void stationWithoutKnownElementsGetsNoMarker();
    void openingShowsEveryStation();
    void modeIsStoredAndFollowed();
    void realtimeValuesRebuildTheMarker();
    void missingModuleIsReportedAndRegistered();
    void menuCommandOpensTheMapFedByTheIntake();
    void storedPositionSurvivesTheNextSheetSave();
    void screenshots_data();
    void screenshots();
};

void TestGoogleMapDlg::showDeviceChecksAndStores_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<int>("message");
    // A message of 0 means no box is expected and the position is stored. Every other row names
    // the resource text of the single box expected. For example, "30." is a bad format and 180.1
    // is a longitude out of range.
    QTest::newRow("stored") << u"-30.5"_s << u"120"_s << 0;
    QTest::newRow("no latitude") << QString() << u"120"_s << kStrMapNoLatitude;
    QTest::newRow("no longitude") << u"30"_s << QString() << kStrMapNoLongitude;
    QTest::newRow("bad format") << u"30."_s << u"120"_s << kStrMapBadFormat;
    QTest::newRow("out of range") << u"30"_s << u"180.1"_s << kStrMapOutOfRange;
}

void TestGoogleMapDlg::showDeviceChecksAndStores()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(int, message);
    CommFixture f(CommFixture::Setup::Frame);
    QVERIFY(RegisterMap(f.app.folder()));
    QVERIFY(f.Add(MapStation(u"Hill"_s, u"39.904200,116.407400"_s, 0)));
    CGoogleMapDlg dlg(*f.frame, f.app.folder());
    QVERIFY(dlg.MapView());
    dlg.show();
    // The stored "39.904200,116.407400" is shown to six significant digits, so 116.4074 appears as
    // "116.407".
    QCOMPARE(dlg.LatitudeEdit()->text(), u"39.9042"_s);
    QCOMPARE(dlg.LongitudeEdit()->text(), u"116.407"_s);

    dlg.LatitudeEdit()->setText(latitude);
    dlg.LongitudeEdit()->setText(longitude);
    // Clears the captured boxes so that only what `OnShowDevice` raises is counted.
    f.boxes.clear();
    dlg.OnShowDevice();
    const CStationRecord* station = f.frame->Registry().Stations().Station(1);
    if (message != 0) {
        QCOMPARE(f.boxes.count(), 1);
        QCOMPARE(f.boxes.last().text, LoadResString(message));
        QCOMPARE(f.boxes.last().caption, LoadResString(kStrMapPrompt));
        // A rejected input leaves the stored position exactly as it was.
        QCOMPARE(station->WeleT, u"39.904200,116.407400"_s);
        // The marker the map opened with stays where the station is stored.
        QCOMPARE(MarkerCount(dlg), 1);
        QCOMPARE(MarkerOf(dlg, 1).latitude, 39.9042);
        return;
    }
    QCOMPARE(f.boxes.count(), 0);
    // Stored with six decimals: -30.5 and 120 become "-30.500000,120.000000".
    QCOMPARE(station->WeleT, u"-30.500000,120.000000"_s);
    const Marker m = MarkerOf(dlg, 1);
    QCOMPARE(m.name, u"Hill"_s);
    QCOMPARE(m.latitude, -30.5);
    QCOMPARE(m.longitude, 120.0);
    // One value per known element. Each is a single space until a reading arrives.
    QCOMPARE(m.values, (QStringList{u" "_s, u" "_s}));
    QCOMPARE(m.mode, kMarkerAlways);
    // Placed again: one marker per station.
    dlg.OnShowDevice();
    QCOMPARE(MarkerCount(dlg), 1);
}

void TestGoogleMapDlg::stationWithoutKnownElementsGetsNoMarker()
{
    CommFixture f(CommFixture::Setup::Frame);
    QVERIFY(RegisterMap(f.app.folder()));
    QVERIFY(f.Add(NoElementStation(u"Bare"_s)));
    CGoogleMapDlg dlg(*f.frame, f.app.folder());
    dlg.show();
    // A reading for a station with no known element still produces no marker.
    dlg.OnRealtimeData(1, Values(21.5, 60));
    QCOMPARE(MarkerCount(dlg), 0);

    // A marker it had is removed by Show device, and no position is stored.
    dlg.MapView()->AddMarker(1, u"Bare"_s, 30, 100, u"2024-05-17 08:00:00"_s, {u"101"_s}, {u"T"_s}, {u"1"_s},
                             {u"℃"_s}, 1);
    QCOMPARE(MarkerCount(dlg), 1);
    dlg.LatitudeEdit()->setText(u"31"_s);
    dlg.LongitudeEdit()->setText(u"101"_s);
    // Even with a valid position typed in, Show device only removes the marker; it stores nothing
    // and shows no box.
    dlg.OnShowDevice();
    QCOMPARE(MarkerCount(dlg), 0);
    QCOMPARE(f.frame->Registry().Stations().Station(1)->WeleT, u"30.000000,100.000000"_s);
    QCOMPARE(f.boxes.count(), 0);
}

void TestGoogleMapDlg::openingShowsEveryStation()
{
    CommFixture f(CommFixture::Setup::Frame);
    QVERIFY(RegisterMap(f.app.folder()));
    QVERIFY(f.Add(MapStation(u"Hill"_s, u"39.9,116.4"_s, 0)));
    QVERIFY(f.Add(MapStation(u"Coast"_s, u"22.3,114.2"_s, 5)));
    QVERIFY(f.Add(NoElementStation(u"Bare"_s)));
    CGoogleMapDlg dlg(*f.frame, f.app.folder());
    dlg.show();
    // Every station with something to show, before any reading came in.
    QCOMPARE(MarkerCount(dlg), 2);
    QCOMPARE(MarkerOf(dlg, 2).latitude, 22.3);
    QCOMPARE(MarkerOf(dlg, 2).mode, kMarkerHover);
    QCOMPARE(MarkerOf(dlg, 1).mode, kMarkerAlways);
    // A reading fills the marker in; showing again keeps it.
    dlg.OnRealtimeData(1, Values(21.5, 60));
    dlg.hide();
    // Hiding and showing again must keep the reading already shown, not rebuild the markers empty.
    dlg.show();
    QCOMPARE(MarkerCount(dlg), 2);
    QCOMPARE(MarkerOf(dlg, 1).values.first(), u"21.5"_s);
}

void TestGoogleMapDlg::modeIsStoredAndFollowed()
{
    CommFixture f(CommFixture::Setup::Frame);
    QVERIFY(RegisterMap(f.app.folder()));
    QVERIFY(f.Add(MapStation(u"Hill"_s, u"39.9,116.4"_s, 0)));
    QVERIFY(f.Add(MapStation(u"Coast"_s, u"22.3,114.2"_s, 5)));
    CGoogleMapDlg dlg(*f.frame, f.app.folder());
    dlg.show();
    QCOMPARE(dlg.StationCombo()->count(), 2);
    QCOMPARE(dlg.ModeCombo()->count(), 2);
    QCOMPARE(dlg.ModeCombo()->itemText(1), LoadResString(kStrMapHoverShow));
    QCOMPARE(dlg.ModeCombo()->currentIndex(), 0);

    // No marker yet: the mode is stored all the same.
    dlg.ModeCombo()->setCurrentIndex(1);
    // Index 1 stores -1 and index 0 stores 0, even though the station has no marker to switch.
    dlg.OnModeChanged();
    QCOMPARE(f.frame->Registry().Stations().Station(1)->Expand, -1);
    dlg.ModeCombo()->setCurrentIndex(0);
    dlg.OnModeChanged();
    QCOMPARE(f.frame->Registry().Stations().Station(1)->Expand, 0);

    // Choosing a station shows its position and mode and switches its marker.
    dlg.OnRealtimeData(2, Values(21.5, 60));
    QCOMPARE(MarkerOf(dlg, 2).mode, kMarkerHover);
    dlg.StationCombo()->setCurrentIndex(1);
    // Selecting station 2 loads its record: 22.3 and 114.2 go into the edits, and `Expand` 5
    // selects mode index 1.
    dlg.OnStationSelected();
    QCOMPARE(dlg.LatitudeEdit()->text(), u"22.3"_s);
    QCOMPARE(dlg.LongitudeEdit()->text(), u"114.2"_s);
    QCOMPARE(dlg.ModeCombo()->currentIndex(), 1);
    dlg.ModeCombo()->setCurrentIndex(0);
    dlg.OnModeChanged();
    QCOMPARE(MarkerOf(dlg, 2).mode, kMarkerAlways);
    QCOMPARE(f.frame->Registry().Stations().Station(2)->Expand, 0);
    QCOMPARE(f.boxes.count(), 0);
}

void TestGoogleMapDlg::realtimeValuesRebuildTheMarker()
{
    CommFixture f(CommFixture::Setup::Frame);
    QVERIFY(RegisterMap(f.app.folder()));
    QVERIFY(f.Add(MapStation(u"Hill"_s, u"39.904200,116.407400"_s, 1)));
    CStationRecord unplaced = MapStation(u"Plain"_s, QString(), 0);
    QVERIFY(f.Add(unplaced));
    CGoogleMapDlg dlg(*f.frame, f.app.folder());
    // The window is never shown here; readings still build markers. The second value, 32767, is
    // displayed as the `kStrMapMissed` text while 21.5 is displayed as "21.5".
    dlg.OnRealtimeData(1, Values(21.5, 32767));
    Marker m = MarkerOf(dlg, 1);
    QCOMPARE(m.values, (QStringList{u"21.5"_s, LoadResString(kStrMapMissed)}));
    QCOMPARE(m.latitude, 39.9042);
    QCOMPARE(m.mode, kMarkerHover);
    // A new reading replaces the values of the same marker, so the count stays 1.
    dlg.OnRealtimeData(1, Values(-3.25, 61));
    QCOMPARE(MarkerOf(dlg, 1).values, (QStringList{u"-3.25"_s, u"61"_s}));
    QCOMPARE(MarkerCount(dlg), 1);
    // The caption stays the normal one while readings are displayed; without a map it changes to
    // `kStrMapShowError`.
    QCOMPARE(dlg.windowTitle(), LoadResString(kStrMapCaption));

    // Without a stored position the station stands at the default one.
    dlg.OnRealtimeData(2, Values(1, 2));
    double latitude = 0;
    double longitude = 0;
    // The expected default position is taken from a default-built record instead of being written
    // out here.
    CStationRecord().GetLocation(latitude, longitude);
    QCOMPARE(MarkerOf(dlg, 2).latitude, latitude);
    QCOMPARE(MarkerOf(dlg, 2).longitude, longitude);
    // An unknown station changes nothing.
    dlg.OnRealtimeData(9, Values(1, 2));
    QCOMPARE(MarkerCount(dlg), 2);
}

void TestGoogleMapDlg::missingModuleIsReportedAndRegistered()
{
    CommFixture f(CommFixture::Setup::Frame);
    QVERIFY(f.Add(MapStation(u"Hill"_s, u"39.9,116.4"_s, 0)));
    // No registry file exists yet, so the window cannot find the module.
    QVERIFY(!QFile::exists(ControlRegistryPath(f.app.folder())));
    {
        CGoogleMapDlg dlg(*f.frame, f.app.folder());
        QVERIFY(!dlg.MapView());
        QCOMPARE(f.boxes.count(), 1);
        QCOMPARE(f.boxes.last().text, LoadResString(kStrMapLoadError));
        dlg.show();
        // Each step that needs the map says so and stores nothing.
        dlg.LatitudeEdit()->setText(u"10"_s);
        dlg.OnShowDevice();
        dlg.ModeCombo()->setCurrentIndex(1);
        dlg.OnModeChanged();
        // One box from construction, plus one each from `OnShowDevice` and `OnModeChanged`.
        QCOMPARE(f.boxes.count(), 3);
        QCOMPARE(f.frame->Registry().Stations().Station(1)->WeleT, u"39.9,116.4"_s);
        QCOMPARE(f.frame->Registry().Stations().Station(1)->Expand, 0);
        dlg.OnRealtimeData(1, Values(1, 2));
        QCOMPARE(dlg.windowTitle(), LoadResString(kStrMapShowError));
    }
    // The failed start registered the module: the next window has its map.
    QVERIFY(QFile::exists(ControlRegistryPath(f.app.folder())));
    CGoogleMapDlg again(*f.frame, f.app.folder());
    QVERIFY(again.MapView());
    QVERIFY(again.MapMarkers());
}

void TestGoogleMapDlg::menuCommandOpensTheMapFedByTheIntake()
{
    ShellFixture fixture;
    QVERIFY(fixture.WriteStations(ShellFixture::Stations()));
    QVERIFY(RegisterMap(fixture.app().folder()));
    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    // The frame creates the map window only when the command first runs.
    QVERIFY(!frame.MapWindow());
    QAction* command = frame.Command(kCmdOpenMap);
    QVERIFY(command && command->isEnabled());
    command->trigger();
    CGoogleMapDlg* map = frame.MapWindow();
    QVERIFY(map && map->isVisible());
    QVERIFY(!map->parentWidget());

    // Works on a copy: channel 1 gets code 101 and the rest 100, so exactly one value is expected
    // on the marker.
    CStationRecord station = *frame.State().Registry().Stations().Station(1);
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = 101;
    station.SetChannelElements(codes);
    QVERIFY(frame.State().UpdateStation(1, station, false));
    // The reading reaches the map only through the monitor intake's signal, showing the window is
    // connected to it.
    emit frame.Monitor().Intake().realtimeValues(1, Values(18.5, 0));
    QCOMPARE(MarkerOf(*map, 1).values, QStringList{u"18.5"_s});

    // Enter in a coordinate and Escape hide; the command shows the same window again.
    QTest::keyClick(map->LatitudeEdit(), Qt::Key_Return);
    QVERIFY(!map->isVisible());
    QCOMPARE(MarkerCount(*map), 1);
    command->trigger();
    QVERIFY(map->isVisible());
    QTest::keyClick(map, Qt::Key_Escape);
    QVERIFY(!map->isVisible());
    command->trigger();
    // The command shows the same window object again instead of building a new one.
    QCOMPARE(frame.MapWindow(), map);
    QVERIFY(map->isVisible());
    QCOMPARE(MarkerCount(*map), 1);
}

// The frame opens the station sheet on its copy of the current station: a
// position and a mode the map stored must be in that copy.
void TestGoogleMapDlg::storedPositionSurvivesTheNextSheetSave()
{
    Session::Set(Session::WithUserPerm(0));   // the station sheet is the superuser's
    ShellFixture fixture;
    QVERIFY(fixture.WriteStations(ShellFixture::Stations()));
    QVERIFY(RegisterMap(fixture.app().folder()));
    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    frame.resize(900, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    QCOMPARE(frame.State().Status().CurStation().FacIndex, 1);
    CStationRecord station = *frame.State().Registry().Stations().Station(1);
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = 101;
    station.SetChannelElements(codes);
    QVERIFY(frame.State().UpdateStation(1, station, true));

    frame.Command(kCmdOpenMap)->trigger();
    CGoogleMapDlg* map = frame.MapWindow();
    QVERIFY(map && map->MapView());
    // Stations are found in the list by their `FacIndex`, held as item data.
    map->StationCombo()->setCurrentIndex(map->StationCombo()->findData(1));
    map->OnStationSelected();
    map->LatitudeEdit()->setText(u"31.25"_s);
    map->LongitudeEdit()->setText(u"121.5"_s);
    map->OnShowDevice();
    map->ModeCombo()->setCurrentIndex(1);
    map->OnModeChanged();
    QCOMPARE(frame.State().Registry().Stations().Station(1)->WeleT, u"31.250000,121.500000"_s);

    bool saved = false;
    // The callback runs when the station sheet opens modally. It saves, closes and sets `saved`,
    // which proves the callback actually ran.
    WhenModal<CSheetModifyDev>([&saved](CSheetModifyDev* sheet) {
        QTest::mouseClick(sheet->DevicePage()->SaveButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->DevicePage()->CloseButton(), Qt::LeftButton);
        saved = true;
    });
    // `QVERIFY(saved)` follows directly, so the sheet has already been opened, saved and closed by
    // this point.
    frame.OnCommand(HostIds::kCmdDeviceConfig);
    QVERIFY(saved);
    const CStationRecord* stored = frame.State().Registry().Stations().Station(1);
    // The sheet's save kept the map's position, the hover mode as -1, and the channel code 101 set
    // before the map opened.
    QCOMPARE(stored->WeleT, u"31.250000,121.500000"_s);
    QCOMPARE(stored->Expand, -1);
    stored->GetChannelElements(codes);
    QCOMPARE(codes[0], 101);
}

void TestGoogleMapDlg::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestGoogleMapDlg::screenshots()
{
    QFETCH(int, language);
    CommFixture f(CommFixture::Setup::Frame);
    const Session::Scope session(Session::WithLanguage(language));
    CCorvaneApp::ApplyLanguage(language);
    // Element names are reloaded after the language switch so that marker texts use the chosen
    // language.
    f.frame->Registry().Catalogue().InitEleInfo(f.app.folder());   // the element names in the language
    QVERIFY(RegisterMap(f.app.folder()));
    const bool zh = language == 0;
    QVERIFY(f.Add(MapStation(zh ? u"北京站"_s : u"Beijing"_s, u"39.904200,116.407400"_s, 0)));
    QVERIFY(f.Add(MapStation(zh ? u"武汉站"_s : u"Wuhan"_s, u"30.592800,114.305500"_s, 0)));
    // This station is added with `Expand` 1, so its box appears only on hover.
    QVERIFY(f.Add(MapStation(zh ? u"乌鲁木齐站"_s : u"Urumqi"_s, u"43.825600,87.616800"_s, 1)));
    CGoogleMapDlg dlg(*f.frame, f.app.folder());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.OnRealtimeData(1, Values(21.5, 48));
    dlg.OnRealtimeData(2, Values(27.25, 32767));
    dlg.OnRealtimeData(3, Values(-4, 31));
    QCOMPARE(MarkerCount(dlg), 3);

    auto* component = dynamic_cast<CMapComponent*>(dlg.MapView());
    QVERIFY(component && component->Widget());
    MapWidget* map = component->Widget();
    // The map widget fills the frame's contents rectangle exactly.
    QCOMPARE(map->geometry(), dlg.MapFrame()->contentsRect());
    // Each dot is drawn where its station is; Urumqi's box only on hover.
    const QImage before = map->grab().toImage();
    for (int id = 1; id <= 3; ++id) {
        const Marker m = MarkerOf(dlg, id);
        const QPoint at = map->ToView(m.latitude, m.longitude).toPoint();
        QVERIFY(map->rect().contains(at));
        const QColor c = before.pixelColor(at);
        // Each station's dot must be strongly red at its projected point. The colour is printed if
        // the check fails.
        QVERIFY2(c.red() > 180 && c.green() < 100 && c.blue() < 100, qPrintable(c.name()));
    }
    const QPoint urumqi = map->ToView(43.8256, 87.6168).toPoint();
    // A point of where its box goes: above and to the right of the dot.
    const QPoint inBox = urumqi + QPoint(30, -25);
    QTest::mouseMove(map, urumqi);
    // Hover arrives through events, hence the retrying compare. `Hovered()` reports 3, the
    // `FacIndex` of that station.
    QTRY_COMPARE(map->Hovered(), 3);
    const QImage hovered = map->grab().toImage();
    QVERIFY(hovered.pixel(inBox) != before.pixel(inBox));
    QVERIFY(SaveAtScreenSizes(&dlg, CGoogleMapDlg::kUsualSize, u"map"_s, zh ? u"_zh"_s : u"_en"_s));
    // The lower-left corner has no marker, so the hover ends and the box area returns to its
    // earlier pixels.
    QTest::mouseMove(map, QPoint(5, map->height() - 5));
    QTRY_COMPARE(map->Hovered(), 0);
    QCOMPARE(map->grab().toImage().pixel(inBox), before.pixel(inBox));

    // The frame follows the window's size with a 10-pixel bottom margin.
    dlg.resize(1100, 700);
    // `QRect::bottom()` is top plus height minus 1. At a height of 700 the bottom is 689, leaving
    // rows 690–699 as the 10-pixel margin.
    QTRY_COMPARE(dlg.MapFrame()->geometry().bottom(), dlg.height() - 11);
    QTRY_COMPARE(map->geometry(), dlg.MapFrame()->contentsRect());

    // The window's messages, as the program shows them.
    for (const int id : {kStrMapLoadError, kStrMapNoLongitude, kStrMapNoLatitude, kStrMapBadFormat, kStrMapOutOfRange}) {
        // Each message is built the way the window shows it, with the `kStrMapPrompt` caption and
        // an information icon. It is saved under its resource id and language suffix.
        std::unique_ptr<QMessageBox> box(GuiMessageBox::CreateBox(LoadResString(id), LoadResString(kStrMapPrompt),
                                                                  MB_OK | MB_ICONINFORMATION));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY(SaveScreenshot(box.get(), u"map_message%1%2"_s.arg(id).arg(zh ? u"_zh"_s : u"_en"_s)));
    }
    // Returns the program to language 0 after the English row, so later tests start from language
    // 0.
    CCorvaneApp::ApplyLanguage(0);
}

CORVANE_TEST(TestGoogleMapDlg)
#include "tst_googlemapdlg.moc"
