#include "core/monitor/SmsService.h"

#include "core/common/LogFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorLog.h"
#include "core/monitor/SmsIds.h"
#include "sms/SmsApi.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;

QString SmsService::DefaultLibrary()
{
    const QString beside = QCoreApplication::applicationDirPath() + u"/libsms.so"_s;
    return QFileInfo::exists(beside) ? beside : u"sms"_s;
}

SmsService::SmsService(QString library, QObject* parent)
    : QObject(parent), m_library(library), m_sender(new QObject)
{
    m_thread.setObjectName(u"alarm-sms-sender"_s);
    m_sender->moveToThread(&m_thread);
    m_thread.start();
}

SmsService::~SmsService()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    // A send under way ends first; the wake-ups still queued find nothing to do.
    m_thread.quit();
    m_thread.wait();
    delete m_sender;
    // The library stays loaded: the modem connection is its to keep until the process ends.
}

bool SmsService::LoadLibrary()
{
    return m_library.isLoaded() || m_library.load();
}

void SmsService::LoadSettings(const QString& path)
{
    SetSettings(SmsIni::Read(path));
}

void SmsService::SetSettings(const SmsSettings& settings)
{
    std::lock_guard guard(m_lock);
    m_settings = settings;
}

SmsSettings SmsService::Settings() const
{
    std::lock_guard guard(m_lock);
    return m_settings;
}

QByteArray SmsService::PortDevice(int port)
{
    return ProgramConfig().SerialDevice(port).toLocal8Bit();
}

void SmsService::MapPortDevice(void* mapPort, int port, const QByteArray& device)
{
    if (mapPort && !device.isEmpty())
        reinterpret_cast<Sms_SetPortDeviceFn>(mapPort)(port, device.constData());
}

std::optional<int> SmsService::Connect(QString* model)
{
    auto connect = reinterpret_cast<Sms_ConnectionFn>(m_library.isLoaded() ? m_library.resolve("Sms_Connection") : nullptr);
    if (!connect)
        return std::nullopt;
    const SmsSettings s = Settings();
    MapPortDevice(reinterpret_cast<void*>(m_library.resolve("Sms_SetPortDevice")), s.port, PortDevice(s.port));
    auto output = std::make_unique<std::array<SmsOutputText, SMS_OUTPUT_COUNT>>();
    for (auto& text : *output)
        text[0] = '\0';
    const int result = connect(SMS_IDENTIFICATION, s.port, s.baud, output->data());
    if (model)
        *model = QString::fromUtf8((*output)[0]);
    std::lock_guard guard(m_lock);
    m_modem = result == 1 ? ModemState::Connected : ModemState::Closed;
    return result;
}

bool SmsService::Disconnect()
{
    auto disconnect = reinterpret_cast<Sms_DisconnectionFn>(m_library.isLoaded() ? m_library.resolve("Sms_Disconnection") : nullptr);
    if (!disconnect)
        return false;
    {
        std::lock_guard guard(m_lock);
        m_modem = ModemState::ClosedByOperator;
    }
    disconnect();
    return true;
}

bool SmsService::ClosedByOperator() const
{
    std::lock_guard guard(m_lock);
    return m_modem == ModemState::ClosedByOperator;
}

bool SmsService::SendAlarmSms(int FacIndex, const QString& text)
{
    const SmsSettings s = Settings();
    if (!s.on || !m_library.isLoaded())
        return false;
    Job job;
    job.send = reinterpret_cast<void*>(m_library.resolve("Sms_Send"));
    if (!job.send) {
        qCWarning(lcSms) << m_library.fileName() << "has no Sms_Send: no alarm message sent";
        return false;
    }
    job.connect = reinterpret_cast<void*>(m_library.resolve("Sms_Connection"));
    job.mapPort = reinterpret_cast<void*>(m_library.resolve("Sms_SetPortDevice"));
    job.text = text.toUtf8();
    job.port = s.port;
    job.baud = s.baud;
    job.device = PortDevice(s.port);
    job.station = FacIndex;

    bool queued = false;
    QStringList replaced;
    {
        std::lock_guard guard(m_lock);
        for (const QString& number : s.phones) {
            if (!IsValidPhoneNumber(number))
                continue;
            job.number = number;
            queued = true;
            const auto older = std::find_if(m_queue.begin(), m_queue.end(), [&job](const Job& j) {
                return j.station == job.station && j.number == job.number;
            });
            if (older == m_queue.end()) {
                m_queue.push_back(job);
            } else {
                *older = job;
                replaced.append(number);
            }
        }
    }
    for (const QString& number : replaced)
        CLogFile::WriteLog(LoadResString(SmsIds::kStrSmsReplaced).replace(u"%s"_s, number));
    for (const QString& number : s.phones) {
        if (!number.isEmpty() && !IsValidPhoneNumber(number))
            CLogFile::WriteLog(LoadResString(SmsIds::kStrBadNumber).replace(u"%s"_s, number));
    }
    if (queued)
        QMetaObject::invokeMethod(m_sender, [this] { SendQueued(); }, Qt::QueuedConnection);
    return queued;
}

void SmsService::WaitIdle()
{
    // Every wake-up queued before this call runs first, and each sends until
    // the queue is empty.
    QMetaObject::invokeMethod(m_sender, [] {}, Qt::BlockingQueuedConnection);
}

void SmsService::SendQueued()
{
    for (;;) {
        Job job;
        {
            std::lock_guard guard(m_lock);
            if (m_stop || m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const bool ok = SendOne(job);
        if (ok)
            qCDebug(lcSms) << "alarm of station" << job.station << "sent to" << job.number;
        else
            qCWarning(lcSms) << "alarm of station" << job.station << "not sent to" << job.number;
        CLogFile::WriteLog(LoadResString(ok ? SmsIds::kStrSmsSent : SmsIds::kStrSmsFailed).replace(u"%s"_s, job.number));
        emit Sent(job.number, ok);
    }
}

bool SmsService::SendOne(const Job& job)
{
    bool open = false;
    {
        std::lock_guard guard(m_lock);
        open = m_modem != ModemState::Closed;
    }
    if (!open && job.connect) {
        MapPortDevice(job.mapPort, job.port, job.device);
        auto output = std::make_unique<std::array<SmsOutputText, SMS_OUTPUT_COUNT>>();
        const int result = reinterpret_cast<Sms_ConnectionFn>(job.connect)(SMS_IDENTIFICATION, job.port, job.baud,
                                                                            output->data());
        std::lock_guard guard(m_lock);
        if (result == 1 && m_modem == ModemState::Closed)
            m_modem = ModemState::Connected;
    }
    return reinterpret_cast<Sms_SendFn>(job.send)(job.number.toUtf8().constData(), job.text.constData()) != 0;
}
