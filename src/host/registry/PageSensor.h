#pragma once

#include "host/registry/SheetPage.h"
#include "ui/ComboListCtrl.h"

// Sensor parameters page: a calibration offset per channel; the evaporation
// channel's button opens the pan's water additions.
class CPageSensor : public SheetPage, public ComboListOwner
{
    Q_OBJECT

public:
    explicit CPageSensor(CSheetModifyDev& sheet);

    void OnSetActive();
    void OnSave();
    CComboListCtrl* List() const { return m_list; }

    bool OnCellEditEnd(CComboListCtrl* list, int row, int column, const QString& text) override;
    void OnCellButtonClick(CComboListCtrl* list, int row, int column, const QString& caption) override;
    void OnCellChanged(CComboListCtrl* list, int row, int column) override;

private:
    CComboListCtrl* m_list;
};
