#pragma once

#include "core/common/IniFile.h"
#include "core/common/ProgramFolder.h"

#include <QString>

#include <optional>

// The program's own settings, <program folder>/Lang/config.ini. Every getter reads
// the file afresh and gives the key's default when the file, section or key is
// missing. A setter replaces the file whole with its keys or leaves it as it
// was: false, with the reason in `error`, when it could not be written (a full
// disk, a read-only file, which stays unchanged until ClearReadOnly). Settings
// that belong together are set together, all of them or none.
class ProgramConfig
{
public:
    // The installation's default host address of [WorkMode] ip.
    static constexpr QStringView kDefaultWorkModeIp = u"127.0.0.1";
    static constexpr int kDefaultWorkModePort = 60000;
    // How many clients a host serves at once unless [WorkMode] maxclients says otherwise.
    static constexpr int kDefaultWorkModeMaxClients = 64;
    // How many of them may come from one address unless [WorkMode] maxperaddress says otherwise.
    static constexpr int kDefaultWorkModeMaxPerAddress = 4;
    // The installation's default of [Login] DefaultPwd.
    static constexpr QStringView kDefaultLoginPwd = u"580794";
    // [Serial] COMn exists for these port numbers.
    static constexpr int kFirstSerialPort = 1;
    static constexpr int kLastSerialPort = 32;

    explicit ProgramConfig(QString path);
    // The folder's Lang/config.ini.
    explicit ProgramConfig(const ProgramFolder& folder) : ProgramConfig(folder.ConfigIni()) {}

    const QString& path() const { return m_ini.path(); }
    bool ClearReadOnly() { return m_ini.ClearReadOnly(); }

    // [Language] Type: 0 Chinese, other values English.
    int LanguageType() const;
    bool SetLanguageType(int type, QString* error = nullptr);

    // [DB]
    int DbMenuID() const;                 // 32805 Access, 32807 server database
    bool SetDbMenuID(int id, QString* error = nullptr);
    int DbType() const;                   // 0 embedded, 1 server
    bool SetDbType(int type, QString* error = nullptr);
    QString DbServer() const;
    bool SetDbServer(const QString& server, QString* error = nullptr);
    QString DbDatabase() const;
    bool SetDbDatabase(const QString& database, QString* error = nullptr);
    QString DbUid() const;
    bool SetDbUid(const QString& uid, QString* error = nullptr);
    // The plain password, whether the file holds it protected or (older files)
    // plain; empty when it is protected but cannot be read here (DbPwdUnreadable).
    QString DbPwd() const;
    // The file holds a protected password that this user's key cannot open.
    bool DbPwdUnreadable() const;
    // Stores the password protected; false (and nothing written) when it cannot be.
    bool SetDbPwd(const QString& plain, QString* error = nullptr);
    // The server's login, the password protected as SetDbPwd stores it.
    bool SetDbLogin(const QString& server, const QString& database, const QString& uid, const QString& plain,
                    QString* error = nullptr);
    // The database chosen: MenuID, dbtype and, when given, LocalFallback.
    bool SetDbChoice(int menuId, int type, std::optional<bool> localFallback, QString* error = nullptr);
    // The text as it stands in the file.
    QString DbPwdStored() const;
    // The TLS mode of the server connection (libpq's sslmode; "prefer" when
    // unset) and the file of the certificate authority that verify-ca and
    // verify-full check the server against (empty: libpq's default).
    QString DbSslMode() const;
    QString DbSslRootCert() const;
    // LocalFallback: 1 while the local file stands in for the server database
    // because a start could not use the server (set by the start-up test,
    // cleared when the operator chooses a database or the server opens again).
    bool DbLocalFallback() const;
    bool SetDbLocalFallback(bool on, QString* error = nullptr);
    // The most the spool of readings that wait for a database may take, in
    // MiB (SpoolMB); the default when unset or below 1.
    static constexpr int kDefaultDbSpoolMB = 1024;
    int DbSpoolMB() const;

    // [XML]
    int XmlOpenXml() const;
    bool SetXmlOpenXml(int open, QString* error = nullptr);
    QString XmlDir() const;
    bool SetXmlDir(const QString& dir, QString* error = nullptr);
    bool SetXml(int open, const QString& dir, QString* error = nullptr);

    // [Set]
    int AutoRun() const;
    bool SetAutoRun(int on, QString* error = nullptr);
    int ShutDown() const;
    bool SetShutDown(int on, QString* error = nullptr);
    int ShutDownSetTime() const;          // key SetTime
    bool SetShutDownSetTime(int time, QString* error = nullptr);
    bool SetShutDownSchedule(int on, int time, QString* error = nullptr);

    // [WorkMode]: mode 1 data acquisition, 2 host, 3 client.
    int WorkMode() const;
    bool SetWorkMode(int mode, QString* error = nullptr);
    // The mode, and the port and address when given.
    bool SetWorkModeSettings(int mode, std::optional<int> port, const std::optional<QString>& ip,
                             QString* error = nullptr);
    int WorkModePort() const;
    bool SetWorkModePort(int port, QString* error = nullptr);
    QString WorkModeIp() const;
    bool SetWorkModeIp(const QString& ip, QString* error = nullptr);
    // maxclients: a host refuses further clients while this many are served; at least 1.
    int WorkModeMaxClients() const;
    bool SetWorkModeMaxClients(int count, QString* error = nullptr);
    // maxperaddress: clients a host serves from one address; at least 1.
    int WorkModeMaxPerAddress() const;
    bool SetWorkModeMaxPerAddress(int count, QString* error = nullptr);
    // bind: the local address the host listens on; empty for every interface.
    QString WorkModeBind() const;
    bool SetWorkModeBind(const QString& address, QString* error = nullptr);
    // allow: the addresses and networks (a.b.c.d/n) a host serves, separated
    // by commas or blanks; empty for everyone.
    QString WorkModeAllow() const;
    bool SetWorkModeAllow(const QString& list, QString* error = nullptr);

    // [Login] user
    QString LoginUser() const;
    bool SetLoginUser(const QString& user, QString* error = nullptr);
    // [Login] DefaultPwd: the password that a user row without one accepts.
    QString LoginDefaultPwd() const;
    bool SetLoginDefaultPwd(const QString& pwd, QString* error = nullptr);

    // [Dbg] dbg
    int Dbg() const;

    // [Serial] COMn: the device of port n (1 ... 32), default /dev/ttyS(n-1);
    // empty for a port number outside that range.
    QString SerialDevice(int port) const;
    bool SetSerialDevice(int port, const QString& device, QString* error = nullptr);

private:
    IniFile m_ini;
};
