#pragma once

#include "core/registry/StationSheetModel.h"
#include "host/registry/SheetPage.h"

class QComboBox;
class QLineEdit;

// Device page: group, name, device type, channel kind and address of the
// station, and the Setting button for the channel's own settings.
class CPageDevice : public SheetPage
{
    Q_OBJECT

public:
    explicit CPageDevice(CSheetModifyDev& sheet);

    void OnSetActive();
    // Leaving the page: the sheet keeps what it shows.
    void OnKillActive();
    void OnSave();
    void OnSetting();
    void Focus(StationSheetModel::SheetField field);

    QComboBox* GroupCombo() const { return m_group; }
    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* TypeCombo() const { return m_type; }
    QComboBox* CommCombo() const { return m_comm; }
    QLineEdit* AddressEdit() const { return m_address; }

private:
    StationSheetModel::DeviceInput Input() const;
    void Show(const StationSheetModel::DeviceInput& input);

    QComboBox* m_group;
    QLineEdit* m_name;
    QComboBox* m_type;
    QComboBox* m_comm;
    QLineEdit* m_address;
};
