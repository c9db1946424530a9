/*
 * Gives typed access to the program's INI file through IniFile: each getter reads one key with a
 * default, and each setter writes one key and reports failure through an optional error text.
 * Setters that change related keys together pass a list of entries to a single Write call. The
 * database password is protected before it is written and unprotected when read, and DbPwdStored
 * exposes the raw text.
 */
#include "core/common/ProgramConfig.h"

#include "core/common/NumberText.h"
#include "core/common/PasswordProtect.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Section names as they appear in the file.
constexpr QStringView kLanguage = u"Language";
constexpr QStringView kDb = u"DB";
constexpr QStringView kXml = u"XML";
constexpr QStringView kSet = u"Set";
constexpr QStringView kWorkMode = u"WorkMode";
constexpr QStringView kLogin = u"Login";
constexpr QStringView kDbg = u"Dbg";
constexpr QStringView kSerial = u"Serial";

// Ports outside the configured range have no serial key and are refused by both serial accessors.
bool IsSerialPort(int port)
{
    return port >= ProgramConfig::kFirstSerialPort && port <= ProgramConfig::kLastSerialPort;
}

QString SerialKey(int port)
{
    // Port 3 maps to key COM3 in the Serial section.
    return u"COM"_s + FormatInt(port);
}

} // namespace

ProgramConfig::ProgramConfig(QString path) : m_ini(std::move(path)) {}

// Absent keys read as 0 for the language, DB, XML and Set values unless a default is named.
int ProgramConfig::LanguageType() const { return m_ini.ReadInt(kLanguage, u"Type", 0); }
bool ProgramConfig::SetLanguageType(int type, QString* error)
{
    return m_ini.WriteInt(kLanguage, u"Type", type, error);
}

int ProgramConfig::DbMenuID() const { return m_ini.ReadInt(kDb, u"MenuID", 0); }
bool ProgramConfig::SetDbMenuID(int id, QString* error) { return m_ini.WriteInt(kDb, u"MenuID", id, error); }
int ProgramConfig::DbType() const { return m_ini.ReadInt(kDb, u"dbtype", 0); }
bool ProgramConfig::SetDbType(int type, QString* error) { return m_ini.WriteInt(kDb, u"dbtype", type, error); }
QString ProgramConfig::DbServer() const { return m_ini.ReadString(kDb, u"server"); }
bool ProgramConfig::SetDbServer(const QString& server, QString* error)
{
    return m_ini.WriteString(kDb, u"server", server, error);
}
QString ProgramConfig::DbDatabase() const { return m_ini.ReadString(kDb, u"database"); }
bool ProgramConfig::SetDbDatabase(const QString& database, QString* error)
{
    return m_ini.WriteString(kDb, u"database", database, error);
}
QString ProgramConfig::DbUid() const { return m_ini.ReadString(kDb, u"uid"); }
bool ProgramConfig::SetDbUid(const QString& uid, QString* error) { return m_ini.WriteString(kDb, u"uid", uid, error); }
QString ProgramConfig::DbPwdStored() const { return m_ini.ReadString(kDb, u"pwd"); }
// Gives the usable password; an encrypted text that does not decrypt here reads as empty, which
// DbPwdUnreadable tells apart from an empty stored value.
QString ProgramConfig::DbPwd() const { return UnprotectPassword(DbPwdStored()); }
bool ProgramConfig::DbPwdUnreadable() const { return IsUnreadablePassword(DbPwdStored()); }
// Any non-zero value turns the fallback on.
bool ProgramConfig::DbLocalFallback() const { return m_ini.ReadInt(kDb, u"LocalFallback", 0) != 0; }
bool ProgramConfig::SetDbLocalFallback(bool on, QString* error)
{
    return m_ini.WriteInt(kDb, u"LocalFallback", on ? 1 : 0, error);
}
QString ProgramConfig::DbSslMode() const { return m_ini.ReadString(kDb, u"sslmode", QStringLiteral("prefer")); }
QString ProgramConfig::DbSslRootCert() const { return m_ini.ReadString(kDb, u"sslrootcert"); }

int ProgramConfig::DbSpoolMB() const
{
    const int mb = m_ini.ReadInt(kDb, u"SpoolMB", kDefaultDbSpoolMB);
    // Zero or negative sizes fall back to the default, e.g. SpoolMB=0 or -5 gives
    // kDefaultDbSpoolMB.
    return mb < 1 ? kDefaultDbSpoolMB : mb;
}

