#pragma once

// The codes that go with the channels' status texts.
namespace ChannelStatus {
// Both TCP channels.
inline constexpr int TcpFailure = 1;
inline constexpr int TcpConnected = 2;
inline constexpr int TcpDisconnected = 3;
inline constexpr int TcpTimeout = 4;  // also the server's history re-read reports
inline constexpr int TcpInfo = 5;
// The serial engine.
inline constexpr int SerialSendError = 3;
inline constexpr int SerialTimeout = 5;
inline constexpr int SerialInfo = 6;
} // namespace ChannelStatus
