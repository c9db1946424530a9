/*
 * Defines the wrappers' logging category and class ids, and the creation and call path they all
 * share: Create builds the control through the factory, and Call invokes a member by dispatch id
 * while keeping the counts that LastCall, CallCount and FailedCalls report.
 */
#include "host/realtime/ControlWrappers.h"

#include "core/controls/DispatchInvoker.h"

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcRealtimeControls, "corvane.controls.host")

const QString CFerrow::kClassId = u"{7ED8DF1A-ABDC-4963-93CD-9F2692ACFBD1}"_s;
const QString CKeswyn::kClassId = u"{B0FECE1B-3593-4B6F-B4B8-7BDF53F16637}"_s;
const QString CDunmarl::kClassId = u"{279B6EB0-52AF-4021-8242-7F923BCC6DB2}"_s;
const QString CVantrelctrl::kClassId = u"{C8820A96-916A-4672-BFF2-A42F8D00FB8C}"_s;
const QString CGrelmot::kClassId = u"{B58FA1C6-CAB9-4918-94ED-8EE9FB6D5841}"_s;

CControlWrapper::CControlWrapper(QString classId, QWidget* parent) : ControlSite(parent), m_classId(std::move(classId))
{
}

bool CControlWrapper::Create(const ControlFactory& factory)
{
    // Success is judged by whether a control exists, not by the HRESULT, which is only logged.
    const HRESULT hr = CreateControl(m_classId, factory);
    if (!Control()) {
        qCWarning(lcRealtimeControls, "control %s not created: 0x%08x", qPrintable(m_classId),
                  static_cast<unsigned>(hr));
        return false;
    }
    return true;
}

HRESULT CControlWrapper::Call(int dispid, int kind, const QVariantList& args, QVariant* result)
{
    // Without a control the call is not tried and counts as failed with E_POINTER.
    HRESULT hr = ComResult::E_POINTER;
    if (ControlInstance* control = Control())
        hr = DispatchInvoker::Invoke(control->Object(), control->Dispatch(), dispid, kind, args, result);
    if (ComResult::Succeeded(hr)) {
        // Each success replaces the member's last arguments.
        m_last.insert(dispid, args);
        ++m_counts[dispid];
    } else {
        ++m_failed;
        // Once per member: a missing control would otherwise log every record.
        if (!m_logged.contains(dispid)) {
            m_logged.insert(dispid);
            qCWarning(lcRealtimeControls, "call %d on %s failed: 0x%08x", dispid, qPrintable(m_classId),
                      static_cast<unsigned>(hr));
        }
    }
    return hr;
}
