#pragma once

#include "host/realtime/ControlWrappers.h"

#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;

// The panel of an evaporation station on the real-time page: two water-level
// meters, read-outs of rainfall, overflow and evaporation (today and
// yesterday; the others hidden), the three relay lamps and the three
// actuators' state pictures with their texts.
class CZDZFZDlg : public QWidget
{
    Q_OBJECT

public:
    CZDZFZDlg(QWidget* parent, const ControlFactory& factory);

    // Width with the relay and device groups beside the read-outs; narrower
    // pages take the groups below the water levels, side by side.
    static int WideWidth();
    void ArrangeFor(int width);

    // Feeds a record of the current station: values to the meters; with both
    // extra and flags also the lamps and the actuator states (a state outside
    // 0 … 4 leaves its indicator as it is). False, without a change, when
    // there is no panel or the station is not the current one.
    static bool UpdatePanel(const double values[16], CZDZFZDlg* panel, int FacIndex, int currentFacIndex,
                            const int* extra, const int* flags);

    CKeswyn* Level(int i) const { return m_levels[static_cast<size_t>(i)]; }
    CFerrow* ReadOut(int i) const { return m_readOuts[static_cast<size_t>(i)]; }
    // Picture ids now shown: relay lamps 0 … 2 and actuator indicators 0 … 2.
    int RelayLamp(int i) const { return m_relayLamp[static_cast<size_t>(i)]; }
    int ActuatorLamp(int i) const { return m_actuatorLamp[static_cast<size_t>(i)]; }
    QString ActuatorText(int i) const;

    // The lamp pictures (16 x 15) by id: 388 grey, 389 green, 390 red.
    static QPixmap LampPicture(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildLevels(const ControlFactory& factory);
    void BuildReadOuts(const ControlFactory& factory);
    void BuildRelays();
    void BuildActuators();
    void SetLamp(QLabel* label, int id);

    QGroupBox* m_relays = nullptr;
    QGroupBox* m_devices = nullptr;
    std::array<CKeswyn*, 2> m_levels{};
    std::array<CFerrow*, 15> m_readOuts{};
    std::array<QLabel*, 3> m_relayPictures{};
    std::array<QLabel*, 3> m_actuatorPictures{};
    std::array<QLabel*, 3> m_actuatorTexts{};
    std::array<int, 3> m_relayLamp{};
    std::array<int, 3> m_actuatorLamp{};
};
