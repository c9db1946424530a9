#include "core/registry/StationRecord.h"

#include "core/common/NumberText.h"
#include "core/common/ResStrings.h"
#include "core/registry/RegistryIds.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace {

constexpr int kChannels = 16;

// Defaults of the schedule keys when ResCmd does not give them.
constexpr int kDefaultCycleCur = 10;
constexpr int kDefaultCycleHis = 1800;

// Index just past "KEY=" at its first occurrence anywhere in the text, -1 when
// the key is missing. Keys are matched as plain substrings, as stored texts have
// always been read.
qsizetype ValueStart(const QString& text, QStringView keyEq)
{
    const qsizetype at = text.indexOf(keyEq);
    return at < 0 ? -1 : at + keyEq.size();
}

int GetKeyInt(const QString& text, QStringView keyEq, int fallback)
{
    const qsizetype start = ValueStart(text, keyEq);
    if (start < 0 || start >= text.size())
        return fallback;
    return LeadingInt(QStringView(text).mid(start));
}

// A missing key is never added: a record without it keeps its text as it is.
void SetKeyInt(QString& text, QStringView keyEq, int v)
{
    const qsizetype start = ValueStart(text, keyEq);
    if (start < 0)
        return;
    qsizetype end = text.indexOf(u',', start);
    if (end < 0)
        end = text.size();
    text.replace(start, end - start, FormatInt(v));
}

// Replaces the value of the key up to, not including, the first `closer`
// after it (to the end of the text when there is none).
void SpliceList(QString& text, QStringView keyEq, QChar closer, const QString& list)
{
    const qsizetype start = ValueStart(text, keyEq);
    if (start < 0)
        return;
    qsizetype end = text.indexOf(closer, start);
    if (end < 0)
        end = text.size();
    text.replace(start, end - start, list);
}

// The 16 channel values written one by one and joined by '/'.
template <typename T, typename Writer>
QString JoinChannels(const T values[], Writer write)
{
    QString list;
    list.reserve(kChannels * 4);
    for (int i = 0; i < kChannels; ++i) {
        if (i > 0)
            list += u'/';
        list += write(values[i]);
    }
    return list;
}

// Reads up to `count` slash-separated values after the key. The first value is
// read whatever follows the key; each further one only after a '/' with text
// behind it. The search for '/' is not bounded by the list's closer.
template <typename T, typename Reader>
void ReadSlashList(const QString& text, QStringView keyEq, T out[], int count, Reader read)
{
    const qsizetype start = ValueStart(text, keyEq);
    if (start < 0 || count <= 0)
        return;
    QStringView rest = QStringView(text).mid(start);
    out[0] = read(rest);
    for (int i = 1; i < count; ++i) {
        const qsizetype slash = rest.indexOf(u'/');
        if (slash < 0)
            return;
        rest = rest.mid(slash + 1);
        if (rest.isEmpty())
            return;
        out[i] = read(rest);
    }
}

// The leading integer after the comma at `comma`; the fallback when there is
// no such comma or nothing follows it.
int IntAfterComma(const QString& text, qsizetype comma, int fallback)
{
    if (comma < 0 || comma + 1 >= text.size())
        return fallback;
    return LeadingInt(QStringView(text).mid(comma + 1));
}

// Index just past a comma, -1 when the comma is missing.
qsizetype Past(qsizetype comma)
{
    return comma < 0 ? -1 : comma + 1;
}

// Replaces text[from, to) by v; nothing changes when an end is missing (-1).
void ReplaceSpan(QString& text, qsizetype from, qsizetype to, int v)
{
    if (from < 0 || to < from)
        return;
    text.replace(from, to - from, FormatInt(v));
}

// Advances past the next comma; without one the text stays, so the remaining
// fields of an alarm entry read the same last text again.
QStringView NextField(QStringView text)
{
    const qsizetype comma = text.indexOf(u',');
    return comma < 0 ? text : text.mid(comma + 1);
}

