/*
 * Keeps the modem's phase, the operator's pending requests and the hold, and picks the next step.
 * The sender asks Next, calls Begin with the chosen step, makes the library call, and then reports
 * its answer through Opened, SendDone or Closed.
 */
#include "core/monitor/SmsModemState.h"

#include <QtGlobal>

#include <algorithm>

void SmsModemState::Ask(Request request)
{
    m_requests.push_back(request);
    // The hold starts at once, so messages are held back even while this Disconnect still waits
    // its turn.
    if (request == Request::Disconnect)
        m_closedByOperator = true;
}

void SmsModemState::ForgetConnects()
{
    // Only Connects go; queued Disconnects keep their order.
    std::erase(m_requests, Request::Connect);
}

SmsModemState::Step SmsModemState::Next(bool messageWaits) const
{
    if (Busy())
        return Step::Wait;
    // Operator requests go before any message, oldest first; e.g. [Disconnect, Connect] runs the
    // Disconnect, then the Connect.
    if (!m_requests.empty())
        return m_requests.front() == Request::Connect ? Step::Connect : Step::Disconnect;
    if (!messageWaits)
        return Step::Wait;
    if (m_closedByOperator)
        return Step::HoldBack;
    return m_phase == Phase::Absent ? Step::Open : Step::Send;
}

void SmsModemState::Begin(Step step)
{
    Q_ASSERT(!Busy());
    switch (step) {
    case Step::Connect:
    case Step::Disconnect:
        // A request leaves the queue only when its call begins, so while another call is under way
        // it stays pending.
        m_requests.pop_front();
        m_operatorCall = true;
        m_phase = step == Step::Connect ? Phase::Connecting : Phase::Disconnecting;
        break;
    case Step::Open:
        // An Open for a message is not the operator's, so its answer leaves the hold as it is.
        m_operatorCall = false;
        m_phase = Phase::Connecting;
        break;
    case Step::Send:
        Q_ASSERT(m_phase == Phase::Connected);
        m_phase = Phase::Sending;
        break;
    case Step::Wait:
    case Step::HoldBack:
        break;
    }
}

void SmsModemState::Opened(bool connected)
{
    Q_ASSERT(m_phase == Phase::Connecting);
    m_phase = connected ? Phase::Connected : Phase::Absent;
    // The operator's Connect ends the hold, whatever its answer: what waits is
    // tried again in time. A Disconnect asked meanwhile holds again.
    if (m_operatorCall)
        m_closedByOperator = std::find(m_requests.begin(), m_requests.end(), Request::Disconnect) != m_requests.end();
    m_operatorCall = false;
}

void SmsModemState::SendDone(bool stillConnected)
{
    Q_ASSERT(m_phase == Phase::Sending);
    m_phase = stillConnected ? Phase::Connected : Phase::Absent;
}

void SmsModemState::Closed()
{
    Q_ASSERT(m_phase == Phase::Disconnecting);
    m_phase = Phase::Absent;
    m_operatorCall = false;
}
