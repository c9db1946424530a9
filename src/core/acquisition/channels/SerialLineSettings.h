#pragma once

// The line settings a serial command is written with: those of the station
// that asked for it, since stations sharing a port may differ.
struct SerialLineSettings
{
    int baudRate = 9600;
    int parity = 0;       // index into "noems": none, odd, even, mark, space (taken mod 5)
    int dataBits = 8;
    int stopBits = 0;     // index: 0 one, 1 one and a half, 2 two; any other one
    int timeoutMs = 5000; // reply time-out

    friend bool operator==(const SerialLineSettings&, const SerialLineSettings&) = default;
};
