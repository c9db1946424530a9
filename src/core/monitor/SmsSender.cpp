#include "core/monitor/SmsSender.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/MonitorLog.h"
#include "core/monitor/SmsIds.h"
#include "core/registry/StationNumberKeepers.h"

#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The numbers, each once.
QString NumbersText(QStringList numbers)
{
    numbers.removeDuplicates();
    return numbers.join(u", "_s);
}

} // namespace

void LogNumbers(CLogFile& log, int language, unsigned id, QStringList numbers)
{
    if (numbers.isEmpty())
        return;
    log.WriteLog(LoadResString(id, language).arg(QString::number(numbers.size()), NumbersText(numbers)));
}

SmsSender::SmsSender(SmsQueue queue, CLogFile& log, int language, SmsModem& modem, QObject* parent)
    : QObject(parent), m_queue(std::move(queue)), m_log(log), m_language(language), m_modem(modem),
      m_clock([] { return QDateTime::currentDateTimeUtc(); }), m_retry(this), m_report(this), m_endWait(this),
      m_waiting(m_queue.Size())
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kDefaultRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &SmsSender::Retry);
    m_report.setInterval(kDefaultReportMs);
    connect(&m_report, &QTimer::timeout, this, &SmsSender::ReportWaiting);
    m_endWait.setSingleShot(true);
    connect(&m_endWait, &QTimer::timeout, this, &SmsSender::Finish);
    // Across threads: each answer comes as an event of the sender's loop.
    connect(&m_modem, &SmsModem::Opened, this, &SmsSender::OnOpened);
    connect(&m_modem, &SmsModem::SendDone, this, &SmsSender::OnSendDone);
    connect(&m_modem, &SmsModem::Closed, this, &SmsSender::OnClosed);
}

void SmsSender::Start()
{
    // What could be read of a damaged file, or messages joined, go into the
    // file anew; they are tried once the settings are there.
    Flush();
}

void SmsSender::Take(const AlarmMessage& message, const QDateTime& queuedAt)
{
    if (m_queue.Add(message, queuedAt))
        qCDebug(lcSms) << "alarm of station" << message.FacIndex << "to" << message.number << "joins the one that waits";
    m_waiting = m_queue.Size();
    // Written once for everything handed over until then, and before it is tried.
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushPosted = false;
            Flush();
            Step();
        },
        Qt::QueuedConnection);
}

QStringList SmsSender::Wanted() const
{
    return m_settings ? AlarmNumbers(*m_settings) : QStringList();
}

void SmsSender::SetSettings(const SmsSettings& settings, const QByteArray& device)
{
    m_settings = settings;
    m_port = SmsModem::Port{settings.port, settings.baud, device};
    // Also when the library is missing: what waits from the last run may go
    // once it is there.
    GiveUp(m_queue.DropAllBut(Wanted()), SmsIds::kStrSmsDropped);
    Step();
}

void SmsSender::SetLibrary(const SmsLibrary::Calls& calls)
{
    m_calls = calls;
    // What waited for the library goes now.
    m_queue.ClearFailed();
    Step();
}

void SmsSender::AskConnect(const SmsModem::Port& port)
{
    m_port = port;
    m_state.Ask(SmsModemState::Request::Connect);
    Step();
}

void SmsSender::AskDisconnect()
{
    m_state.Ask(SmsModemState::Request::Disconnect);
    Step();
}

void SmsSender::SetRetryInterval(int ms)
{
    m_retry.setInterval(ms);
}

void SmsSender::SetReportInterval(int ms)
{
    m_report.setInterval(ms);
}

void SmsSender::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

void SmsSender::SetSendTimeout(int ms)
{
    ToModem([calls = m_calls, ms](SmsModem& modem) { modem.SetSendTimeout(calls, ms); });
}

void SmsSender::ToModem(std::function<void(SmsModem&)> call)
{
    QMetaObject::invokeMethod(
        &m_modem, [modem = &m_modem, call = std::move(call)] { call(*modem); }, Qt::QueuedConnection);
}

