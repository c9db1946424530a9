#include "core/common/ProgramConfig.h"

#include "core/common/NumberText.h"
#include "core/common/PasswordProtect.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kLanguage = u"Language";
constexpr QStringView kDb = u"DB";
constexpr QStringView kXml = u"XML";
constexpr QStringView kSet = u"Set";
constexpr QStringView kWorkMode = u"WorkMode";
constexpr QStringView kLogin = u"Login";
constexpr QStringView kDbg = u"Dbg";
constexpr QStringView kSerial = u"Serial";

bool IsSerialPort(int port)
{
    return port >= ProgramConfig::kFirstSerialPort && port <= ProgramConfig::kLastSerialPort;
}

QString SerialKey(int port)
{
    return u"COM"_s + FormatInt(port);
}

} // namespace

ProgramConfig::ProgramConfig(QString path) : m_ini(std::move(path)) {}

int ProgramConfig::LanguageType() const { return m_ini.ReadInt(kLanguage, u"Type", 0); }
bool ProgramConfig::SetLanguageType(int type) { return m_ini.WriteInt(kLanguage, u"Type", type); }

int ProgramConfig::DbMenuID() const { return m_ini.ReadInt(kDb, u"MenuID", 0); }
bool ProgramConfig::SetDbMenuID(int id) { return m_ini.WriteInt(kDb, u"MenuID", id); }
int ProgramConfig::DbType() const { return m_ini.ReadInt(kDb, u"dbtype", 0); }
bool ProgramConfig::SetDbType(int type) { return m_ini.WriteInt(kDb, u"dbtype", type); }
QString ProgramConfig::DbServer() const { return m_ini.ReadString(kDb, u"server"); }
bool ProgramConfig::SetDbServer(const QString& server) { return m_ini.WriteString(kDb, u"server", server); }
QString ProgramConfig::DbDatabase() const { return m_ini.ReadString(kDb, u"database"); }
bool ProgramConfig::SetDbDatabase(const QString& database) { return m_ini.WriteString(kDb, u"database", database); }
QString ProgramConfig::DbUid() const { return m_ini.ReadString(kDb, u"uid"); }
bool ProgramConfig::SetDbUid(const QString& uid) { return m_ini.WriteString(kDb, u"uid", uid); }
QString ProgramConfig::DbPwdStored() const { return m_ini.ReadString(kDb, u"pwd"); }
QString ProgramConfig::DbPwd() const { return UnprotectPassword(DbPwdStored()); }
bool ProgramConfig::DbPwdUnreadable() const { return IsUnreadablePassword(DbPwdStored()); }
bool ProgramConfig::DbLocalFallback() const { return m_ini.ReadInt(kDb, u"LocalFallback", 0) != 0; }
bool ProgramConfig::SetDbLocalFallback(bool on) { return m_ini.WriteInt(kDb, u"LocalFallback", on ? 1 : 0); }
QString ProgramConfig::DbSslMode() const { return m_ini.ReadString(kDb, u"sslmode", QStringLiteral("prefer")); }
QString ProgramConfig::DbSslRootCert() const { return m_ini.ReadString(kDb, u"sslrootcert"); }

int ProgramConfig::DbSpoolMB() const
{
    const int mb = m_ini.ReadInt(kDb, u"SpoolMB", kDefaultDbSpoolMB);
    return mb < 1 ? kDefaultDbSpoolMB : mb;
}

bool ProgramConfig::SetDbPwd(const QString& plain)
{
    const QString stored = ProtectPassword(plain);
    if (stored.isEmpty() && !plain.isEmpty())
        return false;
    return m_ini.WriteString(kDb, u"pwd", stored);
}

int ProgramConfig::XmlOpenXml() const { return m_ini.ReadInt(kXml, u"OpenXml", 0); }
bool ProgramConfig::SetXmlOpenXml(int open) { return m_ini.WriteInt(kXml, u"OpenXml", open); }
QString ProgramConfig::XmlDir() const { return m_ini.ReadString(kXml, u"XmlDir"); }
bool ProgramConfig::SetXmlDir(const QString& dir) { return m_ini.WriteString(kXml, u"XmlDir", dir); }

