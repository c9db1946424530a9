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

// "how many, and to whom" of messages, for the log.
void LogCounted(CLogFile& log, int language, unsigned id, QStringList numbers)
{
    if (numbers.isEmpty())
        return;
    const qsizetype count = numbers.size();
    numbers.removeDuplicates();
    log.WriteLog(LoadResString(id, language).arg(QString::number(count), numbers.join(u", "_s)));
}

// The valid numbers of the settings, each once, while alerts are on.
QStringList WantedNumbers(const SmsSettings& settings)
{
    QStringList numbers;
    if (!settings.on)
        return numbers;
    for (const QString& number : settings.phones) {
        if (IsValidPhoneNumber(number) && !numbers.contains(number))
            numbers.append(number);
    }
    return numbers;
}

// Messages of a station that are made of alarm lines can be joined.
bool CanJoin(const AlarmMessage& newer, const AlarmMessage& older)
{
    return newer.SameTarget(older) && newer.HasParts() && older.HasParts();
}

} // namespace

QString SmsService::DefaultLibrary()
{
    const QString beside = QCoreApplication::applicationDirPath() + u"/libsms.so"_s;
    return QFileInfo::exists(beside) ? beside : u"sms"_s;
}

SmsService::SmsService(const ProgramFolder& folder, CLogFile& log, int language, QString library, QObject* parent)
    : QObject(parent), m_folder(folder), m_log(log), m_language(language), m_library(library),
      m_waitingFile(SmsWaitingFile::DefaultPath(folder)), m_clock([] { return QDateTime::currentDateTimeUtc(); }),
      m_sender(new QObject)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kDefaultRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { Wake(true); });
    m_report.setInterval(kDefaultReportMs);
    connect(&m_report, &QTimer::timeout, this, &SmsService::ReportWaiting);
    Restore();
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
    // A send under way ends first (and is booked); the wake-ups and requests
    // still queued are not done.
    m_thread.quit();
    m_thread.wait();
    delete m_sender;
    QStringList left;
    bool kept = true;
    bool close = false;
    {
        std::lock_guard guard(m_lock);
        for (const Job& job : m_queue)
            left.append(job.message.number);
        kept = SaveLocked();
        close = m_closesPending > 0 && m_disconnect;
    }
    // The operator's last word was to close the modem.
    if (close)
        reinterpret_cast<Sms_DisconnectionFn>(m_disconnect)();
    LogCounted(m_log, m_language, kept ? SmsIds::kStrSmsLeftAtEnd : SmsIds::kStrSmsLostAtEnd, left);
    // The library stays loaded: the modem connection is its to keep until the process ends.
}

void SmsService::Restore()
{
    std::vector<SmsWaitingFile::Entry> entries;
    QString error;
    if (!m_waitingFile.Read(entries, &error))
        m_log.WriteLog(LoadResString(SmsIds::kStrSmsKeptUnreadable, m_language).arg(m_waitingFile.Path(), error));
    QStringList numbers;
    for (const SmsWaitingFile::Entry& entry : entries) {
        Job job;
        job.serial = ++m_serial;
        job.message = entry.message;
        job.queuedAt = entry.queuedAt.isValid() ? entry.queuedAt : m_clock();
        m_queue.push_back(job);
        numbers.append(entry.message.number);
    }
    LogCounted(m_log, m_language, SmsIds::kStrSmsRestored, numbers);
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
    m_status = reinterpret_cast<void*>(m_library.resolve("Sms_LastSendStatus"));
    m_connect = reinterpret_cast<void*>(m_library.resolve("Sms_Connection"));
    m_disconnect = reinterpret_cast<void*>(m_library.resolve("Sms_Disconnection"));
    m_mapPort = reinterpret_cast<void*>(m_library.resolve("Sms_SetPortDevice"));
    m_sendTimeout = reinterpret_cast<void*>(m_library.resolve("Sms_SetSendTimeout"));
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
        // Also when the library is missing: what waits from the last run may
        // go once it is there.
        const QStringList wanted = WantedNumbers(settings);
        // One in the worker's hands is given up when it fails.
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (it->sending || wanted.contains(it->message.number)) {
                ++it;
                continue;
            }
            dropped.push_back(it->message);
            it = m_queue.erase(it);
        }
        if (!dropped.empty())
            SaveLocked();
    }
    for (const QString& number : settings.phones) {
        if (!number.isEmpty() && !IsValidPhoneNumber(number))
            m_log.WriteLog(LoadResString(SmsIds::kStrBadNumber, m_language).replace(u"%s"_s, number));
    }
    QStringList numbers;
    for (const AlarmMessage& message : dropped)
        numbers.append(message.number);
    LogCounted(m_log, m_language, SmsIds::kStrSmsDropped, numbers);
    for (const AlarmMessage& message : dropped)
        emit Finished(message, false);
    Wake(false);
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