void SmsSender::Step()
{
    while (!m_finished) {
        const SmsModemState::Step step = m_state.Next(m_settings && !m_ending && !m_flushPosted && m_queue.HasNext());
        switch (step) {
        case SmsModemState::Step::Wait:
            if (m_ending && !m_state.Busy() && !m_state.HasRequests())
                Finish();
            else if (!m_state.Busy())
                ArmTimers();
            return;
        case SmsModemState::Step::Connect:
            m_state.Begin(step);
            ToModem([calls = m_calls, port = m_port](SmsModem& modem) { modem.Open(calls, port); });
            return;
        case SmsModemState::Step::Disconnect:
            m_state.Begin(step);
            ToModem([calls = m_calls](SmsModem& modem) { modem.Close(calls); });
            return;
        case SmsModemState::Step::HoldBack:
            Settle(*m_queue.Take(), Outcome::HeldBack);
            continue;
        case SmsModemState::Step::Open:
        case SmsModemState::Step::Send:
            if (BeginMessage(step))
                return;
            continue;
        }
    }
}

bool SmsSender::BeginMessage(SmsModemState::Step step)
{
    // Kept from the last run while the library is missing.
    if (!m_calls.send) {
        Settle(*m_queue.Take(), Outcome::Failed);
        return false;
    }
    m_state.Begin(step);
    if (step == SmsModemState::Step::Open) {
        // A library that needs no opening sends at once.
        if (!m_calls.connect) {
            m_state.Opened(true);
            return false;
        }
        ToModem([calls = m_calls, port = m_port](SmsModem& modem) { modem.Open(calls, port); });
        return true;
    }
    m_onItsWay = m_queue.Take();
    ToModem([calls = m_calls, job = *m_onItsWay](SmsModem& modem) {
        modem.Send(calls, job.serial, job.message.number, job.message.text);
    });
    return true;
}

void SmsSender::OnOpened(int result, const QString& model)
{
    if (m_finished)
        return;
    const bool forOperator = m_state.ForOperator();
    m_state.Opened(result == 1);
    if (forOperator) {
        // Once connected, what waits is tried at once; else again in time.
        if (result == 1)
            m_queue.ClearFailed();
        emit ConnectFinished(result, model);
    } else if (result != 1) {
        // The rest is not tried either while the modem cannot be reached;
        // those failing for the first time are told in one line.
        QStringList first;
        while (const std::optional<SmsQueue::Job> job = m_queue.Take()) {
            if (SettleFailed(*job, Outcome::Unreachable, false))
                first.append(job->message.number);
        }
        if (first.size() == 1)
            m_log.WriteLog(LoadResString(SmsIds::kStrSmsFailed, m_language).replace(u"%s"_s, first.front()));
        else
            LogNumbers(m_log, m_language, SmsIds::kStrSmsFailedMany, first);
    }
    Step();
}

void SmsSender::OnSendDone(quint64 serial, int status)
{
    if (m_finished || !m_onItsWay || m_onItsWay->serial != serial)
        return;
    const SmsQueue::Job job = *m_onItsWay;
    m_onItsWay.reset();
    const Outcome outcome = status == SMS_SEND_TAKEN   ? Outcome::Sent
        : status == SMS_SEND_UNCONFIRMED              ? Outcome::Unconfirmed
        : status == SMS_SEND_INVALID                  ? Outcome::Refused
                                                      : Outcome::Failed;
    // A modem that fails a send may have gone away: the next try opens it
    // anew. One that refused a text it can never send is still there.
    m_state.SendDone(outcome == Outcome::Sent || outcome == Outcome::Refused);
    // The modem works again: what failed before goes now too.
    if (outcome == Outcome::Sent)
        m_queue.ClearFailed();
    Settle(job, outcome);
    Step();
}

void SmsSender::OnClosed()
{
    if (m_finished)
        return;
    m_state.Closed();
    emit DisconnectFinished();
    Step();
}

void SmsSender::Settle(const SmsQueue::Job& job, Outcome outcome)
{
    const AlarmMessage& message = job.message;
    if (outcome != Outcome::Sent && outcome != Outcome::Refused) {
        SettleFailed(job, outcome);
        return;
    }
    m_queue.Remove(job.serial);
    Flush();
    if (outcome == Outcome::Sent) {
        qCDebug(lcSms) << "alarm of station" << message.FacIndex << "sent to" << message.number;
        m_log.WriteLog(LoadResString(SmsIds::kStrSmsSent, m_language).replace(u"%s"_s, message.number));
    } else {
        qCWarning(lcSms) << "alarm of station" << message.FacIndex << "to" << message.number
                         << "given up: the library cannot send it";
        m_log.WriteLog(LoadResString(SmsIds::kStrSmsRefused, m_language).replace(u"%s"_s, message.number));
    }
    emit Sent(message.number, outcome == Outcome::Sent);
    emit Finished(message, outcome == Outcome::Sent, m_numbering);
}

