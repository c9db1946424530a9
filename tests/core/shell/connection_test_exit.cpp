// A program that starts a database connection test against the given
// loopback port, gives up on it after a short limit and ends: the test suite
// times how long the end takes while the server never answers.
// Arguments: port, connect time-out in seconds.
#include "core/shell/DbSettings.h"
#include "core/storage/DbConnection.h"
#include "core/storage/DbConnectionSettings.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    DbConnection::SetTimeouts(args.at(2).toInt(), DbConnection::BusyTimeoutMilliseconds());
    ConnectionTester tester;
    QObject::connect(&tester, &ConnectionTester::finished, &app, &QCoreApplication::quit);
    tester.Start(DbConnectionSettings::Postgres(QStringLiteral("127.0.0.1:") + args.at(1), QStringLiteral("x"),
                                                QStringLiteral("u"), QStringLiteral("p")),
                 200);
    return app.exec();
}
