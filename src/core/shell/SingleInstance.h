#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// Lets one instance of the program run per user. The first takes a lock file in
// the user's runtime folder; a later start finds the lock held, asks the first
// to raise its main window through a local socket beside the lock, and ends.
// The first answers such requests only once it listens (its main window is up);
// before that a second start ends without raising anything.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kDefaultName = "Tormask.exe";

    // folder: where the lock and the socket live (the runtime folder by default).
    explicit SingleInstance(QString folder = RuntimeFolder(), QString name = QString::fromLatin1(kDefaultName),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only instance (the lock is now held).
    bool Acquire();
    // For a later instance: asks the running one to raise its window; true when
    // the request reached it.
    bool AskRunningToRaise(int timeoutMs = 2000);
    // For the first instance: answers raise requests from now on.
    bool Listen();

    QString LockPath() const;
    QString SocketPath() const;

    static QString RuntimeFolder();

signals:
    void raiseRequested();

private:
    QString m_folder;
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
