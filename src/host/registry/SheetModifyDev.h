#pragma once

#include "core/registry/ElementPagesModel.h"
#include "core/registry/StationSheetModel.h"
#include "ui/MyPropertySheet.h"

#include <functional>

class CPageDevice;
class CPageEleCfg;
class CPageFileCfg;
class CPageIOSet;
class CPageSensor;
class StationSheetHost;

// The station property sheet: five pages over one working record, each with
// its own Save that publishes the record at once, and Close; the sheet itself
// has no OK or Cancel. Opened modally by the frame and the station tree.
class CSheetModifyDev : public CMyPropertySheet
{
    Q_OBJECT

public:
    CSheetModifyDev(const QString& caption, StationSheetHost& host, QWidget* parent = nullptr);
    ~CSheetModifyDev() override;

    StationSheetModel& Model() { return m_model; }
    ElementPagesModel& Elements() { return m_elements; }
    CStationRecord& Station() { return m_model.m_station; }

    CPageDevice* DevicePage() const { return m_device; }
    CPageEleCfg* ElementPage() const { return m_eleCfg; }
    CPageSensor* SensorPage() const { return m_sensor; }
    CPageIOSet* IOPage() const { return m_ioSet; }
    CPageFileCfg* FilePage() const { return m_fileCfg; }

    // What the evaporation row's button opens (station number, channel).
    using EvaporationHandler = std::function<void(int FacIndex, int channel)>;
    void SetEvaporationHandler(EvaporationHandler handler) { m_evaporation = std::move(handler); }
    const EvaporationHandler& Evaporation() const { return m_evaporation; }

    // The page left keeps what it shows; the page that shows now fills
    // itself from the working record and what the pages keep.
    void ActivateCurrentPage();
    // A check of a Save refused a field: its page shows, with the field in
    // focus. False when nothing was refused.
    bool ShowRefusal(StationSheetModel::SheetField field);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LeavePage(QWidget* page);

    StationSheetModel m_model;
    ElementPagesModel m_elements{m_model};
    CPageDevice* m_device;
    CPageEleCfg* m_eleCfg;
    CPageSensor* m_sensor;
    CPageIOSet* m_ioSet;
    CPageFileCfg* m_fileCfg;
    QWidget* m_shown = nullptr;   // the page filled last
    EvaporationHandler m_evaporation;
};
