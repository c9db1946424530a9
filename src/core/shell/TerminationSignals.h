#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the thread that made the
// watcher: the handler only writes the signal number into a pipe, the
// watcher reads it in the event loop. One watcher per process.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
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
