/*
 * Hosts the map component inside m_frame and keeps its markers in step with the station store. The
 * constructor lays out the controls, then OnInitDialog creates the view and marker interfaces from
 * the class registry. If either one fails, both are dropped, the registrar runs and a message is
 * shown, and every later step checks m_view first. Each show the program asks for refills the
 * station and mode combos and adds markers for stations not yet on the map. Selecting a station,
 * changing the mode or pressing the show button reads the station's record and updates the view,
 * and the last two also store the changed record; real-time values rebuild a station's marker at
 * its stored place.
 */
#include "host/monitor/GoogleMapDlg.h"

#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/controls/ControlRegistrar.h"
#include "core/map/MapIds.h"
#include "core/map/MapPosition.h"
#include "core/map/MapSettings.h"
#include "core/map/MarkerContent.h"
#include "core/registry/ChannelElementText.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationStore.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcMap, "corvane.map")

// The five set-up values, in their order at initialisation.
constexpr int kMinZoom = 2;
constexpr int kMaxZoom = 15;
constexpr int kStartZoom = 3;
constexpr int kMarkerRadius = 4;
constexpr int kLabelMode = 2;

QString Text(int control)
{
    return UiTexts::DialogText(kDlgMap, control);
}

void ShowMapMessage(int id)
{
    ShowMessage(LoadResString(id), LoadResString(kStrMapPrompt), MB_OK | MB_ICONINFORMATION);
}

int ModeOf(int expand)
{
    // Expand 0 means the data box is always shown; any other value, including the -1 that
    // OnModeChanged stores, means it shows on hover.
    return expand == 0 ? kMarkerAlways : kMarkerHover;
}

} // namespace

CGoogleMapDlg::CGoogleMapDlg(StationStore& stations, const ProgramFolder& folder, QWidget* parent,
                             Registrar registrar)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint), m_stations(stations),
      m_folder(folder)
{
    setObjectName(u"dialog%1"_s.arg(kDlgMap));
    m_station = new QComboBox;
    m_station->setObjectName(u"combo%1"_s.arg(kIdcMapStation));
    m_station->setMinimumWidth(160);
    m_station->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_latitude = new QLineEdit;
    m_latitude->setObjectName(u"edit%1"_s.arg(kIdcMapLatitude));
    m_longitude = new QLineEdit;
    m_longitude->setObjectName(u"edit%1"_s.arg(kIdcMapLongitude));
    for (QLineEdit* edit : {m_latitude, m_longitude}) {
        edit->setMaxLength(32);
        edit->setFixedWidth(110);
    }
    m_showDevice = new COffice2003Button(Text(kIdcMapShowDevice));
    m_showDevice->setObjectName(u"button%1"_s.arg(kIdcMapShowDevice));
    m_showDevice->setMinimumSize(96, 26);
    // Enter hides the window, as OK does; it never places a marker.
    m_showDevice->setAutoDefault(false);
    m_mode = new QComboBox;
    m_mode->setObjectName(u"combo%1"_s.arg(kIdcMapMode));
    m_mode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_frame = new QFrame;
    m_frame->setObjectName(u"frame%1"_s.arg(kIdcMapFrame));
    m_frame->setFrameShape(QFrame::Box);
    m_frame->setMinimumSize(200, 120);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Text(kIdcMapStationLabel)));
    row->addWidget(m_station);
    row->addSpacing(12);
    row->addWidget(new QLabel(Text(kIdcMapLatitudeLabel)));
    row->addWidget(m_latitude);
    row->addWidget(new QLabel(Text(kIdcMapLongitudeLabel)));
    row->addWidget(m_longitude);
    row->addWidget(m_showDevice);
    row->addSpacing(12);
    row->addWidget(new QLabel(Text(kIdcMapModeLabel)));
    row->addWidget(m_mode);
    row->addStretch(1);

    // The frame keeps its top-left corner; its right margin equals its left
    // and its bottom edge lies 10 pixels above the window's.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(row);
    layout->addWidget(m_frame, 1);
    ScreenFit::SizeWindow(this, kUsualSize);

    // activated fires only on the user's choice, not on setCurrentIndex, so OnShown filling the
    // combos never writes to the store.
    connect(m_station, &QComboBox::activated, this, &CGoogleMapDlg::OnStationSelected);
    connect(m_mode, &QComboBox::activated, this, &CGoogleMapDlg::OnModeChanged);
    connect(m_showDevice, &QPushButton::clicked, this, &CGoogleMapDlg::OnShowDevice);

    // When no registrar is given, a default one copies the folder and registers the map component;
    // the factory reads the folder's class registry.
    OnInitDialog(ControlFactory(ControlRegistryPath(folder)),
                 registrar ? registrar : Registrar([folder] { RegisterMapComponent(folder); }));
}