bool SmsSender::SettleFailed(const SmsQueue::Job& job, Outcome outcome, bool log)
{
    const AlarmMessage& message = job.message;
    const bool first = m_queue.Failed(job.serial);
    // Its number was removed while it was on its way.
    const std::optional<AlarmMessage> dropped = m_queue.DropIfNotFor(job.serial, Wanted());
    Flush();
    if (first) {
        qCWarning(lcSms) << "alarm of station" << message.FacIndex << "not sent to" << message.number;
        const unsigned id = outcome == Outcome::HeldBack ? SmsIds::kStrSmsWaitsForConnect
            : outcome == Outcome::Unconfirmed           ? SmsIds::kStrSmsUnconfirmed
                                                        : SmsIds::kStrSmsFailed;
        if (log)
            m_log.WriteLog(LoadResString(id, m_language).replace(u"%s"_s, message.number));
        emit Sent(message.number, false);
    }
    if (dropped)
        GiveUp({*dropped}, SmsIds::kStrSmsDropped);
    return first;
}

void SmsSender::GiveUp(const std::vector<AlarmMessage>& messages, unsigned textId)
{
    if (messages.empty())
        return;
    Flush();
    QStringList numbers;
    for (const AlarmMessage& message : messages)
        numbers.append(message.number);
    LogNumbers(m_log, m_language, textId, numbers);
    for (const AlarmMessage& message : messages)
        emit Finished(message, false, m_numbering);
}

void SmsSender::StationDeleted(int FacIndex)
{
    m_queue.StationDeleted(FacIndex);
    if (m_onItsWay && m_onItsWay->message.FacIndex != 0)
        m_onItsWay->message.FacIndex = StationNumberKeepers::Follow(m_onItsWay->message.FacIndex, FacIndex).value_or(0);
    ++m_numbering;
    Flush();
}

bool SmsSender::Flush()
{
    m_waiting = m_queue.Size();
    if (!m_queue.Dirty())
        return true;
    QString error;
    const bool saved = m_queue.Save(&error);
    // Told once while it lasts: the messages still go while the program runs.
    if (!saved && !m_saveFailing) {
        qCWarning(lcSms) << "waiting alarm messages not kept in" << m_queue.Path() << error;
        m_log.WriteLog(LoadResString(SmsIds::kStrSmsNotKept, m_language).arg(m_queue.Path(), error));
    }
    m_saveFailing = !saved;
    return saved;
}

void SmsSender::ArmTimers()
{
    // Not only those that failed: a Connect that fails wakes nothing.
    const bool waiting = !m_queue.Empty();
    if (waiting && !m_ending && !m_state.ClosedByOperator() && !m_retry.isActive())
        m_retry.start();
    if (waiting && !m_ending && !m_report.isActive())
        m_report.start();
}

void SmsSender::Retry()
{
    m_queue.ClearFailed();
    Step();
}

void SmsSender::ReportWaiting()
{
    if (m_queue.Empty()) {
        m_report.stop();
        return;
    }
    const qint64 minutes = std::max<qint64>(0, m_queue.OldestQueuedAt().secsTo(m_clock()) / 60);
    m_log.WriteLog(LoadResString(SmsIds::kStrSmsStillWaiting, m_language)
                       .arg(QString::number(m_queue.Size()), QString::number(minutes / 60),
                            QString::number(minutes % 60)));
}

void SmsSender::Stop(int waitMs)
{
    m_ending = true;
    m_retry.stop();
    m_report.stop();
    // Opened no more; the operator's last word to close it is done.
    m_state.ForgetConnects();
    m_endWait.start(waitMs);
    Step();
}

void SmsSender::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_endWait.stop();
    m_retry.stop();
    m_report.stop();
    // The message on the modem's way, if its call still hangs, stays too.
    const QStringList left = m_queue.Numbers();
    if (Flush()) {
        LogNumbers(m_log, m_language, SmsIds::kStrSmsLeftAtEnd, left);
    } else if (const QStringList& onDisk = m_queue.OnDisk(); !onDisk.isEmpty()) {
        // What the file holds goes at the next start: the log says what it is.
        m_log.WriteLog(LoadResString(SmsIds::kStrSmsOlderKeptAtEnd, m_language)
                           .arg(QString::number(left.size()), NumbersText(left), m_queue.Path(),
                                QString::number(onDisk.size()), NumbersText(onDisk)));
    } else {
        LogNumbers(m_log, m_language, SmsIds::kStrSmsLostAtEnd, left);
    }
    thread()->quit();
}

bool SmsSender::Idle() const
{
    return !m_state.Busy() && !m_state.HasRequests() && !m_flushPosted && !m_queue.HasNext();
}
