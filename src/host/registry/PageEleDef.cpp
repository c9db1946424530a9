/*
 * Runs the custom-element dialog over an ElementPagesModel shared with the sheet. The left list
 * shows the model's custom rows, each with an editable name and a parent chosen in a drop-down
 * from BaseChoices. The right list shows the attributes of the selected row. Add and Delete change
 * the model and rebuild the left list from it. OK accepts only when CustomOk agrees, and Cancel
 * rejects. LoadCustom runs in the constructor, so each dialog starts from the model's reloaded
 * state.
 */
#include "host/registry/PageEleDef.h"

#include "core/registry/RegistryIds.h"
#include "ui/Office2003Button.h"
#include "ui/ScreenFit.h"
#include "ui/UiTexts.h"

#include "core/common/ResStrings.h"
#include "core/registry/ElementPagesModel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kDialog = RegistryIds::kDlgCustomElements;
constexpr int kAdd = 1066;
constexpr int kDelete = 1126;
}

CPageEleDef::CPageEleDef(ElementPagesModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
{
    setWindowTitle(UiTexts::DialogText(kDialog, UiTexts::kCaption));
    m_elements = new CComboListCtrl(this);
    m_attributes = new CComboListCtrl(this);
    m_elements->SetOwner(this);
    m_elements->SetColumns({LoadResString(RegistryIds::kStrCustomElements), LoadResString(RegistryIds::kStrCategory)}, {175, 175});
    m_attributes->SetColumns({LoadResString(RegistryIds::kStrElementAttribute), LoadResString(RegistryIds::kStrAttributeValue)}, {175, 175});
    for (CComboListCtrl* list : {m_elements, m_attributes})
        list->setMinimumWidth(360);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_elements);
    lists->addWidget(m_attributes);
    auto* buttons = new QHBoxLayout;
    // The button order fixes made[]: add, delete, OK, cancel, as the connects below rely on.
    const int ids[] = {kAdd, kDelete, UiTexts::kOk, UiTexts::kCancel};
    COffice2003Button* made[4];
    for (int i = 0; i < 4; ++i) {
        made[i] = new COffice2003Button(UiTexts::DialogText(kDialog, ids[i]), this);
        made[i]->setMinimumSize(80, 26);
        buttons->addWidget(made[i]);
        // The stretch after Delete pushes OK and Cancel to the right.
        if (i == 1)
            buttons->addStretch(1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    connect(made[0], &QPushButton::clicked, this, &CPageEleDef::OnAdd);
    connect(made[1], &QPushButton::clicked, this, &CPageEleDef::OnDelete);
    connect(made[2], &QPushButton::clicked, this, &CPageEleDef::OnOK);
    connect(made[3], &QPushButton::clicked, this, &QDialog::reject);
    // Each selection change redraws the attributes; with no selection, currentRow is -1 and the
    // model decides what that row shows.
    connect(m_elements, &QTableWidget::itemSelectionChanged, this,
            [this] { ShowAttributes(m_elements->currentRow()); });
    ScreenFit::SizeWindow(this, QSize(780, 380));
    // Loading precedes ShowRows, which reads CustomRows.
    m_model.LoadCustom();
    ShowRows();
}

void CPageEleDef::ShowRows()
{
    // Rebuilt from scratch after each model change, so the list cannot drift from the model's
    // rows.
    m_elements->ClearCells();
    m_elements->setRowCount(0);
    for (const ElementPagesModel::CustomRow& data : m_model.CustomRows()) {
        const int row = m_elements->AppendRow(data.name);
        m_elements->SetItemText(row, 1, data.parentName);
        m_elements->SetItemData(row, data.parentCode);
        m_elements->SetEditCell(row, 0);
        m_elements->SetComboCell(row);
    }
}

void CPageEleDef::ShowAttributes(int row)
{
    m_attributes->setRowCount(0);
    for (const auto& [label, value] : m_model.CustomAttributes(row)) {
        const int r = m_attributes->AppendRow(label);
        m_attributes->SetItemText(r, 1, value);
    }
}

void CPageEleDef::OnAdd()
{
    m_model.AddCustom();
    ShowRows();
}

void CPageEleDef::OnDelete()
{
    // currentRow may be -1 here; the model decides what that means.
    m_model.DeleteCustom(m_elements->currentRow());
    ShowRows();
    // The deleted row's attributes would otherwise stay on screen.
    m_attributes->setRowCount(0);
}

void CPageEleDef::OnOK()
{
    if (m_model.CustomOk())
        accept();
}

void CPageEleDef::OnCellFillCombo(CComboListCtrl*, int, int, QStringList& entries)
{
    entries = m_model.BaseChoices();
}

bool CPageEleDef::OnCellEditEnd(CComboListCtrl*, int row, int column, const QString& text)
{
    m_model.CustomEditEnd(row, column, text);
    // Every edit is handed to the model and reported as accepted; OnCellChanged then shows what
    // the model made of it.
    return true;
}

void CPageEleDef::OnCellChanged(CComboListCtrl*, int row, int column)
{
    if (row < 0 || row >= m_model.CustomRows().size())
        return;
    const ElementPagesModel::CustomRow& data = m_model.CustomRows().at(row);
    m_elements->SetItemText(row, 0, data.name);
    m_elements->SetItemText(row, 1, data.parentName);
    m_elements->SetItemData(row, data.parentCode);
    // Only column 1, the parent, changes which attributes apply; a renamed element keeps its list.
    if (column == 1)
        ShowAttributes(row);
}
