#pragma once

#include "core/acquisition/CommRequest.h"
#include "core/acquisition/channels/SerialLineSettings.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// One command of a channel: the request frame and what the channel needs to
// collect and deliver its reply. The default value is the empty command.
// The requester and the station's communication object are held weakly: when
// either is deleted while the command waits or is in flight, its pointer turns
// null and the reply has nowhere to go.
class CCmdHeaderData
{
public:
    CCmdHeaderData() = default;
    CCmdHeaderData(QString caption, int type, QByteArray frame, int expectedLength,
                   QObject* requester, QObject* channel);
    CCmdHeaderData(const CCmdHeaderData&) = default;
    CCmdHeaderData(CCmdHeaderData&&) noexcept = default;
    CCmdHeaderData& operator=(const CCmdHeaderData&) = default;
    CCmdHeaderData& operator=(CCmdHeaderData&&) noexcept = default;
    virtual ~CCmdHeaderData();

    QString caption;              // shown in the channel's status texts
    int type = CmdType::None;     // CmdType
    QByteArray frame;             // the bytes written to the line, CRC included
    int expectedLength = 0;       // reply bytes that complete the command; < 1: none awaited
    QPointer<QObject> requester;  // the view or parameter page that asked
    QPointer<QObject> channel;    // the station's communication object
    // Serial commands: the line settings of the asking station; none means
    // those of the station that opened the port last.
    std::optional<SerialLineSettings> line;

    bool requesterAlive() const;
    bool channelAlive() const;

    // False for a command that is finished as soon as it is written; the
    // channel then drops whatever bytes arrive.
    bool awaitsReply() const;
    // Whether `received` collected bytes complete the reply: at least the
    // expected length, or, for a real-time command, exactly one full 70-byte
    // real-time reply.
    bool isReplyComplete(qsizetype received) const;
};
