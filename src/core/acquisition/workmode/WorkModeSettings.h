#pragma once

#include <QString>

// config.ini [WorkMode]: the role of this instance and where host and client meet.
struct WorkModeSettings
{
    // Host address used while [WorkMode] ip is missing.
    static constexpr const char16_t* kDefaultHostIp = u"127.0.0.1";

    int mode = 1;       // 1 data acquisition, 2 host, 3 client
    int port = 60000;   // the host's TCP port
    QString ip = QString::fromUtf16(kDefaultHostIp);   // the host's address, dotted decimal

    // Missing keys keep the defaults above; a value that is no number reads as 0.
    static WorkModeSettings Read(const QString& configIniPath);
};
