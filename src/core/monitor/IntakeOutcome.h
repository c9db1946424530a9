#pragma once

#include <QList>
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

// Readings the spool keeps for a database other than the one in use (the
// start fell back to the local file while the server was down, or the
// operator chose another): they stay there, untouched, until that database
// is in use again.
struct KeptForOther
{
    QString database;   // as the spool names it
    qint64 rows = 0;

    friend bool operator==(const KeptForOther&, const KeptForOther&) = default;
};
