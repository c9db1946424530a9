#pragma once

#include <deque>

// The modem as the alarm SMS sender sees it, and what it does next: one
// phase at a time (absent, connecting, connected, sending, disconnecting),
// the operator's Connect and Disconnect in the order given, and whether the
// operator closed it. A library call is under way in the three phases that
// end in "-ing"; nothing else starts meanwhile. The operator's requests go
// before any message; while the operator has the modem closed nothing is
// sent, and without a connection the next message first opens the modem.
// Plain logic of the sender's thread.
class SmsModemState
{
public:
    enum class Phase { Absent, Connecting, Connected, Sending, Disconnecting };
    enum class Request { Connect, Disconnect };
    // What to do next: wait (a call is under way, or nothing to do); the
    // operator's request; hold a message back (closed by the operator); open
    // the modem for a message; send it.
    enum class Step { Wait, Connect, Disconnect, HoldBack, Open, Send };

    Phase phase() const { return m_phase; }
    bool Busy() const
    {
        return m_phase == Phase::Connecting || m_phase == Phase::Sending || m_phase == Phase::Disconnecting;
    }
    // From the operator's Disconnect until the next Connect has been done.
    bool ClosedByOperator() const { return m_closedByOperator; }
    bool HasRequests() const { return !m_requests.empty(); }
    // Whether the call under way is the operator's.
    bool ForOperator() const { return m_operatorCall; }

    // The operator's request, done before the next message; a Disconnect
    // holds every message back at once, also before it is done.
    void Ask(Request request);
    // Requests not yet begun: a Connect is forgotten (the program ends and
    // opens nothing more), a Disconnect stays.
    void ForgetConnects();

    // Whether a message waits to be tried gives the next step.
    Step Next(bool messageWaits) const;

    // The call of a step begins: Connect, Disconnect, Open or Send.
    void Begin(Step step);
    // The answers: the modem opened or not; a send done, the modem still
    // connected or perhaps gone; closed.
    void Opened(bool connected);
    void SendDone(bool stillConnected);
    void Closed();

private:
    Phase m_phase = Phase::Absent;
    bool m_closedByOperator = false;
    // Of the operator, not yet begun; and whether the call under way is one.
    std::deque<Request> m_requests;
    bool m_operatorCall = false;
};
