#pragma once

#include <QObject>

#include <atomic>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the thread that made the
// watcher: the handler only writes the signal number into a pipe, the
// watcher reads it in the event loop. One watcher per process.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Whether the end of the program was asked for: set by the handler
    // itself, so that a wait under way (a locked file the start opens) can
    // give up before the event loop hears of the signal, and by Ask.
    static const std::atomic<bool>& Asked();
    // The end was asked for another way (the main window closed, the
    // desktop session ends).
    static void Ask();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool IsInstalled() const { return m_notifier != nullptr; }
    // Gives SIGTERM and SIGINT back to the system: once an ending is under
    // way, another signal ends the process at once.
    void RestoreDefaults();

signals:
    void terminationRequested(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* m_notifier = nullptr;
    bool m_ownsPipe = false;
};
