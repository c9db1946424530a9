#pragma once

#include <QString>
#include <QStringList>

// What is published: the site server program serving the program folder's web
// copies on one address and port, under a service name.
struct SiteSetup
{
    QString name;           // "weather"
    QString friendlyName;   // "qov"
    QString webFolder;      // <program folder>/Web/
    QString defaultDoc;     // "info.asp"
    QString program;        // the site server's executable
    QString home;           // the program folder
    QString bind = QStringLiteral("0.0.0.0");
    quint16 port = 8080;

    // The site server's command line.
    QStringList Arguments() const;
    // Where a local client reaches the server (the bind address, or loopback for "any").
    QString ProbeAddress() const;
};

// Stands where the web server's administration stood: something that can run the
// site server as a named service, and take down only a service that it made.
class SiteHost
{
public:
    enum class Removal { Removed, NotFound, NotOurs, Failed };

    virtual ~SiteHost() = default;
    // Whether the service manager answers; error says why not.
    virtual bool Reachable(QString& error) = 0;
    // Stops and removes the service of that name when it carries our marker.
    virtual Removal Remove(const QString& name, QString& error) = 0;
    // Creates and starts the service; true only once the site answers.
    virtual bool Create(const SiteSetup& setup, QString& error) = 0;
    // A short description for the window ("systemd user service corvane-weather.service").
    virtual QString Describe(const QString& name) const = 0;
};

// Runs a program to its end (no shell); tests replace it.
class CommandRunner
{
public:
    struct Result {
        bool started = false;
        int exitCode = -1;
        QString output;      // standard output and error
    };
    virtual ~CommandRunner() = default;
    virtual Result Run(const QString& program, const QStringList& arguments) = 0;
};

class ProcessRunner : public CommandRunner
{
public:
    Result Run(const QString& program, const QStringList& arguments) override;
};

// The request that asks a site whether it is ours, and whether a reply's head
// (status line and headers) comes from our site server: another server on the
// port is no site of ours.
QByteArray SiteProbeRequest();
bool IsSiteReply(const QByteArray& head);

// Asks the site at the site's address until it answers as the site server does, or
// until the time runs out. False with the reason.
bool WaitUntilServing(const SiteSetup& setup, int timeoutMilliseconds, QString& error);
