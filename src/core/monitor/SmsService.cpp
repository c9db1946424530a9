#include "core/monitor/SmsService.h"

#include "core/common/LogFile.h"
#include "core/monitor/AlarmEpisodes.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorLog.h"
#include "core/monitor/SmsIds.h"
#include "core/monitor/SmsModem.h"
#include "core/monitor/SmsQueue.h"
#include "core/monitor/SmsWaitingFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How long the end waits for the sender beyond the wait for the modem: the
// file's last write.
constexpr int kEndWriteMs = 2000;
// And for the modem's thread once the sender is done: it has nothing more to do.
constexpr int kModemQuitMs = 500;
// How long WaitIdle waits at most.
constexpr int kIdleWaitMs = 60000;

} // namespace

SmsService::SmsService(const ProgramFolder& folder, CLogFile& log, int language, QString library, QObject* parent)
    : QObject(parent), m_folder(folder), m_log(log), m_language(language), m_library(library),
      m_clock([] { return QDateTime::currentDateTimeUtc(); }), m_modemThread(std::make_unique<QThread>()), m_senderThread(std::make_unique<QThread>()),
      m_modem(std::make_unique<SmsModem>())
{
    // Before the sender's thread runs, the queue is nobody else's: what the
    // last run left is taken in here, so that the alarm episodes know of it
    // before the first record is checked.
    SmsQueue queue(SmsWaitingFile::DefaultPath(folder));
    const SmsQueue::Restored restored = queue.Restore(QDateTime::currentDateTimeUtc());
    if (!restored.problem.isEmpty()) {
        if (!restored.aside.isEmpty())
            m_log.WriteLog(LoadResString(SmsIds::kStrSmsKeptAside, m_language)
                               .arg(queue.Path(), restored.problem, restored.aside, QString::number(restored.entries)));
        else
            m_log.WriteLog(LoadResString(SmsIds::kStrSmsKeptUnreadable, m_language)
                               .arg(queue.Path(), restored.problem + u"; "_s + restored.asideError));
    }
    m_kept = restored.messages;
    QStringList numbers;
    for (const AlarmMessage& message : m_kept)
        numbers.append(message.number);
    LogNumbers(m_log, m_language, SmsIds::kStrSmsRestored, numbers);

    m_sender = std::make_unique<SmsSender>(std::move(queue), m_log, m_language, *m_modem);
    connect(m_sender.get(), &SmsSender::Sent, this, &SmsService::Sent);
    connect(m_sender.get(), &SmsSender::Finished, this, &SmsService::OnFinished);
    connect(m_sender.get(), &SmsSender::ConnectFinished, this, &SmsService::OnConnectFinished);
    connect(m_sender.get(), &SmsSender::DisconnectFinished, this, &SmsService::OnDisconnectFinished);
    m_modemThread->setObjectName(u"alarm-sms-modem"_s);
    m_modem->moveToThread(m_modemThread.get());
    m_senderThread->setObjectName(u"alarm-sms-sender"_s);
    m_sender->moveToThread(m_senderThread.get());
    m_modemThread->start();
    m_senderThread->start();
    ToSender([](SmsSender& sender) { sender.Start(); });
}

SmsService::~SmsService()
{
    // After everything handed over: the sender waits for a call under way
    // (bounded), writes the file and ends its thread.
    ToSender([](SmsSender& sender) { sender.Stop(kEndWaitMs); });
    const bool senderDone = m_senderThread->wait(QDeadlineTimer(kEndWaitMs + kEndWriteMs));
    // A send that still waits for the modem's answer gives up (its message
    // is in the file): nothing of it is left running.
    if (m_library.Entries().cancelSend)
        m_library.Entries().cancelSend();
    m_modemThread->quit();
    const bool modemDone = senderDone && m_modemThread->wait(QDeadlineTimer(kModemQuitMs));
    if (modemDone)
        return;
    // A call into the library that does not come back (a modem silent in
    // the middle of its answer), or a write that hangs: the thread is left
    // to the end of the process, with what it works on.
    qCWarning(lcSms) << "the end does not wait for the alarm SMS"
                     << (senderDone ? "modem, which is still in a call" : "sender, which is still writing");
    (void)m_modem.release();
    (void)m_modemThread.release();
    if (!senderDone) {
        (void)m_sender.release();
        (void)m_senderThread.release();
    }
}

void SmsService::Serve(AlarmEpisodes* episodes)
{
    m_episodes = episodes;
    if (!episodes)
        return;
    episodes->SetRepeatMinutes([this] { return m_settings.repeatMinutes; });
    episodes->SetClearMinutes([this] { return m_settings.clearMinutes; });
    // What the last run left waiting is on its way for the alarms it carries,
    // so that an alarm lasting across the restart goes once to each number.
    episodes->Expect(m_kept);
}

void SmsService::StationDeleted(int FacIndex)
{
    m_deletes.push_back(FacIndex);
    for (AlarmMessage& message : m_kept) {
        if (message.FacIndex != 0)
            message.FacIndex = StationNumberKeepers::Follow(message.FacIndex, FacIndex).value_or(0);
    }
    ToSender([FacIndex](SmsSender& sender) { sender.StationDeleted(FacIndex); });
}

