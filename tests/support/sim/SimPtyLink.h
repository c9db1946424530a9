#pragma once

#include "SimLink.h"

#include <QString>

class QSocketNotifier;

// A pseudo-terminal pair: the simulator works the master side; the code under
// test opens SlavePath() as its serial port. The link keeps its own slave
// descriptor open for its whole life, so the pair survives the port being
// closed and reopened between commands, and puts the line in raw mode before
// anything is written (an echoing line would send every reply back).
// A pseudo-terminal has no link to drop: "drop the link" withholds the reply.
class SimPtyLink : public SimLink
{
    Q_OBJECT

public:
    explicit SimPtyLink(QObject* parent = nullptr);
    ~SimPtyLink() override;

    bool IsOpen() const { return m_master >= 0; }
    QString SlavePath() const { return m_slavePath; }
    int SlaveDescriptor() const { return m_slave; }

protected:
    void WriteBytes(const QByteArray& bytes) override;
    void DropLink() override;

private:
    void ReadAvailable();
    void FlushPending();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_pending;
};
