#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL cluster of one test's own on loopback, which the test may stop
// and start again (the shared server of CORVANE_TEST_PG serves other tests and
// must stay up). Made with the server binaries of the system; run as the
// postgres user when the test runs as root.
class PgCluster
{
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // Whether the server binaries are there at all (else the test skips).
    static bool Available();
    // initdb and start; false with Error() on failure.
    bool Create();
    bool Start();
    // A fast shutdown: open sessions are ended, as a server restart ends them.
    bool Stop();
    bool IsRunning() const { return m_running; }
    QString Error() const { return m_error; }

    // Settings for a database of the cluster; CreateDatabase makes one.
    DbConnectionSettings Settings(const QString& database) const;
    bool CreateDatabase(const QString& name);
    // Create, then CreateDatabase.
    bool CreateWithDatabase(const QString& name);
    // The server processes of the database's sessions, the asker's own left
    // out; a test stops them (SIGSTOP) to make the server fall silent.
    QList<int> Sessions(const QString& database);

private:
    bool Run(const QString& program, const QStringList& args);

    QTemporaryDir m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_running = false;
    QString m_error;
};
