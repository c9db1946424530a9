#pragma once

#include <QtGlobal>

// A loopback TCP port that nobody listens on at the moment of the call.
quint16 UnusedTcpPort();
