/*
 * Defines the three channel logging categories, each showing information and warnings by default,
 * and the raw hex dump.
 */
#include "core/acquisition/channels/ChannelLog.h"

Q_LOGGING_CATEGORY(lcSerial, "corvane.serial", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTcp, "corvane.tcp", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRaw, "corvane.raw", QtInfoMsg)

void ChannelLog::Raw(const char* direction, QStringView where, const QByteArray& bytes)
{
    // Checked first so that the hex string is built only while debugging is on.
    if (!lcRaw().isDebugEnabled())
        return;
    qCDebug(lcRaw).noquote() << direction << where << bytes.size() << bytes.toHex(' ');
}
