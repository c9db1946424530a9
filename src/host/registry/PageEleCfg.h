#pragma once

#include "host/registry/SheetPage.h"
#include "ui/ComboListCtrl.h"

class COffice2003Button;

// Elements page: the element on each of the station's channels, chosen in the
// list's drop-down cells, and the custom-element dialog for some device types.
class CPageEleCfg : public SheetPage, public ComboListOwner
{
    Q_OBJECT

public:
    explicit CPageEleCfg(CSheetModifyDev& sheet);

    void OnSetActive();
    void OnSave();
    void OnCustom();

    CComboListCtrl* List() const { return m_list; }
    COffice2003Button* CustomButton() const { return m_custom; }

    void OnCellFillCombo(CComboListCtrl* list, int row, int column, QStringList& entries) override;
    bool OnCellEditEnd(CComboListCtrl* list, int row, int column, const QString& text) override;
    void OnCellChanged(CComboListCtrl* list, int row, int column) override;

private:
    void ShowRow(int row);

    CComboListCtrl* m_list;
    COffice2003Button* m_custom;
};
