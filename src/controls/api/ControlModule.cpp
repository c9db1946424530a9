/*
 * Serves one control module: its type library is read from the module's typelib.json resource at
 * construction and stays default if that resource is missing. It loads the module's strings and
 * dialog texts in the current language and registers or unregisters the module in a registry file.
 * Two member factories build either the control or its property page through the maker functions
 * given to the constructor. CanUnloadNow answers S_OK only when the object count and the lock
 * count are both zero.
 */
#include "controls/api/ControlModule.h"

#include "controls/api/ControlIds.h"
#include "core/common/ResStrings.h"
#include "core/controls/ControlRegistration.h"
#include "ui/UiTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

int ControlLanguage()
{
    // Language index for the string tables: 0 for a Chinese locale, 1 for any other.
    return QLocale().language() == QLocale::Chinese ? 0 : 1;
}

ControlModule::ControlModule(QString module, ControlMaker makeControl, PageMaker makePage)
    : m_module(std::move(module)), m_makeControl(std::move(makeControl)), m_makePage(std::move(makePage))
{
    QFile file(u":/"_s + m_module + u"/typelib.json"_s);
    if (file.open(QIODevice::ReadOnly))
        m_typeLib = TypeLibrary::FromJson(QJsonDocument::fromJson(file.readAll()).object());
}

QString ControlModule::ModulePath()
{
    Dl_info info{};
    // Finds the file of the shared object that holds this code by the address of one of its own
    // functions; if that lookup fails, the path is empty.
    if (dladdr(reinterpret_cast<void*>(&ControlModule::ModulePath), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

QString ControlModule::String(unsigned id) const
{
    return LoadModuleString(m_module, id, ControlLanguage());
}

QString ControlModule::DialogText(int dialog, int control) const
{
    return UiTexts::DialogText(m_module, dialog, control, ControlLanguage());
}

HRESULT ControlModule::RegisterServer(const QString& registryFile) const
{
    // The registry keeps the identities' own (Chinese-and-English-neutral) type names.
    const ModuleIdentity identity{m_typeLib, ModulePath(), LoadModuleString(m_module, ControlIds::kStrControlName, 1),
                                  LoadModuleString(m_module, ControlIds::kStrPropertyPageName, 1)};
    return ControlRegistration::RegisterModule(registryFile, identity);
}

HRESULT ControlModule::UnregisterServer(const QString& registryFile) const
{
    const ModuleIdentity identity{m_typeLib, ModulePath(), LoadModuleString(m_module, ControlIds::kStrControlName, 1),
                                  LoadModuleString(m_module, ControlIds::kStrPropertyPageName, 1)};
    return ControlRegistration::UnregisterModule(registryFile, identity);
}

HRESULT ControlModule::GetClassObject(const QUuid& clsid, const QUuid& iid, void** object)
{
    *object = nullptr;
    // Only class factories are handed out, and a null clsid never matches, so a type library
    // without one of its ids offers no factory for that id.
    if (iid != IID_IClassFactory)
        return ComResult::E_NOINTERFACE;
    if (!clsid.isNull() && clsid == m_typeLib.clsid)
        *object = static_cast<IClassFactory*>(&m_controlFactory);
    else if (!clsid.isNull() && clsid == m_typeLib.pageClsid)
        *object = static_cast<IClassFactory*>(&m_pageFactory);
    else
        return ComResult::CLASS_E_CLASSNOTAVAILABLE;
    return ComResult::S_OK;
}

HRESULT ControlModule::CanUnloadNow() const
{
    return m_objects == 0 && m_locks == 0 ? ComResult::S_OK : ComResult::S_FALSE;
}

HRESULT ControlModule::Factory::CreateInstance(const QUuid& iid, void** object)
{
    if (!object)
        return ComResult::E_POINTER;
    *object = nullptr;
    // Each factory serves one interface only: the control factory answers IID_IControl and the
    // page factory answers IID_IPropertyPage. If the maker returns null, the result is E_FAIL.
    if (!m_page && iid == IID_IControl)
        *object = m_module.m_makeControl();
    else if (m_page && iid == IID_IPropertyPage)
        *object = m_module.m_makePage();
    else
        return ComResult::E_NOINTERFACE;
    return *object ? ComResult::S_OK : ComResult::E_FAIL;
}

HRESULT ControlModule::Factory::LockServer(bool lock)
{
    // Unlocking decrements without any lower bound, so the count returns to zero only when every
    // false matches an earlier true.
    m_module.m_locks += lock ? 1 : -1;
    return ComResult::S_OK;
}