void SmsService::SetReportInterval(int ms)
{
    m_report.setInterval(ms);
}

void SmsService::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

void SmsService::SetSendTimeout(int ms)
{
    void* set = nullptr;
    {
        std::lock_guard guard(m_lock);
        set = m_sendTimeout;
    }
    // The library's lock may be held by a send.
    if (set)
        QMetaObject::invokeMethod(m_sender, [set, ms] { reinterpret_cast<Sms_SetSendTimeoutFn>(set)(ms); },
                                  Qt::QueuedConnection);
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

SmsService::Modem SmsService::ModemLocked() const
{
    Modem modem;
    modem.port = m_settings.port;
    modem.baud = m_settings.baud;
    modem.device = m_device;
    modem.open = m_modem == ModemState::Connected;
    modem.closedByOperator = m_modem == ModemState::ClosedByOperator;
    modem.send = m_send;
    modem.status = m_status;
    modem.connect = m_connect;
    modem.mapPort = m_mapPort;
    return modem;
}

bool SmsService::Connect()
{
    if (!m_library.isLoaded())
        return false;
    const QByteArray device = PortDevice(Settings().port);
    Modem modem;
    quint64 request = 0;
    {
        std::lock_guard guard(m_lock);
        if (!m_connect)
            return false;
        m_device = device;
        modem = ModemLocked();
        request = ++m_request;
        ++m_requestsPending;
    }
    QMetaObject::invokeMethod(m_sender, [this, modem, request] { RunConnect(modem, request); }, Qt::QueuedConnection);
    return true;
}

void SmsService::RunConnect(const Modem& modem, quint64 request)
{
    {
        // The program ends: its modem is not opened any more.
        std::lock_guard guard(m_lock);
        if (m_stop) {
            --m_requestsPending;
            return;
        }
    }
    QString model;
    const int result = OpenModem(modem, &model);
    {
        std::lock_guard guard(m_lock);
        --m_requestsPending;
        // A later request (a Disconnect) has the last word.
        if (request == m_request)
            m_modem = result == 1 ? ModemState::Connected : ModemState::Closed;
    }
    QMetaObject::invokeMethod(this, [this, result, model] { OnConnectAnswer(result, model); }, Qt::QueuedConnection);
}

void SmsService::OnConnectAnswer(int result, const QString& model)
{
    if (result == 1)
        Wake(true);
    else
        ArmTimers();   // no longer closed by the operator: what waits is tried again in time
    emit ConnectFinished(result, model);
}

bool SmsService::Disconnect()
{
    {
        std::lock_guard guard(m_lock);
        if (!m_library.isLoaded() || !m_disconnect)
            return false;
        m_modem = ModemState::ClosedByOperator;
        ++m_request;
        ++m_requestsPending;
        ++m_closesPending;
    }
    QMetaObject::invokeMethod(m_sender, [this] { RunDisconnect(); }, Qt::QueuedConnection);
    return true;
}

void SmsService::RunDisconnect()
{
    void* disconnect = nullptr;
    {
        std::lock_guard guard(m_lock);
        disconnect = m_disconnect;
    }
    reinterpret_cast<Sms_DisconnectionFn>(disconnect)();
    {
        std::lock_guard guard(m_lock);
        --m_requestsPending;
        --m_closesPending;
    }
    QMetaObject::invokeMethod(this, [this] { emit DisconnectFinished(); }, Qt::QueuedConnection);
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
    return m_send ? WantedNumbers(m_settings) : QStringList();
}

bool SmsService::SendAlarmSms(const AlarmMessage& message)
{
    bool queued = false;
    bool joined = false;
    const QDateTime now = m_clock();
    {
        std::lock_guard guard(m_lock);
        if (RecipientsLocked().contains(message.number)) {
            queued = true;
            Job job;
            job.message = message;
            job.queuedAt = now;
            joined = QueueLocked(job);
            // On the disk before anything can say that it waits.
            SaveLocked();
        }
    }
    if (!queued) {
        LogCounted(m_log, m_language, SmsIds::kStrSmsDropped, {message.number});
        emit Finished(message, false);
        return false;
    }
    if (joined)
        qCDebug(lcSms) << "alarm of station" << message.FacIndex << "to" << message.number << "joins the one that waits";
    Wake(false);
    return true;
}

bool SmsService::QueueLocked(Job job)
{
    const auto older = std::find_if(m_queue.begin(), m_queue.end(), [&job](const Job& j) {
        return !j.sending && CanJoin(job.message, j.message);
    });
    if (older == m_queue.end()) {
        job.serial = ++m_serial;
        m_queue.push_back(job);
        return false;
    }
    // It carries the older one's lines too, and takes its turn for a retry
    // and its waiting time.
    older->message = job.message.JoinedWith(older->message);
    older->queuedAt = std::min(older->queuedAt, job.queuedAt);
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

bool SmsService::SaveLocked()
{
    std::vector<SmsWaitingFile::Entry> entries;
    entries.reserve(m_queue.size());
    for (const Job& job : m_queue)
        entries.push_back({job.message, job.queuedAt});
    QString error;
    const bool saved = m_waitingFile.Write(entries, &error);
    // Told once while it lasts: the messages still go while the program runs.
    if (!saved && !m_saveFailing) {
        qCWarning(lcSms) << "waiting alarm messages not kept in" << m_waitingFile.Path() << error;
        m_log.WriteLog(LoadResString(SmsIds::kStrSmsNotKept, m_language).arg(m_waitingFile.Path(), error));
    }
    m_saveFailing = !saved;
    return saved;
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
    // Every wake-up and request queued before this call runs first.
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
    QMetaObject::invokeMethod(this, [this] { ArmTimers(); }, Qt::QueuedConnection);
}

void SmsService::ArmTimers()
{
    bool waiting = false;
    bool retry = false;
    {
        std::lock_guard guard(m_lock);
        // Not only those that failed: a pass cut short by the operator's
        // Connect or Disconnect leaves some untried, and a Connect that fails
        // wakes nothing.
        waiting = !m_queue.empty();
        retry = waiting && !m_stop && m_modem != ModemState::ClosedByOperator;
    }
    if (retry && !m_retry.isActive())
        m_retry.start();
    if (waiting && !m_report.isActive())
        m_report.start();
}

void SmsService::ReportWaiting()
{
    qsizetype count = 0;
    QDateTime oldest;
    {
        std::lock_guard guard(m_lock);
        count = qsizetype(m_queue.size());
        for (const Job& job : m_queue) {
            if (!oldest.isValid() || job.queuedAt < oldest)
                oldest = job.queuedAt;
        }
    }
    if (count == 0) {
        m_report.stop();
        return;
    }
    const qint64 minutes = std::max<qint64>(0, oldest.secsTo(m_clock()) / 60);
    m_log.WriteLog(LoadResString(SmsIds::kStrSmsStillWaiting, m_language)
                       .arg(QString::number(count), QString::number(minutes / 60), QString::number(minutes % 60)));
}

bool SmsService::TakeNext(quint64 pass, bool retry, Job& job, Modem& modem)
{
    std::lock_guard guard(m_lock);
    // The operator's Connect or Disconnect goes first; it wakes the sending again.
    if (m_stop || m_requestsPending > 0)
        return false;
    const auto it = std::find_if(m_queue.begin(), m_queue.end(), [pass, retry](const Job& j) {
        return !j.sending && j.pass != pass && (retry || !j.failed);
    });
    if (it == m_queue.end())
        return false;
    it->sending = true;
    it->pass = pass;
    job = *it;
    modem = ModemLocked();
    return true;
}

SmsService::Outcome SmsService::SendOne(const Job& job, const Modem& modem)
{
    if (modem.closedByOperator)
        return Outcome::Closed;
    // Kept from the last run while the library is missing.
    if (!modem.send)
        return Outcome::Failed;
    if (!modem.open && modem.connect) {
        if (OpenModem(modem) != 1)
            return Outcome::Unreachable;
        std::lock_guard guard(m_lock);
        if (m_modem == ModemState::Closed)
            m_modem = ModemState::Connected;
    }
    const bool ok = reinterpret_cast<Sms_SendFn>(modem.send)(job.message.number.toUtf8().constData(),
                                                             job.message.text.toUtf8().constData()) != 0;
    if (ok)
        return Outcome::Sent;
    const bool lostAnswer = modem.status
        && reinterpret_cast<Sms_LastSendStatusFn>(modem.status)() == SMS_SEND_UNCONFIRMED;
    return lostAnswer ? Outcome::Unconfirmed : Outcome::Failed;
}

void SmsService::SettleSent(const Job& job)
{
    {
        std::lock_guard guard(m_lock);
        const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&job](const Job& j) { return j.serial == job.serial; });
        m_queue.erase(it);
        SaveLocked();
    }
    const AlarmMessage& message = job.message;
    qCDebug(lcSms) << "alarm of station" << message.FacIndex << "sent to" << message.number;
    m_log.WriteLog(LoadResString(SmsIds::kStrSmsSent, m_language).replace(u"%s"_s, message.number));
    emit Sent(message.number, true);
    emit Finished(message, true);
}

