#pragma once

#include "PgCluster.h"

#include "core/storage/DbConnectionSettings.h"

#include <QString>
#include <QTemporaryDir>

// What a run of the real program against a server of its own starts from:
// the program built, a PostgreSQL cluster with the run's database, and a
// scratch folder for the program's home and what the run writes beside it.
struct ServerRun
{
    // False, with `error`, when the program is not built or the server could not be made.
    bool Make();

    PgCluster server;
    DbConnectionSettings data;   // the run's database on the server
    QTemporaryDir scratch;
    QString home;                // the program folder, inside the scratch folder
    QString error;
};
