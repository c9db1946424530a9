#pragma once

#include "core/storage/DbConnectionSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class ProgramFolder;

// The database settings dialog's work without the dialog: the login of the server
// database in the program folder's config.ini [DB] (server, database, uid, pwd
// stored protected), the check of the four fields, the write-back of dbtype on
// Cancel, and the commands of the Database menu that choose the kind.
namespace DbSettings {

struct Fields
{
    QString server;     // "host" or "host:port"
    QString database;
    QString user;
    QString password;   // plain
};

// Shown when config.ini lacks a value. No login is built in: the operator
// enters user and password.
Fields Defaults();

// Reads server, database, uid and pwd in that order into the fields, stopping
// at the first empty one; true when all four are present.
bool LoadSettings(const ProgramFolder& folder, Fields& fields);
// The file's values, or the defaults for all four when one is missing. A stored
// password that this user cannot read shows empty beside the other three.
Fields InitialFields(const ProgramFolder& folder);

// The first field that is empty or invalid, in the order server, database,
// user, password: the id of its message (288 ... 291), 0 when all are fine. A
// server must be a host name or IPv4 address, with an optional ":port".
unsigned CheckFields(const Fields& fields);
// Checks (showing the message of the first bad field) and writes the four keys,
// the password protected. False when nothing was written.
bool SaveSettings(const ProgramFolder& folder, const Fields& fields);
// Cancel: dbtype back to the kind the program runs with.
void WriteRunningDbType(const ProgramFolder& folder, int runningDbType);

DbConnectionSettings ServerSettings(const ProgramFolder& folder, const Fields& fields);

// Menu command 32805: unless it is already checked (other than by a
// LocalFallback), asks (string 156) and on
// Yes writes MenuID 32805 and dbtype 0 (ending a LocalFallback) and tells that
// a restart is needed.
void ChooseEmbedded(const ProgramFolder& folder, bool checked);
// Menu command 32807: asks first unless checked (No stops), then runs the
// settings dialog; on OK writes MenuID 32807 and dbtype 1 (ending a
// LocalFallback) and tells that a restart is needed.
bool AskChange();
void ChooseServerAccepted(const ProgramFolder& folder);

template <typename RunDialog>
void ChooseServer(const ProgramFolder& folder, bool checked, RunDialog runDialog)
{
    if (!checked && !AskChange())
        return;
    if (runDialog())
        ChooseServerAccepted(folder);
}

// A password typed into config.ini [DB] pwd by hand is rewritten there in its
// protected form; true when it was. Run by every start: the first that reads
// such a password replaces it.
bool ProtectTypedPassword(const ProgramFolder& folder);

// Whether the logged-in user may change the settings; tells when not.
bool Permitted();

} // namespace DbSettings

// Tries a connection to the server database on a worker thread and tells the
// outcome on the thread that owns the tester, never later than the limit. The
// GUI thread never waits for the worker: a test that is cancelled, or whose
// tester goes, is abandoned, and its outcome reaches nobody.
class ConnectionTester : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultLimitMs = 10000;
    static constexpr int kProgressIntervalMs = 300;

    explicit ConnectionTester(QObject* parent = nullptr);
    ~ConnectionTester() override;

    // Starts a test; a test still running is abandoned first.
    void Start(const DbConnectionSettings& settings, int limitMs = kDefaultLimitMs);
    // Abandons the running test; it signals nothing more.
    void Cancel();
    bool IsRunning() const { return static_cast<bool>(m_current); }
    // Workers still running, abandoned ones included (they end by the
    // connection time-out of the database layer).
    static int ActiveWorkers();

signals:
    // Every 300 ms while a test runs.
    void progress();
    // ok, or the error text (timedOut: the limit passed first).
    void finished(bool ok, const QString& error, bool timedOut);

private:
    struct Run;
    void Finish(const std::shared_ptr<Run>& run, bool ok, const QString& error, bool timedOut);

    std::shared_ptr<Run> m_current;
    QTimer m_progress;
    QTimer m_deadline;
};
