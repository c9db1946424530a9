#pragma once

#include <QString>

// What one pass of the intake's writer did for one database.
struct IntakeOutcome
{
    bool ok = true;
    bool connected = true;
    QString error;
    qint64 waiting = 0;     // rows waiting for the database after the pass
    qint64 dropped = 0;     // waiting real-time rows dropped in the pass (the bounds)
    qint64 recovered = 0;   // waiting rows stored in the pass
};
