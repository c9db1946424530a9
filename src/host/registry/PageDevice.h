#pragma once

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
    void OnSave();
    void OnSetting();

    QComboBox* GroupCombo() const { return m_group; }
    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* TypeCombo() const { return m_type; }
    QComboBox* CommCombo() const { return m_comm; }
    QLineEdit* AddressEdit() const { return m_address; }

private:
    QComboBox* m_group;
    QLineEdit* m_name;
    QComboBox* m_type;
    QComboBox* m_comm;
    QLineEdit* m_address;
};
