#include "host/registry/SheetModifyDev.h"

#include "core/registry/RegistryIds.h"
#include "host/registry/PageDevice.h"
#include "host/registry/PageEleCfg.h"
#include "host/registry/PageFileCfg.h"
#include "host/registry/PageIOSet.h"
#include "host/registry/PageSensor.h"
#include "host/shell/ShellPictures.h"

#include "core/common/ResStrings.h"

#include <QDialogButtonBox>
#include <QTabWidget>

CSheetModifyDev::CSheetModifyDev(const QString& caption, StationSheetHost& host, QWidget* parent)
    : CMyPropertySheet(caption, parent)
    , m_model(host)
{
    setWindowIcon(ShellPictures::AppIcon());
    setWindowTitle(LoadResString(RegistryIds::kStrDeviceSheet));
    // Each page saves for itself.
    if (auto* buttons = findChild<QDialogButtonBox*>())
        buttons->hide();
    m_device = new CPageDevice(*this);
    m_eleCfg = new CPageEleCfg(*this);
    m_sensor = new CPageSensor(*this);
    m_ioSet = new CPageIOSet(*this);
    m_fileCfg = new CPageFileCfg(*this);
    AddPage(m_device, LoadResString(RegistryIds::kStrDeviceSheet));
    AddPage(m_eleCfg, LoadResString(RegistryIds::kStrElementsPage));
    AddPage(m_sensor, LoadResString(RegistryIds::kStrSensorPage));
    AddPage(m_ioSet, LoadResString(RegistryIds::kStrCommPage));
    AddPage(m_fileCfg, LoadResString(RegistryIds::kStrFilePage));
    connect(Tabs(), &QTabWidget::currentChanged, this, &CSheetModifyDev::ActivateCurrentPage);
    resize(780, 540);
}

CSheetModifyDev::~CSheetModifyDev() = default;

void CSheetModifyDev::ActivateCurrentPage()
{
    QWidget* page = Tabs()->currentWidget();
    if (page == m_device)
        m_device->OnSetActive();
    else if (page == m_eleCfg)
        m_eleCfg->OnSetActive();
    else if (page == m_sensor)
        m_sensor->OnSetActive();
    else if (page == m_ioSet)
        m_ioSet->OnSetActive();
}

void CSheetModifyDev::showEvent(QShowEvent* event)
{
    CMyPropertySheet::showEvent(event);
    ActivateCurrentPage();
}
