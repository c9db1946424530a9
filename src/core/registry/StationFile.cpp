/*
 * Reads and writes the station file with IniFile and GBK text. Encode lays out section 1 with the
 * station's keys and then the user-element sections. Parse opens the file, reads section 1 through
 * SectionReader, checking each value's length and range, and then reads the user elements against
 * the catalogue. Save and Load connect this to the station sheet: Save encodes the sheet's record,
 * and Load parses a file, numbers the result for the sheet's station and publishes it. Both report
 * every outcome in a message box.
 */
#include "core/registry/StationFile.h"

#include "core/common/AtomicFile.h"
#include "core/common/GbkText.h"
#include "core/common/IniFile.h"
#include "core/common/MessageBox.h"
#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/RegistryIds.h"
#include "core/registry/SheetLimits.h"
#include "core/registry/StationSheetHost.h"
#include "core/registry/StationSheetModel.h"

#include <QFile>
#include <QFileInfo>

#include <climits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxUserCount = 999;

// Texts are one line each in the file.
QString OneLine(QString text)
{
    // Dropping CR and LF keeps a value from opening a new key line in the written file.
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

QString DefaultResWarn()
{
    // Sixteen semicolon-terminated groups of six numbers, the first different from the other
    // fifteen, followed by a sound file path.
    QString text = u"1,1,0,3,10,0;"_s;
    for (int i = 0; i < 15; ++i)
        text += u"0,0,0,3,10,0;"_s;
    return text + u"./Tools/WarnSound.wav;"_s;
}

// Reads the keys of one section, checking every value's length.
class SectionReader
{
public:
    // Errors land in the caller's string, which several readers share, so only the first failure
    // across all sections is reported.
    SectionReader(const IniFile& file, QString section, QString& error)
        : m_file(file), m_section(std::move(section)), m_error(error)
    {
    }

    QString Text(const QString& key, const QString& def)
    {
        const QString value = m_file.ReadString(m_section, key, def);
        // A value that is too long is still returned; callers check Ok() once they have read what
        // they need.
        if (value.size() > StationFile::kValueCap)
            Fail(RegistryIds::kStrValueTooLong, key, QString());
        return value;
    }

    int Int(const QString& key, int def, long long low, long long high)
    {
        // A missing key takes the default without any range check.
        if (!m_file.HasKey(m_section, key))
            return def;
        const QString text = Text(key, QString());
        // The range check applies to the value LeadingInt derives from the text, and the message
        // quotes the text as written.
        const int value = LeadingInt(text);
        if (value < low || value > high)
            Fail(RegistryIds::kStrInvalidValue, key, text);
        return value;
    }

    bool Ok() const { return m_error.isEmpty(); }

    void Fail(int stringId, const QString& key, const QString& value)
    {
        // A later failure leaves an earlier message in place; the key is shown as "[section] key".
        if (m_error.isEmpty())
            m_error = LoadResString(stringId).arg(u'[' + m_section + u"] "_s + key, value);
    }

private:
    const IniFile& m_file;
    QString m_section;
    QString& m_error;
};

} // namespace

QString StationFile::ProposedName(const QString& facName, const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // Each part is appended unpadded, so hour 9 and minute 5 give "95".
    return facName + u'_' + QString::number(d.year()) + QString::number(d.month()) + QString::number(d.day())
           + QString::number(t.hour()) + QString::number(t.minute()) + QString::number(t.second());
}