namespace {

// The password as [DB] pwd keeps it; false (and why) when it cannot be protected.
bool StoredPwd(const QString& plain, QString& stored, QString* error)
{
    // An empty password is stored as empty text and succeeds; a non-empty one that yields empty
    // text means no key could be made.
    stored = ProtectPassword(plain);
    if (!stored.isEmpty() || plain.isEmpty())
        return true;
    if (error)
        *error = u"the password cannot be stored protected"_s;
    return false;
}

} // namespace

bool ProgramConfig::SetDbPwd(const QString& plain, QString* error)
{
    QString stored;
    // Nothing is written when the password cannot be protected, so a plain password never reaches
    // the file.
    return StoredPwd(plain, stored, error) && m_ini.WriteString(kDb, u"pwd", stored, error);
}

bool ProgramConfig::SetDbLogin(const QString& server, const QString& database, const QString& uid,
                               const QString& plain, QString* error)
{
    QString stored;
    const QString db = kDb.toString();
    // The password is protected before any of the four keys is written, so a failure leaves
    // server, database and uid unchanged as well.
    return StoredPwd(plain, stored, error)
        && m_ini.Write({{db, u"server"_s, server}, {db, u"database"_s, database}, {db, u"uid"_s, uid},
                        {db, u"pwd"_s, stored}},
                       error);
}

bool ProgramConfig::SetDbChoice(int menuId, int type, std::optional<bool> localFallback, QString* error)
{
    const QString db = kDb.toString();
    // FormatInt writes the numbers without locale formatting.
    QList<IniFile::Entry> entries{{db, u"MenuID"_s, FormatInt(menuId)}, {db, u"dbtype"_s, FormatInt(type)}};
    // LocalFallback is written only when given; otherwise the stored value stays.
    if (localFallback)
        entries.append({db, u"LocalFallback"_s, *localFallback ? u"1"_s : u"0"_s});
    return m_ini.Write(entries, error);
}

int ProgramConfig::XmlOpenXml() const { return m_ini.ReadInt(kXml, u"OpenXml", 0); }
bool ProgramConfig::SetXmlOpenXml(int open, QString* error) { return m_ini.WriteInt(kXml, u"OpenXml", open, error); }
QString ProgramConfig::XmlDir() const { return m_ini.ReadString(kXml, u"XmlDir"); }
bool ProgramConfig::SetXmlDir(const QString& dir, QString* error)
{
    return m_ini.WriteString(kXml, u"XmlDir", dir, error);
}

bool ProgramConfig::SetXml(int open, const QString& dir, QString* error)
{
    const QString xml = kXml.toString();
    return m_ini.Write({{xml, u"OpenXml"_s, FormatInt(open)}, {xml, u"XmlDir"_s, dir}}, error);
}

int ProgramConfig::AutoRun() const { return m_ini.ReadInt(kSet, u"AutoRun", 0); }
bool ProgramConfig::SetAutoRun(int on, QString* error) { return m_ini.WriteInt(kSet, u"AutoRun", on, error); }
int ProgramConfig::ShutDown() const { return m_ini.ReadInt(kSet, u"ShutDown", 0); }
bool ProgramConfig::SetShutDown(int on, QString* error) { return m_ini.WriteInt(kSet, u"ShutDown", on, error); }
int ProgramConfig::ShutDownSetTime() const { return m_ini.ReadInt(kSet, u"SetTime", 0); }
bool ProgramConfig::SetShutDownSetTime(int time, QString* error)
{
    return m_ini.WriteInt(kSet, u"SetTime", time, error);
}

bool ProgramConfig::SetShutDownSchedule(int on, int time, QString* error)
{
    const QString set = kSet.toString();
    return m_ini.Write({{set, u"ShutDown"_s, FormatInt(on)}, {set, u"SetTime"_s, FormatInt(time)}}, error);
}

// With no mode key the work mode defaults to 1, unlike the flags above, which default to 0.
int ProgramConfig::WorkMode() const { return m_ini.ReadInt(kWorkMode, u"mode", 1); }
bool ProgramConfig::SetWorkMode(int mode, QString* error) { return m_ini.WriteInt(kWorkMode, u"mode", mode, error); }
int ProgramConfig::WorkModePort() const { return m_ini.ReadInt(kWorkMode, u"port", kDefaultWorkModePort); }
bool ProgramConfig::SetWorkModePort(int port, QString* error)
{
    return m_ini.WriteInt(kWorkMode, u"port", port, error);
}

