#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

// Program starts timed on an X display as a user sees them: from the moment the
// process is started to the moment the X server maps its main window.

// The display the starts go to: $DISPLAY when set, else an Xvfb of this
// process's own, started on first use and ended with the process.
class XDisplay
{
public:
    static XDisplay& Shared();

    bool isValid() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }
    QString error() const { return m_error; }

private:
    XDisplay();
    ~XDisplay();

    QString m_name;
    QString m_error;
    long m_server = 0;   // the pid of our own server, 0 none
};

// One program started on the display, watched by a connection of its own that
// sees every top-level window the server maps (the root window's substructure
// events), so both programs of a comparison are timed by the same observer.
class XStart
{
public:
    using Clock = std::chrono::steady_clock;

    // environment: variables set for the child over this process's own.
    XStart(QString program, std::map<QString, QString> environment);
    ~XStart();

    // Starts the program and waits until the server maps a top-level window of
    // its process that is neither a dialog (the login and the splash are) nor
    // override-redirect (menus, tips); then ends the program (SIGTERM, waited
    // for). The time from the start to the map; nullopt on failure (error()).
    std::optional<Clock::duration> Run(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    QString error() const { return m_error; }

    // The program as its main window was mapped, in the last Run that got so far.
    struct Footprint
    {
        qint64 residentKb = 0;
        QStringList libraries;   // the shared libraries it mapped, by path
    };
    const Footprint& LastFootprint() const { return m_footprint; }

private:
    struct Watch;

    QString m_program;
    std::map<QString, QString> m_environment;
    std::unique_ptr<Watch> m_watch;
    QString m_error;
    Footprint m_footprint;
};
