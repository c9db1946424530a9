/*
 * Loads the SMS library and looks up its entry points by name, once per object. A name the library
 * lacks leaves that call null, and of those only a missing send is logged.
 */
#include "core/monitor/SmsLibrary.h"

#include "core/monitor/MonitorLog.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

template <typename Fn>
void Resolve(QLibrary& library, const char* name, Fn& fn)
{
    // A name the library does not export resolves to null, which every caller tests before
    // calling.
    fn = reinterpret_cast<Fn>(library.resolve(name));
}

} // namespace

QString SmsLibrary::DefaultPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + u"/libsms.so"_s;
    // Otherwise the bare name, which QLibrary completes with the platform's prefix and suffix and
    // seeks along the library search path.
    return QFileInfo::exists(beside) ? beside : u"sms"_s;
}

bool SmsLibrary::Load()
{
    // Loaded once per process, whichever object loaded it; looked up once here.
    if (!m_library.isLoaded() && !m_library.load())
        return false;
    if (m_resolved)
        return true;
    // Set before the lookups, so a later Load returns at once without looking anything up again.
    m_resolved = true;
    Resolve(m_library, "Sms_Connection", m_calls.connect);
    Resolve(m_library, "Sms_Disconnection", m_calls.disconnect);
    Resolve(m_library, "Sms_Send", m_calls.send);
    Resolve(m_library, "Sms_LastSendStatus", m_calls.status);
    Resolve(m_library, "Sms_SetPortDevice", m_calls.mapPort);
    Resolve(m_library, "Sms_SetSendTimeout", m_calls.sendTimeout);
    Resolve(m_library, "Sms_CancelSend", m_calls.cancelSend);
    if (!m_calls.send)
        qCWarning(lcSms) << m_library.fileName() << "has no Sms_Send: no alarm message is sent";
    return true;
}