QString ProgramConfig::WorkModeIp() const
{
    // When the key is absent, port and ip both take the class's default constants.
    return m_ini.ReadString(kWorkMode, u"ip", kDefaultWorkModeIp.toString());
}

bool ProgramConfig::SetWorkModeIp(const QString& ip, QString* error)
{
    return m_ini.WriteString(kWorkMode, u"ip", ip, error);
}
int ProgramConfig::WorkModeMaxClients() const
{
    // Zero or negative counts read as 1, e.g. maxclients=0 gives 1.
    return std::max(1, m_ini.ReadInt(kWorkMode, u"maxclients", kDefaultWorkModeMaxClients));
}
bool ProgramConfig::SetWorkModeMaxClients(int count, QString* error)
{
    return m_ini.WriteInt(kWorkMode, u"maxclients", count, error);
}
int ProgramConfig::WorkModeMaxPerAddress() const
{
    // The same floor of 1 as the client limit.
    return std::max(1, m_ini.ReadInt(kWorkMode, u"maxperaddress", kDefaultWorkModeMaxPerAddress));
}
bool ProgramConfig::SetWorkModeMaxPerAddress(int count, QString* error)
{
    return m_ini.WriteInt(kWorkMode, u"maxperaddress", count, error);
}
// Bind and allow default to empty text; what empty means is left to the caller.
QString ProgramConfig::WorkModeBind() const { return m_ini.ReadString(kWorkMode, u"bind"); }
bool ProgramConfig::SetWorkModeBind(const QString& address, QString* error)
{
    return m_ini.WriteString(kWorkMode, u"bind", address, error);
}
QString ProgramConfig::WorkModeAllow() const { return m_ini.ReadString(kWorkMode, u"allow"); }
bool ProgramConfig::SetWorkModeAllow(const QString& list, QString* error)
{
    return m_ini.WriteString(kWorkMode, u"allow", list, error);
}

bool ProgramConfig::SetWorkModeSettings(int mode, std::optional<int> port, const std::optional<QString>& ip,
                                        QString* error)
{
    const QString section = kWorkMode.toString();
    QList<IniFile::Entry> entries;
    // Port and ip are written only when given; mode is always written, last in the list.
    if (port)
        entries.append({section, u"port"_s, FormatInt(*port)});
    if (ip)
        entries.append({section, u"ip"_s, *ip});
    entries.append({section, u"mode"_s, FormatInt(mode)});
    return m_ini.Write(entries, error);
}

// With no user key the login name is "admin".
QString ProgramConfig::LoginUser() const { return m_ini.ReadString(kLogin, u"user", u"admin"_s); }
bool ProgramConfig::SetLoginUser(const QString& user, QString* error)
{
    return m_ini.WriteString(kLogin, u"user", user, error);
}

QString ProgramConfig::LoginDefaultPwd() const
{
    // Read and written as given, without the protection applied to the database password.
    return m_ini.ReadString(kLogin, u"DefaultPwd", kDefaultLoginPwd.toString());
}

bool ProgramConfig::SetLoginDefaultPwd(const QString& pwd, QString* error)
{
    return m_ini.WriteString(kLogin, u"DefaultPwd", pwd, error);
}

int ProgramConfig::Dbg() const { return m_ini.ReadInt(kDbg, u"dbg", 0); }

QString ProgramConfig::SerialDevice(int port) const
{
    if (!IsSerialPort(port))
        return {};
    // The default device counts from zero while ports count from one, so port 1 defaults to
    // /dev/ttyS0.
    return m_ini.ReadString(kSerial, SerialKey(port), u"/dev/ttyS"_s + FormatInt(port - 1));
}

bool ProgramConfig::SetSerialDevice(int port, const QString& device, QString* error)
{
    // Refused before the file is touched, with the reason put in error when one is asked for.
    if (!IsSerialPort(port)) {
        if (error)
            *error = u"no such port"_s;
        return false;
    }
    return m_ini.WriteString(kSerial, SerialKey(port), device, error);
}