bool StationFile::Encode(const CStationRecord& r, const QList<CUserDefEle>& elements, QByteArray& out,
                         QString& badKey)
{
    // This order is both the order of the written keys and the order searched for the key that GBK
    // cannot hold.
    QList<QPair<QString, QString>> lines{
        {u"FacIndex"_s, FormatInt(r.FacIndex)},   {u"FacName"_s, OneLine(r.FacName)},
        {u"FacAddress"_s, FormatInt(r.FacAddress)}, {u"FacType"_s, FormatInt(r.FacType)},
        {u"FacComm"_s, FormatInt(r.FacComm)},     {u"CommPort"_s, FormatInt(r.CommPort)},
        {u"CommSet"_s, OneLine(r.CommSet)},       {u"NetRIP"_s, OneLine(r.NetRIP)},
        {u"NetRPort"_s, FormatInt(r.NetRPort)},   {u"NetLPort"_s, FormatInt(r.NetLPort)},
        {u"TimeOut"_s, FormatInt(r.TimeOut)},     {u"ReLoad"_s, FormatInt(r.ReLoad)},
        {u"IntValC"_s, FormatInt(r.IntValC)},     {u"IntValH"_s, FormatInt(r.IntValH)},
        {u"Expand"_s, FormatInt(r.Expand)},       {u"Wele"_s, OneLine(r.Wele)},
        {u"WeleT"_s, OneLine(r.WeleT)},           {u"Remark"_s, OneLine(r.Remark)},
        {u"ResCmd"_s, OneLine(r.ResCmd)},         {u"ord"_s, FormatInt(r.ord)},
        {u"ResWarn"_s, OneLine(r.ResWarn)},
    };
    QString text = u"[1]"_s;
    for (const auto& [key, value] : lines)
        text += u'\n' + key + u'=' + value;
    text += u"\n\n"_s;
    text += u"\n\n//以下为自定义要素,节名从501开始\n\n"_s;
    text += u"[UserDefine]\ncount="_s + FormatInt(int(elements.size()));
    for (int i = 0; i < elements.size(); ++i) {
        const CUserDefEle& e = elements[i];
        // Sections are numbered by list position from kFirstCode, not by each element's UserEle;
        // the parent's code goes under ParentEle, and ord and tmp are always 0.
        text += u"\n["_s + FormatInt(CUserDefEle::kFirstCode + i) + u"]\nFacIndex="_s + FormatInt(e.FacIndex)
                + u"\nParentEle="_s + FormatInt(e.code) + u"\nUserName="_s + OneLine(e.UserDefName)
                + u"\nAdjustValue="_s + FormatG(e.AdjustValue) + u"\nord=0\ntmp=0\n"_s;
    }
    // Line ends become CRLF only here, after OneLine has removed CR from every value, so no line
    // gets a doubled CR.
    text.replace(u"\n"_s, u"\r\n"_s);
    if (EncodeGbkExact(text, out))
        return true;
    // Name the first text that GBK cannot hold.
    QByteArray probe;
    // Only the station's keys are probed; when all of them encode, the failure is blamed on
    // UserName, the other free text written.
    badKey = u"UserName"_s;
    for (const auto& [key, value] : lines) {
        if (!EncodeGbkExact(value, probe)) {
            badKey = key;
            break;
        }
    }
    return false;
}

namespace {

// Section 1: the station's settings, each checked against its range.
bool ReadStation(const IniFile& file, CStationRecord& r, QString& error)
{
    SectionReader s(file, u"1"_s, error);
    // The record is reset first, so every missing key falls back to the default given below.
    r = CStationRecord();
    // The stored number is only checked for length, then forced to 0, because the loading side
    // assigns the number.
    s.Int(u"FacIndex"_s, 0, INT_MIN, INT_MAX);   // never taken from a file
    r.FacIndex = 0;
    r.FacName = s.Text(u"FacName"_s, QString());
    r.FacAddress = s.Int(u"FacAddress"_s, 1, SheetLimits::kAddressMin, SheetLimits::kAddressMax);
    r.FacType = s.Int(u"FacType"_s, 2, 1, 9);
    r.FacComm = s.Int(u"FacComm"_s, 1, 1, 3);
    r.CommPort = s.Int(u"CommPort"_s, 1, 1, 32);
    r.CommSet = s.Text(u"CommSet"_s, u"9600,0,8,0"_s);
    r.NetRIP = s.Text(u"NetRIP"_s, u"127.0.0.1"_s);
    r.NetRPort = s.Int(u"NetRPort"_s, 500, SheetLimits::kPortMin, SheetLimits::kPortMax);
    r.NetLPort = s.Int(u"NetLPort"_s, 500, SheetLimits::kPortMin, SheetLimits::kPortMax);
    r.TimeOut = s.Int(u"TimeOut"_s, 10, SheetLimits::kTimeOutMin, SheetLimits::kSecondsMax);
    r.ReLoad = s.Int(u"ReLoad"_s, 3, 0, SheetLimits::kReLoadMax);
    r.IntValC = s.Int(u"IntValC"_s, 600, INT_MIN, INT_MAX);
    r.IntValH = s.Int(u"IntValH"_s, 1800, INT_MIN, INT_MAX);
    r.Expand = s.Int(u"Expand"_s, 1, INT_MIN, INT_MAX);
    r.Wele = s.Text(u"Wele"_s, u"气象站"_s);
    r.WeleT = s.Text(u"WeleT"_s, CStationRecord::DefaultLocationText());
    r.Remark = s.Text(u"Remark"_s, u"未命名"_s);
    r.ResCmd = s.Text(u"ResCmd"_s, CStationRecord::DefaultResCmd());
    r.ord = s.Int(u"ord"_s, 1, INT_MIN, INT_MAX);
    r.ResWarn = s.Text(u"ResWarn"_s, DefaultResWarn());
    // The download cycles are checked only once every field has passed.
    if (!s.Ok())
        return false;
    // The download timers run with these cycles.
    const int cycles[2] = {r.GetCurDownloadCycle(), r.GetHisDownloadCycle()};
    for (int i = 0; i < 2; ++i) {
        if (cycles[i] < 1 || cycles[i] > SheetLimits::kSecondsMax) {
            s.Fail(RegistryIds::kStrInvalidValue, u"ResCmd "_s + (i == 0 ? u"CAI"_s : u"HAI"_s), FormatInt(cycles[i]));
            return false;
        }
    }
    return true;
}

// The user elements: those whose base element the catalogue knows.
bool ReadUserElements(const IniFile& file, const ElementCatalogue& catalogue, QList<CUserDefEle>& elements,
                      QString& error)
{
    SectionReader users(file, u"UserDefine"_s, error);
    // A missing UserDefine section or count key gives zero elements.
    const int count = users.Int(u"count"_s, 0, 0, kMaxUserCount);
    if (!users.Ok())
        return false;
    elements.clear();
    // A count of 3 reads three consecutive sections starting at kFirstCode.
    for (int c = CUserDefEle::kFirstCode; c < CUserDefEle::kFirstCode + count; ++c) {
        SectionReader e(file, FormatInt(c), error);
        const int parent = e.Int(u"ParentEle"_s, 100, INT_MIN, INT_MAX);
        const QString name = e.Text(u"UserName"_s, u"未命名"_s);
        // AdjustValue is checked for length only; its number is not range-checked.
        const double adjust = LeadingNumber(e.Text(u"AdjustValue"_s, u"0"_s));
        if (!e.Ok())
            return false;
        CEleProInfo base;
        // An element whose parent the catalogue does not know is skipped without an error, and the
        // section numbers kept in UserEle may then have gaps.
        if (!catalogue.FindBaseElement(parent, base))
            continue;
        CUserDefEle element;
        // The base part is filled first, so the user fields set next are not overwritten.
        static_cast<CEleProInfo&>(element) = base;
        element.UserEle = c;
        element.UserDefName = name;
        element.AdjustValue = adjust;
        elements.append(element);
    }
    return true;
}

} // namespace

