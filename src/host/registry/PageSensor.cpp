/*
 * Lists each channel's element, calibration value and unit from the element model. Each row has an
 * editable value cell, or a button cell where the model marks one. OnSetActive refills the model
 * and rebuilds the list, columns included. SensorEditEnd judges edits and OnCellChanged shows the
 * model's value back. A button click calls the sheet's evaporation callback with the station index
 * and the row's channel.
 */
#include "host/registry/PageSensor.h"

#include "core/registry/RegistryIds.h"
#include "host/registry/SheetModifyDev.h"
#include "ui/Office2003Button.h"

#include "core/common/ResStrings.h"

#include <QVBoxLayout>

CPageSensor::CPageSensor(CSheetModifyDev& sheet)
    : SheetPage(sheet)
{
    m_list = new CComboListCtrl(this);
    m_list->SetOwner(this);
    Body()->addWidget(m_list, 1);
    connect(SaveButton(), &QPushButton::clicked, this, &CPageSensor::OnSave);
}

void CPageSensor::OnSetActive()
{
    ElementPagesModel& model = m_sheet.Elements();
    model.FillSensors();
    m_list->ClearCells();
    // clear() also drops the headers, which is why SetColumns runs on each visit.
    m_list->clear();
    m_list->setRowCount(0);
    m_list->SetColumns({LoadResString(RegistryIds::kStrElement), LoadResString(RegistryIds::kStrCalibration), LoadResString(RegistryIds::kStrElementUnit)}, {145, 120, 130});
    for (const ElementPagesModel::SensorRow& data : model.SensorRows()) {
        const int row = m_list->AppendRow(data.name);
        m_list->SetItemText(row, 1, data.value);
        m_list->SetItemText(row, 2, data.unit);
        if (data.button)
            m_list->SetButtonCell(row);
        else
            m_list->SetEditCell(row, 1);
    }
    // The names, and the pan's row that says what a click on it does, read
    // whole; that row's button draws a frame round its text.
    m_list->WidenToTexts(0);
    // The 12-pixel pad is added only when widening happened: 120 widened to 150 becomes 162.
    const int before = m_list->columnWidth(1);
    m_list->WidenToTexts(1);
    if (m_list->columnWidth(1) > before)
        m_list->setColumnWidth(1, m_list->columnWidth(1) + 12);
}

void CPageSensor::OnSave()
{
    m_sheet.ShowRefusal(m_sheet.Elements().SaveSensors());
}

bool CPageSensor::OnCellEditEnd(CComboListCtrl*, int row, int, const QString& text)
{
    return m_sheet.Elements().SensorEditEnd(row, text);
}

void CPageSensor::OnCellChanged(CComboListCtrl*, int row, int)
{
    // An emptied cell shows the 0 it stands for.
    if (row >= 0 && row < m_sheet.Elements().SensorRows().size())
        m_list->SetItemText(row, 1, m_sheet.Elements().SensorRows().at(row).value);
}

void CPageSensor::OnCellButtonClick(CComboListCtrl*, int row, int, const QString&)
{
    const auto& rows = m_sheet.Elements().SensorRows();
    // Clicks beyond the first 16 rows, or on rows without a button, do nothing.
    if (row < 0 || row >= 16 || row >= rows.size() || !rows[row].button)
        return;
    // The evaporation callback may be unset, and then the click does nothing.
    if (m_sheet.Evaporation())
        m_sheet.Evaporation()(m_sheet.Station().FacIndex, rows[row].channel);
}