CGoogleMapDlg::~CGoogleMapDlg()
{
    // The component's widget lives in the frame: the component goes first.
    m_view.reset();
    m_markers.reset();
}

void CGoogleMapDlg::RegisterMapComponent(const ProgramFolder& folder)
{
    // The module path is taken from the executable's folder, while the registry path comes from
    // the program folder.
    const QString module = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"Gmap/Gmap.so"_s);
    const HRESULT hr = ControlRegistrar::RunEntryPoint(module, ControlRegistryPath(folder), false);
    // A failure is only logged; the dialog goes on without a map.
    if (hr != ComResult::S_OK)
        qCWarning(lcMap, "registering the map module %s failed: 0x%08x", qPrintable(module), unsigned(hr));
}

void CGoogleMapDlg::OnInitDialog(const ControlFactory& factory, const Registrar& registrar)
{
    setWindowTitle(LoadResString(kStrMapCaption));
    // Moves its own centre onto the parent's centre; without a parent the window system places it.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());

    // The wait cursor covers both creations, and each way out below restores it once.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString clsid = CLSID_MapComponent.toString(QUuid::WithBraces);
    void* view = nullptr;
    void* markers = nullptr;
    // Both interfaces come from the same class id; a pointer is taken over only on S_OK, so a
    // failed call leaves its member empty.
    if (factory.CreateObject(clsid, IID_IMapView, &view) == ComResult::S_OK)
        m_view.reset(static_cast<IMapView*>(view));
    if (factory.CreateObject(clsid, IID_IMapMarkers, &markers) == ComResult::S_OK)
        m_markers.reset(static_cast<IMapMarkers*>(markers));
    // Both interfaces are needed; with only one of them, both are released below.
    if (m_view && m_markers) {
        int attached = 0;
        // The frame's pointer goes to the component as a numeric handle to draw into; the attached
        // result is not looked at.
        m_view->AttachWindow(reinterpret_cast<quintptr>(m_frame), &attached);
        m_view->InitMap();
        // The base map, tiles and starting centre come from the folder's configuration; the zoom
        // limits, marker radius and label mode are the fixed constants above.
        const MapSettings settings = MapSettings::Read(m_folder.ConfigIni(), m_folder.Root());
        m_view->SetBaseMap(settings.background, settings.bounds, settings.tileUrl, settings.tileCache);
        m_view->SetMinZoom(kMinZoom);
        m_view->SetMaxZoom(kMaxZoom);
        m_view->SetZoom(kStartZoom);
        m_view->SetMarkerRadius(kMarkerRadius);
        m_view->SetCenter(settings.centerLatitude, settings.centerLongitude);
        m_view->SetLabelMode(kLabelMode);
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    m_view.reset();
    m_markers.reset();
    QGuiApplication::restoreOverrideCursor();
    // Registered now, usable from the next start on.
    registrar();
    ShowMapMessage(kStrMapLoadError);
}

void CGoogleMapDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; only shows the program asks for rebuild the lists.
    if (!event->spontaneous())
        OnShown();
}

