#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringView>

// Diagnostics of the channels, switched on with the usual Qt logging rules,
// e.g. QT_LOGGING_RULES="corvane.tcp.debug=true;corvane.raw.debug=true":
//   corvane.serial  the serial ports: opening, failures, time-outs
//   corvane.tcp     the TCP channels and the work-mode links: connections,
//                   link take-overs, capped buffers, dropped frames
//   corvane.raw     every frame sent and received, in hex
// Information and warnings of the first two show by default; their debug
// lines and the raw dump only when switched on.
Q_DECLARE_LOGGING_CATEGORY(lcSerial)
Q_DECLARE_LOGGING_CATEGORY(lcTcp)
Q_DECLARE_LOGGING_CATEGORY(lcRaw)

namespace ChannelLog {
// Dumps bytes sent ("tx") or received ("rx") on the link named `where` to
// corvane.raw; costs nothing more than a flag test while it is off.
void Raw(const char* direction, QStringView where, const QByteArray& bytes);
} // namespace ChannelLog