int ProgramConfig::AutoRun() const { return m_ini.ReadInt(kSet, u"AutoRun", 0); }
bool ProgramConfig::SetAutoRun(int on) { return m_ini.WriteInt(kSet, u"AutoRun", on); }
int ProgramConfig::ShutDown() const { return m_ini.ReadInt(kSet, u"ShutDown", 0); }
bool ProgramConfig::SetShutDown(int on) { return m_ini.WriteInt(kSet, u"ShutDown", on); }
int ProgramConfig::ShutDownSetTime() const { return m_ini.ReadInt(kSet, u"SetTime", 0); }
bool ProgramConfig::SetShutDownSetTime(int time) { return m_ini.WriteInt(kSet, u"SetTime", time); }

int ProgramConfig::WorkMode() const { return m_ini.ReadInt(kWorkMode, u"mode", 1); }
bool ProgramConfig::SetWorkMode(int mode) { return m_ini.WriteInt(kWorkMode, u"mode", mode); }
int ProgramConfig::WorkModePort() const { return m_ini.ReadInt(kWorkMode, u"port", kDefaultWorkModePort); }
bool ProgramConfig::SetWorkModePort(int port) { return m_ini.WriteInt(kWorkMode, u"port", port); }

QString ProgramConfig::WorkModeIp() const
{
    return m_ini.ReadString(kWorkMode, u"ip", kDefaultWorkModeIp.toString());
}

bool ProgramConfig::SetWorkModeIp(const QString& ip) { return m_ini.WriteString(kWorkMode, u"ip", ip); }
int ProgramConfig::WorkModeMaxClients() const
{
    return std::max(1, m_ini.ReadInt(kWorkMode, u"maxclients", kDefaultWorkModeMaxClients));
}
bool ProgramConfig::SetWorkModeMaxClients(int count) { return m_ini.WriteInt(kWorkMode, u"maxclients", count); }
int ProgramConfig::WorkModeMaxPerAddress() const
{
    return std::max(1, m_ini.ReadInt(kWorkMode, u"maxperaddress", kDefaultWorkModeMaxPerAddress));
}
bool ProgramConfig::SetWorkModeMaxPerAddress(int count) { return m_ini.WriteInt(kWorkMode, u"maxperaddress", count); }
QString ProgramConfig::WorkModeBind() const { return m_ini.ReadString(kWorkMode, u"bind"); }
bool ProgramConfig::SetWorkModeBind(const QString& address) { return m_ini.WriteString(kWorkMode, u"bind", address); }
QString ProgramConfig::WorkModeAllow() const { return m_ini.ReadString(kWorkMode, u"allow"); }
bool ProgramConfig::SetWorkModeAllow(const QString& list) { return m_ini.WriteString(kWorkMode, u"allow", list); }

QString ProgramConfig::LoginUser() const { return m_ini.ReadString(kLogin, u"user", u"admin"_s); }
bool ProgramConfig::SetLoginUser(const QString& user) { return m_ini.WriteString(kLogin, u"user", user); }

QString ProgramConfig::LoginDefaultPwd() const
{
    return m_ini.ReadString(kLogin, u"DefaultPwd", kDefaultLoginPwd.toString());
}

bool ProgramConfig::SetLoginDefaultPwd(const QString& pwd) { return m_ini.WriteString(kLogin, u"DefaultPwd", pwd); }

int ProgramConfig::Dbg() const { return m_ini.ReadInt(kDbg, u"dbg", 0); }

QString ProgramConfig::SerialDevice(int port) const
{
    if (!IsSerialPort(port))
        return {};
    return m_ini.ReadString(kSerial, SerialKey(port), u"/dev/ttyS"_s + FormatInt(port - 1));
}

bool ProgramConfig::SetSerialDevice(int port, const QString& device)
{
    return IsSerialPort(port) && m_ini.WriteString(kSerial, SerialKey(port), device);
}