void CGoogleMapDlg::OnShown()
{
    // Both combos are rebuilt on each show, so stations added or removed since the last show
    // appear.
    m_mode->clear();
    m_mode->addItem(LoadResString(kStrMapAlwaysShow));
    m_mode->addItem(LoadResString(kStrMapHoverShow));
    m_mode->setCurrentIndex(0);
    m_station->clear();
    const QList<CStationRecord> stations = m_stations.StationSnapshot();
    for (const CStationRecord& s : stations)
        m_station->addItem(s.FacName, s.FacIndex);
    ShowEveryStation(stations);
    // With no stations the edits keep their previous texts and the station combo has no current
    // item.
    if (stations.isEmpty())
        return;
    m_station->setCurrentIndex(0);
    double latitude = 0;
    double longitude = 0;
    // The first station is preselected, so its stored position and mode fill the edits and the
    // mode combo.
    stations.first().GetLocation(latitude, longitude);
    m_latitude->setText(MapPosition::EditText(latitude));
    m_longitude->setText(MapPosition::EditText(longitude));
    m_mode->setCurrentIndex(stations.first().Expand != 0 ? 1 : 0);
}

void CGoogleMapDlg::ShowEveryStation(const QList<CStationRecord>& stations)
{
    if (!m_view)
        return;
    // The map opens with every station that has something to show, before its
    // first reading; one already there keeps its values.
    for (const CStationRecord& station : stations) {
        // A marker already present, from a reading or a placement, is left alone, so it keeps its
        // values and time text.
        short exists = 0;
        m_view->HasMarker(station.FacIndex, &exists);
        if (exists)
            continue;
        // Without values each entry is blank; a station with no channel of a known element gets no
        // marker.
        const MarkerContent content = Content(station, nullptr);
        if (content.Count() == 0)
            continue;
        double latitude = 0;
        double longitude = 0;
        station.GetLocation(latitude, longitude);
        // Added with an empty time text, since no reading has arrived yet.
        m_view->AddMarker(station.FacIndex, station.FacName, latitude, longitude, QString(), content.codes,
                          content.names, content.values, content.units, content.Count());
        m_view->SetMarkerMode(station.FacIndex, ModeOf(station.Expand));
    }
}

int CGoogleMapDlg::SelectedStation() const
{
    // Falls back to 0 when the combo has no current item.
    return m_station->currentIndex() < 0 ? 0 : m_station->currentData().toInt();
}

void CGoogleMapDlg::FollowExpand(int expand)
{
    // Row 1 is the hover entry, matching the order in which OnShown adds the items.
    m_mode->setCurrentIndex(expand != 0 ? 1 : 0);
}

bool CGoogleMapDlg::ComponentMissing() const
{
    // Each action calls this after reading its record, so while there is no component the load
    // error shows again for every action.
    if (m_view)
        return false;
    ShowMapMessage(kStrMapLoadError);
    return true;
}

void CGoogleMapDlg::OnStationSelected()
{
    CStationRecord record;
    // The record is a copy; the store changes only through UpdateStation.
    if (!m_stations.GetDeviceByIndex(SelectedStation(), record))
        return;
    const CStationRecord* station = &record;
    double latitude = 0;
    double longitude = 0;
    station->GetLocation(latitude, longitude);
    m_latitude->setText(MapPosition::EditText(latitude));
    m_longitude->setText(MapPosition::EditText(longitude));
    // The edits and the mode combo follow the station even without a component; only the marker
    // step needs one.
    FollowExpand(station->Expand);
    if (ComponentMissing())
        return;
    m_view->SetMarkerMode(station->FacIndex, ModeOf(station->Expand));
}

void CGoogleMapDlg::OnModeChanged()
{
    CStationRecord record;
    if (!m_stations.GetDeviceByIndex(SelectedStation(), record))
        return;
    const CStationRecord* station = &record;
    // The combo's row decides: row 1 means hover, row 0 means always.
    const bool hover = m_mode->currentIndex() == 1;
    if (ComponentMissing())
        return;
    m_view->SetMarkerMode(station->FacIndex, hover ? kMarkerHover : kMarkerAlways);
    CStationRecord changed = *station;
    // Stored as -1 for hover and 0 for always, the values that ModeOf and OnShown read back.
    changed.Expand = hover ? -1 : 0;
    m_stations.UpdateStation(changed.FacIndex, changed, true);
}

