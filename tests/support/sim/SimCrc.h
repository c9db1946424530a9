#pragma once

#include <QByteArray>

// The simulator frames its replies with its own bit-by-bit CRC-16/MODBUS, so a
// fault in the program's table-driven one cannot hide behind a matching fault.
quint16 SimCrc16(const QByteArray& bytes);

// The bytes followed by their CRC, low byte first.
QByteArray WithSimCrc(QByteArray bytes);
