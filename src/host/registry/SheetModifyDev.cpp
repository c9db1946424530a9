/*
 * A device property sheet puts five pages over one StationSheetModel and one ElementPagesModel,
 * which the pages reach through the sheet they are given. The sheet's own button box is hidden
 * because each page saves for itself. On each tab change, and on each non-spontaneous show,
 * ActivateCurrentPage lets the page filled last keep its state through LeavePage, then fills the
 * page now current. ShowRefusal brings up the page holding a field that a Save refused.
 */
#include "host/registry/SheetModifyDev.h"

#include "core/registry/RegistryIds.h"
#include "host/registry/PageDevice.h"
#include "host/registry/PageEleCfg.h"
#include "host/registry/PageFileCfg.h"
#include "host/registry/PageIOSet.h"
#include "host/registry/PageSensor.h"
#include "host/shell/ShellPictures.h"

#include "core/common/ResStrings.h"
#include "ui/ScreenFit.h"

#include <QDialogButtonBox>
#include <QShowEvent>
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
    // Every page gets the sheet itself, so all of them share the models held here.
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
    // This is connected only after the pages are added, so adding them fills no page; the first
    // fill comes from showEvent.
    connect(Tabs(), &QTabWidget::currentChanged, this, &CSheetModifyDev::ActivateCurrentPage);
    ScreenFit::SizeWindow(this, QSize(780, 540));
}

CSheetModifyDev::~CSheetModifyDev() = default;

void CSheetModifyDev::LeavePage(QWidget* page)
{
    // Element and sensor contents are kept by the element model, not by their pages; any other
    // page falls through with nothing kept.
    if (page == m_device)
        m_device->OnKillActive();
    else if (page == m_eleCfg)
        m_elements.KeepElements();
    else if (page == m_sensor)
        m_elements.KeepSensors();
    else if (page == m_ioSet)
        m_ioSet->OnKillActive();
}

void CSheetModifyDev::ActivateCurrentPage()
{
    // m_shown may already be this page when the sheet shows again; it is then kept and refilled.
    QWidget* page = Tabs()->currentWidget();
    // Kept first, so that filling the same page again loses nothing either.
    if (m_shown)
        LeavePage(m_shown);
    m_shown = page;
    if (page == m_device)
        m_device->OnSetActive();
    else if (page == m_eleCfg)
        m_eleCfg->OnSetActive();
    else if (page == m_sensor)
        m_sensor->OnSetActive();
    else if (page == m_ioSet)
        m_ioSet->OnSetActive();
}

bool CSheetModifyDev::ShowRefusal(StationSheetModel::SheetField field)
{
    using Field = StationSheetModel::SheetField;
    // None moves nothing and gives false. TimeOut and ReLoad live on the communication page, and
    // every other field on the device page.
    switch (field) {
    case Field::None:
        return false;
    case Field::TimeOut:
    case Field::ReLoad:
        // A tab change emits currentChanged, which runs ActivateCurrentPage, so the page is filled
        // before its field takes focus.
        Tabs()->setCurrentWidget(m_ioSet);
        m_ioSet->Focus(field);
        return true;
    default:
        Tabs()->setCurrentWidget(m_device);
        m_device->Focus(field);
        return true;
    }
}

void CSheetModifyDev::showEvent(QShowEvent* event)
{
    // The base class shows first, so Tabs()->currentWidget() is settled before the current page is
    // filled.
    CMyPropertySheet::showEvent(event);
    // A window restored by the window manager shows again as it was.
    if (!event->spontaneous())
        ActivateCurrentPage();
}
