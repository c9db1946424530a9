#pragma once

// How a station is reached: the stored value of equ's FacComm column.
// Any other stored value opens the station's serial port but sends nothing.
enum class ChannelKind : int {
    Serial = 1,      // a serial line served by the serial engine
    TcpClient = 2,   // the host dials the station
    TcpServer = 3,   // the station dials the host
};

inline constexpr bool IsChannelKind(int FacComm, ChannelKind kind)
{
    return FacComm == int(kind);
}
