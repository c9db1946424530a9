#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

// One stored record as a simulated station keeps it.
struct SimRecord
{
    int year = 2024;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    QList<quint16> words; // the type's words in order; missing ones are sent as 0
    // Evaporation station only: the status byte. With -1 the station sends the
    // year in the status byte and the month alone in the month byte; otherwise
    // it packs year (2001 … 2015) and month into the month byte.
    int status = -1;
};

// How a station misbehaves; every field applies to each reply until changed.
struct SimBehaviour
{
    enum class Heartbeat
    {
        None,
        Before, // "heartbeat!" then the reply
        Inside, // the reply split in the middle by "heartbeat!"
        After,  // the reply then "heartbeat!"
    };

    int delayMs = 0;      // before the first byte of a reply
    int chunkSize = 0;    // write the reply in pieces of this many bytes; 0: at once
    int chunkGapMs = 0;   // pause between pieces
    bool corruptCrc = false;
    Heartbeat heartbeat = Heartbeat::None;
    bool silent = false;   // answer nothing
    bool dropLink = false; // close the connection instead of answering
};

// What a station's parameter frames read and set.
struct SimParams
{
    QDateTime clock{QDate(2024, 5, 6), QTime(7, 8, 9)};
    quint8 interval = 10;
    quint8 language = 0; // 16-channel station
    quint8 alarm = 0;    // wind sensor
};

// A simulated station of one of the nine device types: recognises its own
// request frames and builds its replies byte for byte as the device sends them.
class SimStation
{
public:
    enum class Request
    {
        None,
        Realtime,
        History,
        Reread, // the host's "send the last history again" frame, address 0
    };

    SimStation(int type, int address);

    int Type() const { return m_type; }
    int Address() const { return m_address; }
    // Words of a real-time reply (and of a record) and the size of a full history reply.
    int WordCount() const;
    int HistoryCapacity() const;

    // Real-time words in channel order; missing ones are sent as 0.
    void SetWords(const QList<quint16>& words);
    QList<quint16> Words() const { return m_words; }
    // Evaporation station: the three actuator states and the switch bits.
    void SetEvaporationExtras(quint8 first, quint8 second, quint8 third, quint8 switches);

    // Batches answer history requests in order; after the last one every
    // request is answered with an empty batch. A batch longer than a full
    // reply holds is cut to it.
    void AddHistoryBatch(const QList<SimRecord>& records);
    void ClearHistory();
    int PendingBatches() const;

    SimBehaviour behaviour;
    SimParams params;

    // Parameter frames: read, write, reset (16-channel station) and re-read all
    // (address 0, 16-channel station). A write sets the parameters and, where the
    // frame carries one, the station's address.
    enum class ParamMatch { None, Partial, Done };
    // Looks for a parameter frame of this station at the start of `in`. On Done,
    // `length` is the frame's size and `reply` the answer (empty: none).
    ParamMatch HandleParamFrame(const QByteArray& in, qsizetype& length, QByteArray& reply);
    QByteArray ParamReadRequest() const;
    int paramReads = 0;
    int paramWrites = 0;
    int resets = 0;
    int rereadAllRequests = 0;

    QByteArray RealtimeRequest() const;
    QByteArray HistoryRequest() const;
    static QByteArray RereadRequest();

    QByteArray RealtimeReply() const;
    // The pending batch as a reply; the next call gives the batch after it.
    QByteArray TakeHistoryReply();
    // The pending batch as a reply, left pending.
    QByteArray PeekHistoryReply() const;

    int realtimeRequests = 0;
    int historyRequests = 0;
    int rereadRequests = 0;

private:
    // Address, the payload of this type's family, CRC.
    QByteArray RequestFrame(const char* familyA, const char* familyB, const char* familyC) const;
    QByteArray HistoryReply(const QList<SimRecord>& records) const;
    void AppendWord(QByteArray& out, quint16 word) const;

    int m_type;
    int m_address;
    QList<quint16> m_words;
    quint8 m_extras[4] = {0, 0, 0, 0};
    QList<QList<SimRecord>> m_batches;
    int m_nextBatch = 0;
};