void SmsService::OnFinished(AlarmMessage message, bool sent, quint64 numbering)
{
    // The deletes the sender had not taken yet when it finished the message.
    for (size_t i = numbering; i < m_deletes.size() && message.FacIndex != 0; ++i)
        message.FacIndex = StationNumberKeepers::Follow(message.FacIndex, m_deletes[i]).value_or(0);
    if (m_episodes)
        m_episodes->Finished(message, sent);
    emit Finished(message, sent);
}

void SmsService::ToSender(std::function<void(SmsSender&)> call)
{
    QMetaObject::invokeMethod(
        m_sender.get(), [sender = m_sender.get(), call = std::move(call)] { call(*sender); }, Qt::QueuedConnection);
}

bool SmsService::LoadLibrary()
{
    const bool before = m_library.Resolved();
    if (!m_library.Load())
        return false;
    if (!before)
        ToSender([calls = m_library.Entries()](SmsSender& sender) { sender.SetLibrary(calls); });
    return true;
}

void SmsService::LoadSettings(const QString& path)
{
    SetSettings(SmsIni::Read(path));
}

SmsModem::Port SmsService::PortOf(const SmsSettings& settings) const
{
    return SmsModem::Port{settings.port, settings.baud, ProgramConfig(m_folder).SerialDevice(settings.port).toLocal8Bit()};
}

void SmsService::SetSettings(const SmsSettings& settings)
{
    m_settings = settings;
    for (const QString& number : settings.phones) {
        if (!number.isEmpty() && !IsValidPhoneNumber(number))
            m_log.WriteLog(LoadResString(SmsIds::kStrBadNumber, m_language).replace(u"%s"_s, number));
    }
    ToSender([settings, device = PortOf(settings).device](SmsSender& sender) { sender.SetSettings(settings, device); });
}

void SmsService::SetRetryInterval(int ms)
{
    ToSender([ms](SmsSender& sender) { sender.SetRetryInterval(ms); });
}

void SmsService::SetReportInterval(int ms)
{
    ToSender([ms](SmsSender& sender) { sender.SetReportInterval(ms); });
}

void SmsService::SetClock(Clock clock)
{
    m_clock = clock;
    ToSender([clock = std::move(clock)](SmsSender& sender) { sender.SetClock(clock); });
}

void SmsService::SetSendTimeout(int ms)
{
    ToSender([ms](SmsSender& sender) { sender.SetSendTimeout(ms); });
}

bool SmsService::Connect()
{
    if (!m_library.Loaded() || !m_library.Entries().connect)
        return false;
    m_requests.push_back(Request::Connect);
    m_connectPort = PortOf(m_settings);
    ToSender([port = m_connectPort](SmsSender& sender) { sender.AskConnect(port); });
    return true;
}

void SmsService::OnConnectFinished(int result, const QString& model)
{
    if (!m_requests.empty())
        m_requests.pop_front();
    // No longer closed by the operator, whatever the answer, unless a
    // Disconnect was asked after it.
    m_closedByOperator = std::find(m_requests.begin(), m_requests.end(), Request::Disconnect) != m_requests.end();
    emit ConnectFinished(result, model);
}

bool SmsService::Disconnect()
{
    if (!m_library.Loaded() || !m_library.Entries().disconnect)
        return false;
    m_requests.push_back(Request::Disconnect);
    m_closedByOperator = true;
    ToSender([](SmsSender& sender) { sender.AskDisconnect(); });
    return true;
}

void SmsService::OnDisconnectFinished()
{
    if (!m_requests.empty())
        m_requests.pop_front();
    emit DisconnectFinished();
}

QStringList SmsService::Recipients() const
{
    return m_library.Entries().send ? AlarmNumbers(m_settings) : QStringList();
}

bool SmsService::SendAlarmSms(const AlarmMessage& message)
{
    if (!Recipients().contains(message.number)) {
        LogNumbers(m_log, m_language, SmsIds::kStrSmsDropped, {message.number});
        OnFinished(message, false, m_deletes.size());
        return false;
    }
    ToSender([message, queuedAt = m_clock()](SmsSender& sender) { sender.Take(message, queuedAt); });
    return true;
}

bool SmsService::SendAlarmSms(int FacIndex, const QString& text)
{
    bool queued = false;
    for (const QString& number : Recipients())
        queued = SendAlarmSms(AlarmMessage{0, FacIndex, number, text, 0}) || queued;
    return queued;
}

void SmsService::WaitIdle()
{
    const QDeadlineTimer deadline(kIdleWaitMs);
    bool idle = false;
    while (!idle && !deadline.hasExpired()) {
        QMetaObject::invokeMethod(
            m_sender.get(), [&idle, sender = m_sender.get()] { idle = sender->Idle(); },
            Qt::BlockingQueuedConnection);
        if (!idle)
            QThread::msleep(5);
    }
    QCoreApplication::processEvents();
}
