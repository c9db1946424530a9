/*
 * Shows the element on each channel in a combo list and passes the list's cell callbacks to the
 * element model. OnSetActive asks the model to fill its rows and, only when that succeeds,
 * rebuilds the list so that list row i mirrors ElementRows()[i]. ElementEditEnd judges each edit,
 * then OnCellChanged redraws the row from the model. The Custom button opens the custom-element
 * dialog and reloads the list when that dialog is accepted.
 */
#include "host/registry/PageEleCfg.h"

#include "core/registry/RegistryIds.h"
#include "host/registry/PageEleDef.h"
#include "host/registry/SheetModifyDev.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include "core/common/ResStrings.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kCustom = 1008;
}

CPageEleCfg::CPageEleCfg(CSheetModifyDev& sheet)
    : SheetPage(sheet)
{
    m_list = new CComboListCtrl(this);
    // The page is the owner that receives the OnCell callbacks below.
    m_list->SetOwner(this);
    m_list->SetColumns({LoadResString(RegistryIds::kStrChannel), LoadResString(RegistryIds::kStrElement), LoadResString(RegistryIds::kStrRange), LoadResString(RegistryIds::kStrAccuracy),
                        LoadResString(RegistryIds::kStrCompensation)},
                       {90, 150, 150, 160, 140});
    Body()->addWidget(m_list, 1);
    m_custom = new COffice2003Button(UiTexts::DialogText(RegistryIds::kDlgElementsPage, kCustom), this);
    m_custom->setMinimumSize(110, 26);
    auto* row = new QHBoxLayout;
    row->addWidget(m_custom);
    row->addStretch(1);
    Body()->addLayout(row);
    connect(m_custom, &QPushButton::clicked, this, &CPageEleCfg::OnCustom);
    connect(SaveButton(), &QPushButton::clicked, this, &CPageEleCfg::OnSave);
}

void CPageEleCfg::OnSetActive()
{
    ElementPagesModel& model = m_sheet.Elements();
    m_custom->setVisible(model.ShowCustomButton());
    // When the fill fails, the list keeps what it showed before.
    if (!model.FillElements())
        return;
    m_list->ClearCells();
    m_list->setRowCount(0);
    for (int i = 0; i < model.ElementRows().size(); ++i) {
        const int row = m_list->AppendRow(model.ElementRows()[i].label);
        ShowRow(row);
        // Only rows the model marks dropDown get a drop-down cell.
        if (model.ElementRows()[i].dropDown)
            m_list->SetComboCell(row);
    }
    // Some English names ("10-minute mean wind speed") are wider than the column.
    m_list->WidenToTexts(1);
}

void CPageEleCfg::ShowRow(int row)
{
    const ElementListRow& data = m_sheet.Elements().ElementRows().at(row);
    m_list->SetItemText(row, 1, data.name);
    m_list->SetItemText(row, 2, data.range);
    m_list->SetItemText(row, 3, data.accuracy);
    m_list->SetItemText(row, 4, data.compensation);
    // The item data carries the element code next to the shown name.
    m_list->SetItemData(row, data.code);
}

void CPageEleCfg::OnSave()
{
    m_sheet.ShowRefusal(m_sheet.Elements().SaveElements());
}

void CPageEleCfg::OnCustom()
{
    CPageEleDef dlg(m_sheet.Elements(), &m_sheet);
    // The channels moved with their elements' new codes; a list showing the
    // old ones would save them back.
    if (dlg.exec() == QDialog::Accepted)
        OnSetActive();
}

void CPageEleCfg::OnCellFillCombo(CComboListCtrl*, int, int, QStringList& entries)
{
    entries = m_sheet.Elements().ElementChoices();
}

bool CPageEleCfg::OnCellEditEnd(CComboListCtrl*, int row, int column, const QString& text)
{
    return m_sheet.Elements().ElementEditEnd(row, column, text);
}

void CPageEleCfg::OnCellChanged(CComboListCtrl*, int row, int)
{
    // Rows outside the model's list are ignored.
    if (row >= 0 && row < m_sheet.Elements().ElementRows().size()) {
        ShowRow(row);
        m_list->WidenToTexts(1);
    }
}
