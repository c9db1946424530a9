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

namespace {

// "how many, and to whom" of messages given up, for the log.
void LogGivenUp(CLogFile& log, unsigned id, QStringList numbers)
{
    if (numbers.isEmpty())
        return;
    const qsizetype count = numbers.size();
    numbers.removeDuplicates();
    log.WriteLog(LoadResString(id).arg(QString::number(count), numbers.join(u", "_s)));
}

// Whether two messages go to the same number for the same station: a newer
// one takes the older one's place.
bool SameTarget(const AlarmMessage& a, const AlarmMessage& b)
{
    return a.FacIndex == b.FacIndex && a.number == b.number;
}

} // namespace

QString SmsService::DefaultLibrary()
{
    const QString beside = QCoreApplication::applicationDirPath() + u"/libsms.so"_s;
    return QFileInfo::exists(beside) ? beside : u"sms"_s;
}

SmsService::SmsService(const ProgramFolder& folder, CLogFile& log, QString library, QObject* parent)
    : QObject(parent), m_folder(folder), m_log(log), m_library(library), m_sender(new QObject)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kDefaultRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { Wake(true); });
    m_thread.setObjectName(u"alarm-sms-sender"_s);
    m_sender->moveToThread(&m_thread);
    m_thread.start();
}

SmsService::~SmsService()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    // A send under way ends first (and is booked); the wake-ups still queued
    // find nothing to do.
    m_thread.quit();
    m_thread.wait();
    delete m_sender;
    QStringList left;
    for (const Job& job : m_queue)
        left.append(job.message.number);
    LogGivenUp(m_log, SmsIds::kStrSmsLeftAtEnd, left);
    // The library stays loaded: the modem connection is its to keep until the process ends.
}

bool SmsService::LoadLibrary()
{
    if (!m_library.isLoaded() && !m_library.load())
        return false;
    std::lock_guard guard(m_lock);
    if (m_resolved)
        return true;
    m_resolved = true;
    m_send = reinterpret_cast<void*>(m_library.resolve("Sms_Send"));
    m_connect = reinterpret_cast<void*>(m_library.resolve("Sms_Connection"));
    m_mapPort = reinterpret_cast<void*>(m_library.resolve("Sms_SetPortDevice"));
    if (!m_send)
        qCWarning(lcSms) << m_library.fileName() << "has no Sms_Send: no alarm message is sent";
    return true;
}

void SmsService::LoadSettings(const QString& path)
{
    SetSettings(SmsIni::Read(path));
}

void SmsService::SetSettings(const SmsSettings& settings)
{
    const QByteArray device = PortDevice(settings.port);
    std::vector<AlarmMessage> dropped;
    {
        std::lock_guard guard(m_lock);
        m_settings = settings;
        m_device = device;
        const QStringList wanted = RecipientsLocked();
        // One in the worker's hands is given up when it fails.
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (it->sending || wanted.contains(it->message.number)) {
                ++it;
                continue;
            }
            dropped.push_back(it->message);
            it = m_queue.erase(it);
        }
    }
    for (const QString& number : settings.phones) {
        if (!number.isEmpty() && !IsValidPhoneNumber(number))
            m_log.WriteLog(LoadResString(SmsIds::kStrBadNumber).replace(u"%s"_s, number));
    }
    QStringList numbers;
    for (const AlarmMessage& message : dropped)
        numbers.append(message.number);
    LogGivenUp(m_log, SmsIds::kStrSmsDropped, numbers);
    for (const AlarmMessage& message : dropped)
        emit Finished(message, false);
}

SmsSettings SmsService::Settings() const
{
    std::lock_guard guard(m_lock);
    return m_settings;
}

void SmsService::SetRetryInterval(int ms)
{
    m_retry.setInterval(ms);
}

QByteArray SmsService::PortDevice(int port) const
{
    return ProgramConfig(m_folder).SerialDevice(port).toLocal8Bit();
}

