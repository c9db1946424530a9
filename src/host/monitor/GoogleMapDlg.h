#pragma once

#include "core/common/ProgramFolder.h"
#include "core/controls/ControlFactory.h"
#include "core/map/MapInterfaces.h"
#include "core/map/MarkerContent.h"

#include <QDialog>
#include <QSize>

#include <array>
#include <functional>
#include <memory>

class CStationRecord;
class COffice2003Button;
class StationStore;
class QComboBox;
class QFrame;
class QLineEdit;

// The station map: every station as a marker at its stored position with its
// newest values, drawn by the map component in the window's frame. The
// operator places a station's marker from typed coordinates (which the
// station then keeps) and chooses whether its data box is always shown or
// only under the mouse. Made once on first use and then only shown and
// hidden; OK, Cancel and the close box hide it.
class CGoogleMapDlg : public QDialog
{
    Q_OBJECT

public:
    // Its size where the screen has room for it.
    static constexpr QSize kUsualSize{960, 580};
    // Runs the map's registration when the component cannot be created.
    using Registrar = std::function<void()>;

    // The map component comes from the folder's class registry and draws with
    // the folder's map settings.
    CGoogleMapDlg(StationStore& stations, const ProgramFolder& folder, QWidget* parent = nullptr,
                  Registrar registrar = {});
    ~CGoogleMapDlg() override;

    // Registers the map module of the program's Gmap folder into the folder's class registry.
    static void RegisterMapComponent(const ProgramFolder& folder);

    // The record intake's newest values of a station.
    void OnRealtimeData(int FacIndex, const std::array<double, 16>& values);

    void OnStationSelected();
    void OnModeChanged();
    void OnShowDevice();

    QComboBox* StationCombo() const { return m_station; }
    QComboBox* ModeCombo() const { return m_mode; }
    QLineEdit* LatitudeEdit() const { return m_latitude; }
    QLineEdit* LongitudeEdit() const { return m_longitude; }
    QFrame* MapFrame() const { return m_frame; }
    IMapView* MapView() const { return m_view.get(); }
    IMapMarkers* MapMarkers() const { return m_markers.get(); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog(const ControlFactory& factory, const Registrar& registrar);
    void OnShown();
    void ShowEveryStation(const QList<CStationRecord>& stations);
    int SelectedStation() const;
    void FollowExpand(int expand);
    // Message 297 when there is no component (the step then ends).
    bool ComponentMissing() const;
    // The station's marker entries; without values each value is a blank.
    MarkerContent Content(const CStationRecord& station, const double* values) const;
    // Removes the station's marker when it has one and places it anew when
    // the content has entries.
    void PlaceMarker(const CStationRecord& station, double latitude, double longitude, const MarkerContent& content);

    StationStore& m_stations;
    const ProgramFolder m_folder;
    QComboBox* m_station;
    QComboBox* m_mode;
    QLineEdit* m_latitude;
    QLineEdit* m_longitude;
    COffice2003Button* m_showDevice;
    QFrame* m_frame;
    std::unique_ptr<IMapView> m_view;
    std::unique_ptr<IMapMarkers> m_markers;
};
