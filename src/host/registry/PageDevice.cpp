/*
 * Fills and reads the device page of the station sheet. OnSetActive rebuilds the group, type and
 * channel combos from the model and the catalogue. It then shows the input kept from an earlier
 * visit or, when there is none, the stored station. OnKillActive hands the current input to the
 * element model to keep, so switching pages loses no typed text. OnSave passes the same input to
 * SaveDevice and, when it is not refused, mirrors a newly created group into the combo and saves
 * the element page too. OnSetting opens the serial or network dialog for the chosen channel kind
 * and writes the result into the model.
 */
#include "host/registry/PageDevice.h"

#include "host/registry/NetWorkDlg.h"
#include "host/registry/PageEleCfg.h"
#include "host/registry/SerialSetDlg.h"
#include "host/registry/SheetModifyDev.h"
#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"

#include "core/common/NumberText.h"
#include "core/registry/ElementCatalogue.h"
#include "core/registry/RegistryIds.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationSheetHost.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace {
constexpr int kDialog = RegistryIds::kDlgDevicePage;
constexpr int kFirstLabel = 2001;   // group, name, type, communication, address
constexpr int kSetting = 1016;
}

CPageDevice::CPageDevice(CSheetModifyDev& sheet)
    : SheetPage(sheet)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    m_group = new QComboBox(this);
    m_name = new QLineEdit(this);
    m_type = new QComboBox(this);
    m_comm = new QComboBox(this);
    m_address = new QLineEdit(this);
    m_address->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_address));
    // The fields follow the label order from kFirstLabel (group, name, type, communication,
    // address); reordering either side mismatches labels and fields.
    QWidget* fields[] = {m_group, m_name, m_type, m_comm, m_address};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(UiTexts::DialogText(kDialog, kFirstLabel + i), this), i, 0);
        grid->addWidget(fields[i], i, 1);
        fields[i]->setMinimumWidth(260);
    }
    auto* setting = new COffice2003Button(UiTexts::DialogText(kDialog, kSetting), this);
    setting->setMinimumSize(80, 26);
    // Row 3 puts Setting beside the channel combo it configures.
    grid->addWidget(setting, 3, 2);
    // The empty column 3 takes the spare width, so the fields keep their size.
    grid->setColumnStretch(3, 1);
    Body()->addLayout(grid);
    Body()->addStretch(1);
    connect(setting, &QPushButton::clicked, this, &CPageDevice::OnSetting);
    connect(SaveButton(), &QPushButton::clicked, this, &CPageDevice::OnSave);
}

void CPageDevice::OnSetActive()
{
    StationSheetModel& model = m_sheet.Model();
    const CStationRecord& station = model.m_station;
    // A new station may name a new group; an existing one chooses from the list.
    m_group->setEditable(model.m_bNewStation);
    // OnSetActive runs on each visit, so the combos are cleared before refilling to avoid
    // duplicate items.
    m_group->clear();
    model.FillGroups();
    for (const StationSheetModel::GroupEntry& entry : model.Groups())
        m_group->addItem(entry.name, entry.id);
    const ElementCatalogue& catalogue = model.Host().Catalogue();
    m_type->clear();
    // Catalogue numbers start at 1 and are stored as item data, so findData can locate
    // station.FacType later; an unknown number gives index -1 and an empty combo.
    for (int i = 1; i <= catalogue.EquTypeCount(); ++i)
        m_type->addItem(catalogue.GetEquTypeName(i), i);
    m_comm->clear();
    for (int i = 1; i <= catalogue.IOTypeCount(); ++i)
        m_comm->addItem(catalogue.GetIOTypeName(i), i);
    // Kept input wins over the stored station, so edits made before leaving the page come back.
    if (model.KeptDevice()) {
        Show(*model.KeptDevice());
        return;
    }
    m_group->setCurrentIndex(model.SelectedGroupRow());
    m_name->setText(station.FacName);
    m_type->setCurrentIndex(m_type->findData(station.FacType));
    m_comm->setCurrentIndex(m_comm->findData(station.FacComm));
    m_address->setText(FormatInt(station.FacAddress));
}

