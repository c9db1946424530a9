#pragma once

#include "ui/ComboListCtrl.h"

#include <QDialog>

class ElementPagesModel;

// The custom-element dialog: the station's own elements, each a catalogue
// element under a name of the user's, with the chosen parent's attributes.
class CPageEleDef : public QDialog, public ComboListOwner
{
    Q_OBJECT

public:
    CPageEleDef(ElementPagesModel& model, QWidget* parent = nullptr);

    CComboListCtrl* Elements() const { return m_elements; }
    CComboListCtrl* Attributes() const { return m_attributes; }

    void OnAdd();
    void OnDelete();
    void OnOK();

    void OnCellFillCombo(CComboListCtrl* list, int row, int column, QStringList& entries) override;
    bool OnCellEditEnd(CComboListCtrl* list, int row, int column, const QString& text) override;
    void OnCellChanged(CComboListCtrl* list, int row, int column) override;

private:
    void ShowRows();
    void ShowAttributes(int row);

    ElementPagesModel& m_model;
    CComboListCtrl* m_elements;
    CComboListCtrl* m_attributes;
};
