#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// Lets one instance of the program run per program folder. The first takes a
// lock file in the program folder itself, so that starts from another session
// (cron, su, a service) on the same folder are refused as well. A later start
// finds the lock held and asks the first, through a local socket named after
// the folder, to raise its main window. The first answers only while it runs
// its stations (from Listen until StopListening); a start refused while the
// first is still at its login or already closing gets no answer.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kDefaultName = "Tormask.exe";

    // folder: where the lock lives, the program folder.
    explicit SingleInstance(QString folder, QString name = QString::fromLatin1(kDefaultName),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only instance (the lock is now held).
    bool Acquire();
    // For a later instance: asks the running one to raise its window; true only
    // when it answered that it did.
    bool AskRunningToRaise(int timeoutMs = 2000);
    // For the first instance: answers raise requests from now on.
    bool Listen();
    // The first instance is closing: requests are no longer answered.
    void StopListening();

    const QString& Folder() const { return m_folder; }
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