void SmsService::Settle(const Job& job, Outcome outcome)
{
    if (outcome == Outcome::Sent) {
        SettleSent(job);
        return;
    }
    const AlarmMessage& message = job.message;
    bool first = false;
    bool joined = false;
    bool dropped = false;
    {
        std::lock_guard guard(m_lock);
        const auto it = std::find_if(m_queue.begin(), m_queue.end(), [&job](const Job& j) { return j.serial == job.serial; });
        it->sending = false;
        first = !it->failed;
        it->failed = true;
        // A modem that fails a send may have gone away: the next try opens it anew.
        if ((outcome == Outcome::Failed || outcome == Outcome::Unconfirmed) && m_modem == ModemState::Connected)
            m_modem = ModemState::Closed;
        // A newer one came for the station and number while this one was
        // being tried: it carries this one's lines too, and waits with it.
        const auto newer = std::find_if(m_queue.begin(), m_queue.end(), [&job](const Job& j) {
            return j.serial != job.serial && !j.sending && CanJoin(j.message, job.message);
        });
        if (newer != m_queue.end()) {
            newer->message = newer->message.JoinedWith(message);
            newer->queuedAt = std::min(newer->queuedAt, it->queuedAt);
            newer->failed = true;
            joined = true;
        }
        dropped = !joined && !WantedNumbers(m_settings).contains(message.number);
        if (joined || dropped) {
            m_queue.erase(it);
            SaveLocked();
        }
    }
    if (first) {
        qCWarning(lcSms) << "alarm of station" << message.FacIndex << "not sent to" << message.number;
        const unsigned id = outcome == Outcome::Closed      ? SmsIds::kStrSmsWaitsForConnect
            : outcome == Outcome::Unconfirmed ? SmsIds::kStrSmsUnconfirmed
                                              : SmsIds::kStrSmsFailed;
        m_log.WriteLog(LoadResString(id, m_language).replace(u"%s"_s, message.number));
        emit Sent(message.number, false);
    }
    if (dropped) {
        LogCounted(m_log, m_language, SmsIds::kStrSmsDropped, {message.number});
        emit Finished(message, false);
    }
}