// One alarm entry "configured,enabled,sound,duration,upper,lower". Reading stops
// at the first empty field; fields not reached keep their values.
void ReadAlarmEntry(QStringView text, CAlarmConfig& cfg)
{
    cfg.configured = LeadingInt(text) != 0;
    text = NextField(text);
    if (text.isEmpty())
        return;
    cfg.enabled = LeadingInt(text) != 0;
    text = NextField(text);
    if (text.isEmpty())
        return;
    cfg.sound = LeadingInt(text) != 0;
    text = NextField(text);
    if (text.isEmpty())
        return;
    cfg.duration = LeadingInt(text);
    text = NextField(text);
    if (text.isEmpty())
        return;
    cfg.upper = LeadingNumber(text);
    text = NextField(text);
    if (text.isEmpty())
        return;
    cfg.lower = LeadingNumber(text);
}

} // namespace

CStationRecord::CStationRecord()
    : FacName(LoadResString(RegistryIds::kStrDefaultStationName))
    , CommSet(u"9600,0,8,0"_s)
    , NetRIP(u"127.0.0.1"_s)
    , Wele(LoadResString(RegistryIds::kStrWeatherStation))
    , WeleT(DefaultLocationText())
    , Remark(LoadResString(RegistryIds::kStrUnnamed))
    , ResCmd(DefaultResCmd())
    , ResWarn(DefaultResWarn())
{
    rangeMin.fill(0.0);
    rangeMax.fill(100.0);
}

QString CStationRecord::DefaultResCmd()
{
    return u"ReH=0,EAA=100/100/100/100/100/100/100/100/100/100/100/100/100/100/100/100-"
           "AMC=0,CAF=0,CAI=10,AMH=0,HAF=0,HAI=1800,OFV=0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0,"_s;
}

QString CStationRecord::DefaultResWarn()
{
    QString text;
    text.reserve(kChannels * 13 + 22);
    for (int i = 0; i < kChannels; ++i)
        text += u"0,0,0,3,10,0;";
    text += u"./Tools/WarnSound.wav;";
    return text;
}

QString CStationRecord::DefaultLocationText()
{
    return u"39.904200,116.407400"_s;
}

void CStationRecord::GetChannelElements(int codes[], int count) const
{
    for (int i = 0; i < count; ++i)
        codes[i] = 100;
    ReadSlashList(ResCmd, u"EAA=", codes, count, [](QStringView t) { return LeadingInt(t); });
}

void CStationRecord::SetChannelElements(const int codes[16])
{
    SpliceList(ResCmd, u"EAA=", u'-', JoinChannels(codes, [](int v) { return FormatInt(v); }));
}

int CStationRecord::GetCurWholePoint() const { return GetKeyInt(ResCmd, u"AMC=", 0); }
void CStationRecord::SetCurWholePoint(int v) { SetKeyInt(ResCmd, u"AMC=", v); }
int CStationRecord::GetCurTimedDownload() const { return GetKeyInt(ResCmd, u"CAF=", 0); }
void CStationRecord::SetCurTimedDownload(int v) { SetKeyInt(ResCmd, u"CAF=", v); }
int CStationRecord::GetCurDownloadCycle() const { return GetKeyInt(ResCmd, u"CAI=", kDefaultCycleCur); }
void CStationRecord::SetCurDownloadCycle(int v) { SetKeyInt(ResCmd, u"CAI=", v); }
int CStationRecord::GetHisWholePoint() const { return GetKeyInt(ResCmd, u"AMH=", 0); }
void CStationRecord::SetHisWholePoint(int v) { SetKeyInt(ResCmd, u"AMH=", v); }
int CStationRecord::GetHisTimedDownload() const { return GetKeyInt(ResCmd, u"HAF=", 0); }
void CStationRecord::SetHisTimedDownload(int v) { SetKeyInt(ResCmd, u"HAF=", v); }
int CStationRecord::GetHisDownloadCycle() const { return GetKeyInt(ResCmd, u"HAI=", kDefaultCycleHis); }
void CStationRecord::SetHisDownloadCycle(int v) { SetKeyInt(ResCmd, u"HAI=", v); }