void CGoogleMapDlg::OnShowDevice()
{
    // The typed coordinates are checked first; a bad entry shows the message for its check and
    // nothing changes.
    const MapPosition::Parsed typed = MapPosition::Validate(m_latitude->text(), m_longitude->text());
    if (typed.check != MapPosition::Check::Ok) {
        ShowMapMessage(MapPosition::MessageId(typed.check));
        return;
    }
    CStationRecord record;
    if (!m_stations.GetDeviceByIndex(SelectedStation(), record))
        return;
    const CStationRecord* station = &record;
    if (ComponentMissing())
        return;
    CStationRecord changed = *station;
    const MarkerContent content = Content(changed, nullptr);
    // The old marker is removed before the content is checked, so with no entries the station is
    // left with no marker.
    PlaceMarker(changed, typed.latitude, typed.longitude, content);
    if (content.Count() == 0)
        return;   // no channel with a known element: the marker stays removed, nothing is stored
    // The station's stored mode, not the combo's, is applied to the new marker and shown in the
    // combo.
    FollowExpand(changed.Expand);
    m_view->SetMarkerMode(changed.FacIndex, ModeOf(changed.Expand));
    // The typed position becomes the station's stored text, which later shows, selections and
    // readings place the marker from.
    changed.WeleT = MapPosition::StoredText(typed.latitude, typed.longitude);
    m_stations.UpdateStation(changed.FacIndex, changed, true);
}

MarkerContent CGoogleMapDlg::Content(const CStationRecord& station, const double* values) const
{
    // Sixteen codes, one per channel, matching the 16 values OnRealtimeData takes; the lookup
    // resolves each code's name and unit within this station.
    int codes[16];
    station.GetChannelElements(codes);
    const int FacIndex = station.FacIndex;
    return MarkerTexts::Build(
        codes, values, 16,
        [this, FacIndex](int code, QString& name, QString& unit) {
            return FindChannelElement(m_stations.Lookup(), code, FacIndex, name, unit);
        },
        LoadResString(kStrMapMissed));
}

void CGoogleMapDlg::PlaceMarker(const CStationRecord& station, double latitude, double longitude,
                                const MarkerContent& content)
{
    short exists = 0;
    // The marker is rebuilt rather than updated: the old one goes, and the new one carries the
    // current time from NowText.
    m_view->HasMarker(station.FacIndex, &exists);
    if (exists)
        m_view->RemoveMarker(station.FacIndex);
    if (content.Count() == 0)
        return;
    m_view->AddMarker(station.FacIndex, station.FacName, latitude, longitude, MarkerTexts::NowText(), content.codes,
                      content.names, content.values, content.units, content.Count());
}

void CGoogleMapDlg::OnRealtimeData(int FacIndex, const std::array<double, 16>& values)
{
    CStationRecord record;
    if (!m_stations.GetDeviceByIndex(FacIndex, record))
        return;
    const CStationRecord* station = &record;
    // The content is built before the component check, so a station with no known elements leaves
    // the title as it is.
    const MarkerContent content = Content(*station, values.data());
    if (content.Count() == 0)
        return;
    if (!m_view) {
        // Without a component the error goes into the title rather than a message box; it is set
        // on each such reading and cleared by the next reading that is placed.
        setWindowTitle(LoadResString(kStrMapShowError));
        return;
    }
    double latitude = 0;
    double longitude = 0;
    station->GetLocation(latitude, longitude);
    PlaceMarker(*station, latitude, longitude, content);
    m_view->SetMarkerMode(FacIndex, ModeOf(station->Expand));
    // Restores the usual caption after a placement.
    setWindowTitle(LoadResString(kStrMapCaption));
}

void CGoogleMapDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter on any control accepts, which through done only hides the window; the show button's
    // autoDefault is off, so Enter never presses it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CGoogleMapDlg::done(int result)
{
    // Enter, Escape and the close box only hide the window.
    hide();
    setResult(result);
}
