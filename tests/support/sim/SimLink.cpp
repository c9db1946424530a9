/*
 * Plays the far end of a link shared by several simulated stations. Incoming bytes collect in m_in
 * and are matched against each station's parameter, realtime, history and re-read frames, and the
 * matching station's reply goes into an outgoing queue. The queue sends one entry per timer shot,
 * each after its own delay counted from the one before, so delays, chunk gaps and link drops
 * happen in order. ResetStream empties both sides, and m_dead stops both reception and writing.
 */
#include "SimLink.h"

#include "SimStation.h"

SimLink::SimLink(QObject* parent)
    : QObject(parent)
{
    // Single-shot, so that SendNext alone decides when the next entry is due.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SimLink::SendNext);
}

QByteArray SimLink::HeartbeatText()
{
    return QByteArrayLiteral("heartbeat!");
}

void SimLink::AddStation(SimStation* station)
{
    m_stations.append(station);
}

void SimLink::SendRaw(const QByteArray& bytes)
{
    // Raw bytes go through the queue with no delay, so they keep their place behind replies
    // already waiting.
    Queue(0, bytes);
}

void SimLink::ResetStream()
{
    m_in.clear();
    m_out.clear();
    m_timer.stop();
}

void SimLink::Receive(const QByteArray& bytes)
{
    if (m_dead)
        return;
    m_in += bytes;
    const QByteArray reread = SimStation::RereadRequest();
    // Each pass consumes one frame, stops because m_in may be the start of a frame, or drops one
    // byte to find the next frame; noise before a frame is discarded a byte at a time.
    while (!m_in.isEmpty()) {
        bool partial = false;
        bool matched = false;
        auto tryFrame = [&](const QByteArray& frame, SimStation* station, int request) {
            if (matched)
                return;
            if (m_in.startsWith(frame)) {
                m_in.remove(0, frame.size());
                m_requests.append(frame);
                emit requestReceived(station ? station->Address() : 0, frame);
                Answer(station, request);
                matched = true;
            } else if (frame.startsWith(m_in)) {
                partial = true;
            }
        };
        // Parameter frames are tried first, station by station, and the first station that claims
        // them wins.
        for (SimStation* station : std::as_const(m_stations)) {
            if (matched)
                break;
            qsizetype length = 0;
            QByteArray reply;
            switch (station->HandleParamFrame(m_in, length, reply)) {
            case SimStation::ParamMatch::Done:
                m_requests.append(m_in.left(length));
                emit requestReceived(station->Address(), m_in.left(length));
                m_in.remove(0, length);
                // An empty reply means the station took the frame without answering.
                if (!reply.isEmpty())
                    SendReply(station, reply);
                matched = true;
                break;
            case SimStation::ParamMatch::Partial:
                partial = true;
                break;
            case SimStation::ParamMatch::None:
                break;
            }
        }
        for (SimStation* station : std::as_const(m_stations)) {
            tryFrame(station->RealtimeRequest(), station, static_cast<int>(SimStation::Request::Realtime));
            tryFrame(station->HistoryRequest(), station, static_cast<int>(SimStation::Request::History));
        }
        // The re-read goes to address 0; the station that was last asked for history answers it.
        SimStation* rereader = m_lastHistory ? m_lastHistory : (m_stations.isEmpty() ? nullptr : m_stations.first());
        if (rereader)
            tryFrame(reread, rereader, static_cast<int>(SimStation::Request::Reread));
        if (matched)
            continue;
        // Partial counts only after nothing matched, so a complete frame of one station wins over
        // the prefix of another's.
        if (partial)
            break;
        m_in.remove(0, 1);
    }
}

void SimLink::Answer(SimStation* station, int request)
{
    const auto kind = static_cast<SimStation::Request>(request);
    switch (kind) {
    case SimStation::Request::Realtime: ++station->realtimeRequests; break;
    case SimStation::Request::History:
        ++station->historyRequests;
        m_lastHistory = station;
        break;
    case SimStation::Request::Reread: ++station->rereadRequests; break;
    case SimStation::Request::None: return;
    }

    // A silent or dropping station keeps its pending batch for the next request.
    if (station->behaviour.silent || station->behaviour.dropLink) {
        // An empty reply applies the silent or drop behaviour without taking the pending history
        // batch.
        SendReply(station, {});
        return;
    }
    SendReply(station, kind == SimStation::Request::Realtime ? station->RealtimeReply() : station->TakeHistoryReply());
}

void SimLink::SendReply(SimStation* station, QByteArray reply)
{
    const SimBehaviour& b = station->behaviour;
    if (b.silent)
        return;
    if (b.dropLink) {
        Queue(b.delayMs, QByteArray(), true);
        return;
    }
    if (b.corruptCrc)
        reply[reply.size() - 1] = static_cast<char>(reply[reply.size() - 1] ^ 0xFF);
    switch (b.heartbeat) {
    case SimBehaviour::Heartbeat::None: break;
    case SimBehaviour::Heartbeat::Before: reply.prepend(HeartbeatText()); break;
    // Inside puts the text at the middle; a 9-byte reply gets it after its fourth byte.
    case SimBehaviour::Heartbeat::Inside: reply.insert(reply.size() / 2, HeartbeatText()); break;
    case SimBehaviour::Heartbeat::After: reply.append(HeartbeatText()); break;
    }
    if (b.chunkSize <= 0) {
        Queue(b.delayMs, reply);
        return;
    }
    // A 10-byte reply with chunk 4 goes out as 4, 4 and 2 bytes: the first after delayMs, each
    // later one after chunkGapMs.
    for (qsizetype at = 0; at < reply.size(); at += b.chunkSize)
        Queue(at == 0 ? b.delayMs : b.chunkGapMs, reply.mid(at, b.chunkSize));
}

void SimLink::Queue(int delayMs, const QByteArray& bytes, bool drop)
{
    m_out.append({delayMs, bytes, drop});
    // The timer is started only for a first entry; SendNext starts it for later ones, so each
    // delay counts from the previous send.
    if (m_out.size() == 1)
        m_timer.start(std::max(0, delayMs));
}

void SimLink::SendNext()
{
    if (m_out.isEmpty())
        return;
    const Outgoing head = m_out.takeFirst();
    if (head.drop) {
        // A drop discards everything still queued and unread, so replies queued behind it are
        // lost.
        ResetStream();
        DropLink();
        return;
    }
    if (!m_dead)
        WriteBytes(head.bytes);
    // The next entry's delay is counted from this send.
    if (!m_out.isEmpty())
        m_timer.start(std::max(0, m_out.first().delayMs));
}