void CPageDevice::Show(const StationSheetModel::DeviceInput& input)
{
    // The kept index can exceed the current group count (5 with 3 groups); then -1 clears the
    // selection rather than pointing at another group.
    m_group->setCurrentIndex(input.selectedGroup < m_group->count() ? input.selectedGroup : -1);
    // Only a new station's combo is editable, and only then is typed group text that names no
    // listed group restored.
    if (m_group->isEditable())
        m_group->setEditText(input.groupText);
    m_name->setText(input.name);
    m_type->setCurrentIndex(m_type->findData(input.type));
    m_comm->setCurrentIndex(m_comm->findData(input.comm));
    m_address->setText(input.address);
}

StationSheetModel::DeviceInput CPageDevice::Input() const
{
    StationSheetModel::DeviceInput input;
    input.groupText = m_group->currentText();
    input.selectedGroup = m_group->currentIndex();
    input.name = m_name->text();
    // No selection gives 0, which matches no catalogue number because numbering starts at 1.
    input.type = m_type->currentIndex() >= 0 ? m_type->currentData().toInt() : 0;
    input.comm = m_comm->currentIndex() >= 0 ? m_comm->currentData().toInt() : 0;
    input.address = m_address->text();
    return input;
}

void CPageDevice::OnKillActive()
{
    m_sheet.Elements().KeepDevice(Input());
}

void CPageDevice::Focus(StationSheetModel::SheetField field)
{
    using Field = StationSheetModel::SheetField;
    switch (field) {
    case Field::Group:
        m_group->setFocus();
        break;
    case Field::Name:
        m_name->setFocus();
        break;
    case Field::Type:
        m_type->setFocus();
        break;
    case Field::Comm:
        m_comm->setFocus();
        break;
    case Field::Address:
        m_address->setFocus();
        break;
    // The remaining fields live on other pages.
    default:
        break;
    }
}

void CPageDevice::OnSave()
{
    StationSheetModel& model = m_sheet.Model();
    // The count before saving is how a group created by SaveDevice is detected.
    const qsizetype groupsBefore = model.Groups().size();
    if (m_sheet.ShowRefusal(m_sheet.Elements().SaveDevice(Input())))
        return;
    // A longer list means the save added the typed group as the last entry; appending and
    // selecting it keeps the combo in step without a full refill.
    if (model.Groups().size() > groupsBefore) {
        const StationSheetModel::GroupEntry& added = model.Groups().last();
        m_group->addItem(added.name, added.id);
        m_group->setCurrentIndex(m_group->count() - 1);
    }
    // The element list of the type just chosen is published as well.
    m_sheet.ElementPage()->OnSetActive();
    m_sheet.ElementPage()->OnSave();
}

void CPageDevice::OnSetting()
{
    // No channel kind chosen, so there is nothing to configure.
    if (m_comm->currentIndex() < 0)
        return;
    StationSheetModel& model = m_sheet.Model();
    const int mode = m_comm->currentData().toInt();
    // The kind is written into the station before any dialog opens, and it stays there even if the
    // dialog is cancelled.
    model.m_station.FacComm = mode;
    // Kind 1 is serial and kinds 2 to 5 are network; any other kind opens no dialog.
    if (mode == 1) {
        CSerialSetDlg dlg(this);
        const StationSheetModel::SerialSettings s = model.SerialFromStation();
        dlg.m_port = s.port;
        dlg.m_baud = s.baud;
        dlg.m_parity = s.parity;
        dlg.m_dataBits = s.dataBits;
        dlg.m_stopIndex = s.stopIndex;
        if (dlg.exec() == QDialog::Accepted)
            model.ApplySerial({dlg.m_port, dlg.m_baud, dlg.m_parity, dlg.m_dataBits, dlg.m_stopIndex});
    } else if (mode >= 2 && mode <= 5) {
        CNetWorkDlg dlg(this);
        const StationSheetModel::NetworkSettings s = model.NetworkFromStation(mode);
        dlg.m_ip = s.ip;
        dlg.m_port = s.port;
        dlg.m_localPort = s.localPort;
        dlg.m_kind = s.kind;
        if (dlg.exec() == QDialog::Accepted)
            model.ApplyNetwork({dlg.m_ip, dlg.m_port, dlg.m_localPort, mode});
    }
}