bool StationFile::Parse(const QString& path, const ElementCatalogue& catalogue, Contents& out, QString& error)
{
    error.clear();
    QFile probe(path);
    // An unreadable file is reported with QFile's error text before IniFile reads it.
    if (!probe.open(QIODevice::ReadOnly)) {
        error = probe.errorString();
        return false;
    }
    probe.close();
    const IniFile file(path);
    // User elements are read only after the station section passes; on failure, out may hold a
    // partly filled record.
    return ReadStation(file, out.record, error) && ReadUserElements(file, catalogue, out.elements, error);
}

bool StationFile::Save(StationSheetModel& sheet, const QString& path)
{
    if (path.isEmpty()) {
        ShowMessage(LoadResString(RegistryIds::kStrEnterFileName), QString(), MB_OK);
        return false;
    }
    QByteArray bytes;
    QString badKey;
    // The sheet's record is written as it stands, with the number it currently carries.
    if (!Encode(sheet.m_station, sheet.UserElements(), bytes, badKey)) {
        ShowMessage(LoadResString(RegistryIds::kStrNotGbk).arg(badKey), LoadResString(RegistryIds::kStrFileSaveFailed), MB_OK);
        return false;
    }
    // Another installation reads it: made as any file the user exports.
    QString error;
    if (!AtomicFile::Replace(path, bytes, &error, AtomicFile::NewFile::Shared)) {
        // The message is limited to 1023 characters.
        ShowMessage(error.left(1023), LoadResString(RegistryIds::kStrFileSaveFailed), MB_OK);
        return false;
    }
    ShowMessage(LoadResString(RegistryIds::kStrFileExported), QString(), MB_OK);
    return true;
}

bool StationFile::Load(StationSheetModel& sheet, const QString& path)
{
    if (path.isEmpty()) {
        ShowMessage(LoadResString(RegistryIds::kStrEnterFileName), QString(), MB_OK);
        return false;
    }
    StationSheetHost& host = sheet.Host();
    Contents contents;
    QString error;
    if (!Parse(path, host.Catalogue(), contents, error)) {
        ShowMessage(error, QString(), MB_OK);
        return false;
    }
    // Whether the station is new is read before DropKept resets anything on the sheet.
    const bool adding = sheet.m_bNewStation;
    // A new station takes the next free number; an existing one keeps its own.
    const int FacIndex = adding ? host.Stations().count() + 1 : sheet.m_station.FacIndex;
    // The file replaces what the pages showed.
    sheet.DropKept();
    sheet.m_station = contents.record;
    sheet.m_station.FacIndex = FacIndex;
    // Each element is stamped with the station's number so that it is stored under that station.
    for (CUserDefEle& e : contents.elements)
        e.FacIndex = FacIndex;
    // A new station must exist before its elements can be stored: its first
    // publication stores them.
    if (adding) {
        sheet.SetNewUserElements(contents.elements);
        sheet.PublishStation();
    } else {
        // An existing station's elements are replaced in the catalogue, which also receives the
        // new ResCmd, before the record is published.
        host.Catalogue().ReplaceUserDefEle(FacIndex, contents.elements, sheet.m_station.ResCmd);
        sheet.PublishStation();
    }
    ShowMessage(LoadResString(RegistryIds::kStrSaveFinished), QString(), MB_OK);
    return true;
}