void CStationRecord::GetCalibrations(double offsets[], int count) const
{
    for (int i = 0; i < count; ++i)
        offsets[i] = 0.0;
    ReadSlashList(ResCmd, u"OFV=", offsets, count, [](QStringView t) { return LeadingNumber(t); });
}

void CStationRecord::SetCalibrations(const double offsets[16])
{
    SpliceList(ResCmd, u"OFV=", u',', JoinChannels(offsets, [](double v) { return FormatG(v); }));
}

int CStationRecord::GetBaudRate() const
{
    return CommSet.isEmpty() ? 9600 : LeadingInt(CommSet);
}

void CStationRecord::SetBaudRate(int v)
{
    ReplaceSpan(CommSet, 0, CommSet.indexOf(u','), v);
}

int CStationRecord::GetParity() const
{
    return IntAfterComma(CommSet, CommSet.indexOf(u','), 0);
}

void CStationRecord::SetParity(int v)
{
    const qsizetype first = CommSet.indexOf(u',');
    ReplaceSpan(CommSet, Past(first), first < 0 ? -1 : CommSet.indexOf(u',', first + 1), v);
}

int CStationRecord::GetDataBits() const
{
    const qsizetype first = CommSet.indexOf(u',');
    return IntAfterComma(CommSet, first < 0 ? -1 : CommSet.indexOf(u',', first + 1), 8);
}

void CStationRecord::SetDataBits(int v)
{
    // Between the last-but-one and the last comma, whatever field that is.
    const qsizetype last = CommSet.lastIndexOf(u',');
    ReplaceSpan(CommSet, Past(last < 1 ? -1 : CommSet.lastIndexOf(u',', last - 1)), last, v);
}

int CStationRecord::GetStopBits() const
{
    return IntAfterComma(CommSet, CommSet.lastIndexOf(u','), 0);
}

void CStationRecord::SetStopBits(int v)
{
    ReplaceSpan(CommSet, Past(CommSet.lastIndexOf(u',')), CommSet.size(), v);
}

void CStationRecord::GetLocation(double& latitude, double& longitude) const
{
    const bool usable = WeleT.contains(u',');
    const QString fallback = usable ? QString() : DefaultLocationText();
    const QStringView text = usable ? QStringView(WeleT) : QStringView(fallback);
    const qsizetype comma = text.indexOf(u',');
    latitude = LeadingNumber(text.left(comma));
    longitude = LeadingNumber(text.mid(comma + 1));
}

void CStationRecord::GetAlarmConfigs(CAlarmConfig out[16]) const
{
    QStringView text(ResWarn);
    if (!text.isEmpty())
        text.chop(1); // the closing ';' of the sound path

    QStringView soundPath;
    const qsizetype lastSemi = text.lastIndexOf(u';');
    if (lastSemi >= 0) {
        soundPath = text.mid(lastSemi + 1);
        text.truncate(lastSemi + 1);
    }
    if (text.isEmpty())
        return;

    const QString path = soundPath.toString();
    for (int i = 0; i < kChannels; ++i) {
        const qsizetype end = text.indexOf(u';');
        const QStringView entry = end < 0 ? text : text.left(end);
        if (entry.isEmpty())
            return;
        ReadAlarmEntry(entry, out[i]);
        out[i].wavFile = path;
        if (end < 0)
            return;
        text = text.mid(end + 1);
    }
}

void CStationRecord::SetAlarmConfigs(const CAlarmConfig in[16])
{
    QString text;
    text.reserve(kChannels * 16 + in[0].wavFile.size() + 1);
    for (int i = 0; i < kChannels; ++i) {
        const CAlarmConfig& c = in[i];
        text += FormatInt(c.configured ? 1 : 0) + u',' + FormatInt(c.enabled ? 1 : 0) + u','
            + FormatInt(c.sound ? 1 : 0) + u',' + FormatInt(c.duration) + u',' + FormatExact(c.upper)
            + u',' + FormatExact(c.lower) + u';';
    }
    text += in[0].wavFile;
    text += u';';
    ResWarn = text;
}