int SmsService::OpenModem(const Modem& modem, QString* model)
{
    // The library is given the device of the port when it asks for one.
    if (modem.mapPort && !modem.device.isEmpty())
        reinterpret_cast<Sms_SetPortDeviceFn>(modem.mapPort)(modem.port, modem.device.constData());
    auto output = std::make_unique<std::array<SmsOutputText, SMS_OUTPUT_COUNT>>();
    for (auto& text : *output)
        text[0] = '\0';
    const int result = reinterpret_cast<Sms_ConnectionFn>(modem.connect)(SMS_IDENTIFICATION, modem.port, modem.baud,
                                                                         output->data());
    if (model)
        *model = QString::fromUtf8((*output)[0]);
    return result;
}

std::optional<int> SmsService::Connect(QString* model)
{
    // Written on this thread only.
    if (!m_library.isLoaded() || !m_connect)
        return std::nullopt;
    const SmsSettings s = Settings();
    Modem modem;
    modem.port = s.port;
    modem.baud = s.baud;
    modem.device = PortDevice(s.port);
    modem.connect = m_connect;
    modem.mapPort = m_mapPort;
    const int result = OpenModem(modem, model);
    {
        std::lock_guard guard(m_lock);
        m_device = modem.device;
        m_modem = result == 1 ? ModemState::Connected : ModemState::Closed;
    }
    if (result == 1)
        Wake(true);
    else if (Waiting() > 0 && !m_retry.isActive())
        m_retry.start();   // no longer closed by the operator: what waits is tried again in time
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

QStringList SmsService::Recipients() const
{
    std::lock_guard guard(m_lock);
    return RecipientsLocked();
}

QStringList SmsService::RecipientsLocked() const
{
    QStringList numbers;
    if (!m_settings.on || !m_send)
        return numbers;
    for (const QString& number : m_settings.phones) {
        if (IsValidPhoneNumber(number) && !numbers.contains(number))
            numbers.append(number);
    }
    return numbers;
}

bool SmsService::SendAlarmSms(const AlarmMessage& message)
{
    bool queued = false;
    std::optional<AlarmMessage> replaced;
    {
        std::lock_guard guard(m_lock);
        if (RecipientsLocked().contains(message.number)) {
            queued = true;
            Job job;
            job.serial = ++m_serial;
            job.message = message;
            const auto older = std::find_if(m_queue.begin(), m_queue.end(), [&message](const Job& j) {
                return !j.sending && SameTarget(j.message, message);
            });
            if (older == m_queue.end()) {
                m_queue.push_back(job);
            } else {
                // It takes the older one's place, and its turn for a retry.
                replaced = older->message;
                job.failed = older->failed;
                *older = job;
            }
        }
    }
    if (!queued) {
        LogGivenUp(m_log, SmsIds::kStrSmsDropped, {message.number});
        emit Finished(message, false);
        return false;
    }
    if (replaced) {
        m_log.WriteLog(LoadResString(SmsIds::kStrSmsReplaced).replace(u"%s"_s, replaced->number));
        emit Finished(*replaced, false);
    }
    Wake(false);
    return true;
}

bool SmsService::SendAlarmSms(int FacIndex, const QString& text)
{
    bool queued = false;
    for (const QString& number : Recipients())
        queued = SendAlarmSms(AlarmMessage{0, FacIndex, number, text, 0}) || queued;
    return queued;
}

int SmsService::Waiting() const
{
    std::lock_guard guard(m_lock);
    return int(m_queue.size());
}

void SmsService::Wake(bool retry)
{
    {
        std::lock_guard guard(m_lock);
        if (m_queue.empty())
            return;
        m_wakeRetry = m_wakeRetry || retry;
        if (m_wake)
            return;
        m_wake = true;
    }
    QMetaObject::invokeMethod(m_sender, [this] { SendQueued(); }, Qt::QueuedConnection);
}

void SmsService::WaitIdle()
{
    // Every wake-up queued before this call runs first.
    QMetaObject::invokeMethod(m_sender, [] {}, Qt::BlockingQueuedConnection);
}

void SmsService::SendQueued()
{
    bool retry = false;
    quint64 pass = 0;
    {
        std::lock_guard guard(m_lock);
        m_wake = false;
        retry = m_wakeRetry;
        m_wakeRetry = false;
        pass = ++m_pass;
    }
    Job job;
    Modem modem;
    // Once the modem cannot be reached, the rest of the pass is not tried.
    std::optional<Outcome> down;
    while (TakeNext(pass, retry, job, modem)) {
        const Outcome outcome = down ? *down : SendOne(job, modem);
        if (outcome == Outcome::Unreachable || outcome == Outcome::Closed)
            down = outcome;
        // The modem works again: what failed before goes now too.
        if (outcome == Outcome::Sent)
            retry = true;
        Settle(job, outcome);
    }
    bool arm = false;
    {
        std::lock_guard guard(m_lock);
        arm = !m_stop && m_modem != ModemState::ClosedByOperator
            && std::any_of(m_queue.begin(), m_queue.end(), [](const Job& j) { return j.failed; });
    }
    if (arm)
        QMetaObject::invokeMethod(this, [this] { if (!m_retry.isActive()) m_retry.start(); }, Qt::QueuedConnection);
}

bool SmsService::TakeNext(quint64 pass, bool retry, Job& job, Modem& modem)
{
    std::lock_guard guard(m_lock);
    if (m_stop)
        return false;
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [pass, retry](const Job& j) {
        return !j.sending && j.pass != pass && (retry || !j.failed);
    });
    if (it == m_queue.end())
        return false;
    it->sending = true;
    it->pass = pass;
    job = *it;
    modem.port = m_settings.port;
    modem.baud = m_settings.baud;
    modem.device = m_device;
    modem.open = m_modem == ModemState::Connected;
    modem.closedByOperator = m_modem == ModemState::ClosedByOperator;
    modem.send = m_send;
    modem.connect = m_connect;
    modem.mapPort = m_mapPort;
    return true;
}

