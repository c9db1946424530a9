#pragma once

#include "SimPtyLink.h"

#include <QByteArray>
#include <QList>

// A GPRS data unit's configuration side on a pseudo-terminal: answers 0x63
// with 0x01 (after as many requests as it is told to ignore), sends its
// parameter blocks on 0xE1/0xE2 and stores written ones from 0xD1/0xD2.
// Faults on demand: split or corrupted replies, refused writes, silence.
class SimDataUnit : public SimPtyLink
{
    Q_OBJECT

public:
    explicit SimDataUnit(QObject* parent = nullptr);

    // Requests for configuration mode to ignore before answering.
    void SetConfigDelay(int requests) { m_configDelay = requests; }
    // Read replies go out in two pieces, the second after delayMs.
    void SetSplitReply(int firstBytes, int delayMs);
    // The next read replies carry a wrong checksum.
    void SetBadChecksum(int replies) { m_badChecksums = replies; }
    // Status byte of write replies (0x01 done, 0x02 refused).
    void SetWriteStatus(unsigned char status) { m_writeStatus = status; }
    // Neither reads nor writes are answered.
    void SetSilent(bool silent) { m_silent = silent; }

    bool InConfigMode() const { return m_inConfig; }
    int ConfigRequests() const { return m_configRequests; }
    QByteArray Block(int n) const;
    void SetBlock(int n, const QByteArray& data);
    // Every byte received, in order.
    QByteArray Received() const { return m_all; }

    static QByteArray DefaultBlock(int n);

protected:
    void Receive(const QByteArray& bytes) override;

private:
    void Process();
    void Reply(const QByteArray& bytes, bool splittable);

    QByteArray m_in;
    QByteArray m_all;
    QList<QByteArray> m_blocks;
    int m_configDelay = 0;
    int m_configRequests = 0;
    bool m_inConfig = false;
    int m_splitAt = 0;
    int m_splitDelay = 0;
    int m_badChecksums = 0;
    unsigned char m_writeStatus = 0x01;
    bool m_silent = false;
};
