#pragma once

// The durations the channels wait, in milliseconds. The defaults are the
// program's; tests shorten them.
struct ChannelTimings
{
    int pauseMs = 200;            // rest after every command before the next one
    int reconnectMs = 3000;       // TCP client: before the next connection attempt
    int rereadPeriodMs = 10000;   // TCP server: between two history re-read requests
    int rereadWaitMs = 10000;     // TCP server: how long the answer to one re-read may take
    int newcomerLogMs = 60000;    // TCP server: at most one log line about newcomers per station this often
};
