/*
 * Builds a program folder for the end-to-end runs. It prepares the folder, writes config.ini with
 * the admin login and, when given, a data server, and stores one dialled station per simulated
 * port. It then stores an admin user and releases the program's databases. Other helpers give the
 * paths of the local data database and its web copy. They also turn stored history and real-time
 * rows into comparable "idfac|value" keys, and pick the system log lines that match a resource
 * message.
 */
#include "HostFolder.h"

#include "UserTable.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ProgramFolder.h"
#include "core/common/ResStrings.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationRegistry.h"
#include "core/shell/PasswordHash.h"
#include "core/shell/FolderSetup.h"
#include "core/storage/DbConnection.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAirTemperature = 101;
constexpr int kNoElement = 100;
constexpr double kAirTemperatureRatio = 0.1;   // the catalogue's scale of its word
constexpr int kDataServerMenuId = 32807;

// Port i becomes "Station i+1" with address i+1 at 127.0.0.1. Only channel 1 carries air
// temperature; the other 15 are set to no element. Adding stops at the first record that cannot be
// stored.
bool AddStations(const ProgramFolder& folder, const QList<quint16>& ports)
{
    COperateEqu list(folder);
    if (!list.OpenDb(StationRegistry::StationDbSettings(folder)))
        return false;
    for (int i = 0; i < ports.size(); ++i) {
        CStationRecord record;
        record.FacName = u"Station %1"_s.arg(i + 1);
        record.FacType = 2;
        record.FacAddress = i + 1;
        record.FacComm = 2;   // the program dials the station
        record.NetRIP = u"127.0.0.1"_s;
        record.NetRPort = ports[i];
        record.TimeOut = 3;   // a loaded machine is not taken for a silent station
        record.ResCmd = CStationRecord::DefaultResCmd();
        int codes[16];
        std::fill(std::begin(codes), std::end(codes), kNoElement);
        codes[0] = kAirTemperature;
        record.SetChannelElements(codes);
        record.SetCurTimedDownload(1);
        record.SetCurDownloadCycle(1);
        record.SetHisTimedDownload(1);
        record.SetHisDownloadCycle(2);
        if (!list.Add(record, true))
            return false;
    }
    return true;
}

bool Configure(const ProgramFolder& folder, const std::optional<DbConnectionSettings>& server)
{
    ProgramConfig config(folder);
    if (!config.SetLoginUser(u"admin"_s))
        return false;
    // Without a server, the folder keeps its SQLite default and only the login user is written.
    if (!server)
        return true;
    // The server is stored as "host:port"; for example, host "db" and port 5432 give "db:5432".
    return config.SetDbType(1) && config.SetDbMenuID(kDataServerMenuId)
           && config.SetDbServer(server->host + u':' + QString::number(server->port))
           && config.SetDbDatabase(server->database) && config.SetDbUid(server->user);
}

QStringList Keys(const DbConnectionSettings& db, const QString& sql, QString* error,
                 const std::function<QString(const QSqlQuery&)>& key)
{
    DbConnection conn;
    if (!conn.Open(db, u"e2e-count", DbKind::None)) {
        *error = conn.LastError();
        return {};
    }
    QSqlQuery q(conn.Db());
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return {};
    }
    QStringList keys;
    // Keys are the first column, a bar, then the caller's text. Duplicates are kept, so a row
    // stored twice shows up twice.
    while (q.next())
        keys.append(q.value(0).toString() + u'|' + key(q));
    return keys;
}

} // namespace

bool SetUpHostFolder(const QString& folder, const QList<quint16>& ports,
                     const std::optional<DbConnectionSettings>& server, QString* error)
{
    const ProgramFolder home(folder);
    bool ok = PrepareProgramFolder(home, error);
    // Each step runs only while all earlier ones succeeded, so the error names the first failure.
    // PrepareProgramFolder writes its own error text.
    if (ok && !(ok = Configure(home, server)))
        *error = u"config.ini cannot be written"_s;
    if (ok && !(ok = AddStations(home, ports)))
        *error = u"the stations cannot be stored"_s;
    if (ok && !(ok = WriteUserRows(home, {{u"admin"_s, HashPassword(u"e2e"_s), 0, 1, 1, QVariant()}})))
        *error = u"the user cannot be stored"_s;
    // Runs even after a failure, so the databases are released either way.
    ReleaseProgramDatabases();
    return ok;
}

DbConnectionSettings LocalDataDb(const QString& folder)
{
    return DbConnectionSettings::SqliteFile(folder + u"/Data/Access/dat.db"_s);
}

DbConnectionSettings WebCopyDb(const QString& folder)
{
    return DbConnectionSettings::SqliteFile(folder + u"/Web/data/dat.db"_s);
}

QStringList HistoryKeys(const DbConnectionSettings& db, QString* error)
{
    return Keys(db, u"SELECT idfac, \"time\" FROM dHistory"_s, error,
                [](const QSqlQuery& q) { return DbTimeText(q.value(1)); });
}

QStringList RealtimeKeys(const DbConnectionSettings& db, QString* error)
{
    return Keys(db, u"SELECT idfac, e1 FROM dCurrent"_s, error, [](const QSqlQuery& q) {
        // The stored value is divided back by the catalogue's scale and rounded. For example, 21.5
        // / 0.1 may come out as 214.99999…, and rounding gives 215, so station 3 yields "3|215".
        return QString::number(std::llround(q.value(1).toDouble() / kAirTemperatureRatio));
    });
}

QStringList LogLines(const QString& folder, unsigned id, const QString& second)
{
    const ProgramFolder program(folder);
    QFile file(program.Path(u"Lang/SystemRecord.log"));
    // If the log cannot be opened, no lines are returned.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = LoadResString(id, ProgramConfig(program).LanguageType());
    if (!second.isEmpty())
        text.replace(u"%2"_s, second);
    // The message, in the configured language, is cut at %1 into fixed pieces. A log line is kept
    // only if it contains every piece, whatever stands in place of %1.
    const QStringList pieces = text.split(u"%1"_s, Qt::SkipEmptyParts);
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    lines.removeIf([&](const QString& line) {
        return std::any_of(pieces.begin(), pieces.end(), [&](const QString& piece) { return !line.contains(piece); });
    });
    return lines;
}