SmsService::Outcome SmsService::SendOne(const Job& job, const Modem& modem)
{
    if (modem.closedByOperator)
        return Outcome::Closed;
    if (!modem.open && modem.connect) {
        if (OpenModem(modem) != 1)
            return Outcome::Unreachable;
        std::lock_guard guard(m_lock);
        if (m_modem == ModemState::Closed)
            m_modem = ModemState::Connected;
    }
    const bool ok = reinterpret_cast<Sms_SendFn>(modem.send)(job.message.number.toUtf8().constData(),
                                                             job.message.text.toUtf8().constData()) != 0;
    return ok ? Outcome::Sent : Outcome::Failed;
}

void SmsService::Settle(const Job& job, Outcome outcome)
{
    const AlarmMessage& message = job.message;
    bool first = false;
    bool replaced = false;
    bool dropped = false;
    {
        std::lock_guard guard(m_lock);
        const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&job](const Job& j) { return j.serial == job.serial; });
        if (outcome == Outcome::Sent) {
            m_queue.erase(it);
        } else {
            it->sending = false;
            first = !it->failed;
            it->failed = true;
            // A modem that fails a send may have gone away: the next try opens it anew.
            if (outcome == Outcome::Failed && m_modem == ModemState::Connected)
                m_modem = ModemState::Closed;
            // A newer one came for the station and number while this one was being tried.
            replaced = std::any_of(m_queue.begin(), m_queue.end(), [&job](const Job& j) {
                return j.serial != job.serial && SameTarget(j.message, job.message);
            });
            dropped = !replaced && !RecipientsLocked().contains(message.number);
            if (replaced || dropped)
                m_queue.erase(it);
        }
    }
    if (outcome == Outcome::Sent) {
        qCDebug(lcSms) << "alarm of station" << message.FacIndex << "sent to" << message.number;
        m_log.WriteLog(LoadResString(SmsIds::kStrSmsSent).replace(u"%s"_s, message.number));
        emit Sent(message.number, true);
        emit Finished(message, true);
        return;
    }
    if (first) {
        qCWarning(lcSms) << "alarm of station" << message.FacIndex << "not sent to" << message.number;
        const unsigned id = outcome == Outcome::Closed ? SmsIds::kStrSmsWaitsForConnect : SmsIds::kStrSmsFailed;
        m_log.WriteLog(LoadResString(id).replace(u"%s"_s, message.number));
        emit Sent(message.number, false);
    }
    if (replaced)
        m_log.WriteLog(LoadResString(SmsIds::kStrSmsReplaced).replace(u"%s"_s, message.number));
    if (dropped)
        LogGivenUp(m_log, SmsIds::kStrSmsDropped, {message.number});
    if (replaced || dropped)
        emit Finished(message, false);
}
