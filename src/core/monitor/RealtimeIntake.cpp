#include "core/monitor/RealtimeIntake.h"

#include "core/common/AppDir.h"
#include "core/common/LogFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/monitor/AlarmCheck.h"
#include "core/monitor/AlarmOutputs.h"
#include "core/monitor/HistoryStore.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/MonitorIds.h"
#include "core/monitor/RealtimeXml.h"
#include "core/registry/ChannelElementText.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRegistry.h"

#include <QDate>
#include <QDir>
#include <QTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The platform's shortest timer period: a duration of 0 does not spin.
constexpr int kMinTimerMs = 10;

QDateTime RecordDateTime(const QString& timeText)
{
    return QDateTime::fromString(timeText, u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

RealtimeIntake::RealtimeIntake(StationRegistry& registry, FrameStatus& status, QObject* parent)
    : QObject(parent), m_registry(registry), m_status(status), m_curves(kCurveBuffers)
{
    m_alarmSound.setTimerType(Qt::CoarseTimer);
    // The timer is not stopped at expiry: it goes on stopping any alarm sound
    // still playing every period, until an alarm arms it anew.
    connect(&m_alarmSound, &QTimer::timeout, this, [this] {
        if (m_sound)
            m_sound->StopAll();
    });
}

RealtimeIntake::~RealtimeIntake()
{
    Flush();
}

DbConnectionSettings RealtimeIntake::WebDataDbSettings()
{
    return DbConnectionSettings::SqliteFile(AppPath(u"Web/data/dat.db"));
}

bool RealtimeIntake::SetDBConn(const DbConnectionSettings& data)
{
    return OpenTarget(m_local, data, DbKind::Data, u"CCurDataFormView::SetDBConn"_s);
}

bool RealtimeIntake::SetWebDBConn(const DbConnectionSettings& web)
{
    return OpenTarget(m_web, web, DbKind::WebData, u"CCurDataFormView::SetWebDBConn"_s);
}

bool RealtimeIntake::OpenTarget(Target& target, const DbConnectionSettings& settings, DbKind kind,
                                const QString& caption)
{
    Flush();
    target.xml.reset();
    target.writer.reset();
    target.description = settings.Describe();
    target.failing = false;
    if (!target.conn.Open(settings, u"realtime-intake", kind)) {
        ShowMessage(target.conn.LastError(), caption, MB_OK);
        return false;
    }
    target.writer = std::make_unique<DataTableWriter>(target.conn);
    target.xml = std::make_unique<RealtimeXml::Writer>(target.conn);
    return true;
}

void RealtimeIntake::SetXmlOutput(bool on, const QString& path)
{
    m_xmlOn = on;
    m_xmlPath = path;
}

void RealtimeIntake::OnRealtimeRecord(int FacIndex, const COneData& record)
{
    const QString timeText = IntakeText::RecordTimeText(record);
    if (m_forward)
        m_forward(record, FacIndex);
    StoreRealtimeRecord(FacIndex, record.value.data(), record.dots.data(), timeText);
}

void RealtimeIntake::StoreHistoryRecords(int FacIndex, const QList<COneData>& batch)
{
    if (m_history)
        m_history->StoreHistoryRecords(FacIndex, batch);
}

void RealtimeIntake::StoreRealtimeRecord(int FacIndex, const double values[16], const int decimals[16],
                                         const QString& timeText)
{
    if (!m_registry.Stations().Station(FacIndex))
        return;
    if (CurveBuffer* curve = Curve(FacIndex)) {
        curve->valid = true;
        curve->Append(values, timeText);
    }
    DataRecord row;
    row.idfac = FacIndex;
    row.time = RecordDateTime(timeText);
    for (int c = 0; c < 16; ++c)
        row.values[c] = IntakeText::StoredValue(values[c], decimals[c]);
    Pending pending{FacIndex, {}, timeText};
    std::copy_n(values, 16, pending.values.begin());
    m_pending.append(pending);
    // A record whose time cannot be stored is still shown and checked.
    if (row.time.isValid())
        m_rows.append(row);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &RealtimeIntake::Flush, Qt::QueuedConnection);
    }
}

void RealtimeIntake::Flush()
{
    m_flushQueued = false;
    if (m_pending.isEmpty())
        return;
    const QList<DataRecord> rows = std::exchange(m_rows, {});
    const QList<Pending> pass = std::exchange(m_pending, {});
    if (InsertCurrentRecord(rows) && m_local.xml)
        m_local.xml->Remember(rows);
    InsertWebCurrentRecord(rows);
    for (const Pending& p : pass)
        emit realtimeValues(p.FacIndex, p.values);
    WriteRealtimeXml();
    for (const Pending& p : pass)
        CheckAlarms(p.values.data(), p.FacIndex, p.timeText);
}

bool RealtimeIntake::InsertCurrentRecord(const QList<DataRecord>& rows)
{
    return Insert(m_local, rows);
}

bool RealtimeIntake::InsertWebCurrentRecord(const QList<DataRecord>& rows)
{
    return Insert(m_web, rows);
}

bool RealtimeIntake::Insert(Target& target, const QList<DataRecord>& rows)
{
    if (rows.isEmpty())
        return true;
    bool ok = false;
    if (!target.writer)
        target.conn.SetLastError(LoadResString(MonitorIds::kStrNotConnected));
    else
        ok = target.writer->Insert(DataTableWriter::Table::Current, rows);
    ReportStoreResult(target, ok);
    return ok;
}

void RealtimeIntake::ReportStoreResult(Target& target, bool ok)
{
    if (ok || target.failing) {
        target.failing = !ok;
        return;
    }
    target.failing = true;
    const QString text = LoadResString(MonitorIds::kStrStoreFailed)
                             .arg(target.description.isEmpty() ? u"-"_s : target.description,
                                  target.conn.LastError());
    CLogFile::WriteLog(text);
    m_status.SetStatusText(text);
}

void RealtimeIntake::WriteRealtimeXml()
{
    if (!m_xmlOn || !m_local.writer || m_xmlPath.isEmpty())
        return;
    RefreshXmlStations();
    // A failed rebuild leaves the last good file; the next record tries again.
    m_local.xml->Write(m_xmlStations,
                       [this](int code, int FacIndex, QString& name, QString& unit) {
                           const quint64 key = (quint64(quint32(code)) << 32)
                               | quint32(code >= 101 && code <= 499 ? 0 : FacIndex);
                           auto it = m_xmlElements.find(key);
                           if (it == m_xmlElements.end()) {
                               XmlElement e;
                               e.found = FindElement(code, FacIndex, e.name, e.unit);
                               it = m_xmlElements.insert(key, e);
                           }
                           if (!it->found)
                               return false;
                           name = it->name;
                           unit = it->unit;
                           return true;
                       },
                       m_xmlPath);
}

void RealtimeIntake::RefreshXmlStations()
{
    const COperateEqu& equ = m_registry.Stations();
    const std::array<quint64, 3> madeFrom{equ.Generation(), m_registry.Catalogue().Generation(),
                                          quint64(g_nLanguage)};
    if (madeFrom == m_xmlMadeFrom)
        return;
    if (madeFrom[0] != m_xmlMadeFrom[0] && m_local.xml)
        m_local.xml->Forget();
    m_xmlMadeFrom = madeFrom;
    m_xmlElements.clear();
    m_xmlStations.clear();
    m_xmlStations.reserve(equ.count());
    for (int i = 1; i <= equ.count(); ++i) {
        const CStationRecord* record = equ.Station(i);
        if (!record)
            continue;
        RealtimeXml::StationInfo info;
        info.FacIndex = i;
        info.name = record->FacName;
        record->GetChannelElements(info.codes.data());
        m_xmlStations.append(info);
    }
}

void RealtimeIntake::CheckAlarms(const double values[16], int FacIndex, const QString& timeText)
{
    const CStationRecord* station = m_registry.Stations().Station(FacIndex);
    if (!station)
        return;
    AlarmInput in;
    station->GetAlarmConfigs(in.configs.data());
    station->GetChannelElements(in.codes.data());
    m_registry.GetChannelDecimals(in.codes.data(), in.decimals.data(), FacIndex);
    std::copy_n(values, 16, in.values.begin());
    in.stationName = station->FacName;
    in.timeText = timeText;
    in.findElement = [this, FacIndex](int code, QString& name, QString& unit) {
        return FindElement(code, FacIndex, name, unit);
    };
    const AlarmOutcome out = EvaluateAlarms(in);
    for (int c = 0; c < 16; ++c) {
        if (!m_popups)
            break;
        if (out.popUp[c] == AlarmOutcome::PopUp::Show)
            m_popups->ShowAlarm(FacIndex, c, out.texts[c]);
        else if (out.popUp[c] == AlarmOutcome::PopUp::Hide)
            m_popups->HideAlarm(FacIndex, c);
    }
    if (out.playSound) {
        m_alarmSound.start(std::max(out.durationSeconds * 1000, kMinTimerMs));
        if (m_sound && !m_sound->PlayLooped(ResolveSoundPath(out.wavFile)))
            m_sound->PlayBuiltInLooped();
    }
    if (!out.smsText.isEmpty() && m_sms)
        m_sms->SendAlarmSms(out.smsText);
}

bool RealtimeIntake::FindElement(int code, int FacIndex, QString& name, QString& unit) const
{
    return FindChannelElement(m_registry, code, FacIndex, name, unit);
}

QString RealtimeIntake::ResolveSoundPath(const QString& path) const
{
    // Relative paths name files of the program folder, as the settings write them.
    if (path.isEmpty() || !QDir::isRelativePath(path))
        return path;
    return QDir::cleanPath(AppPath(path));
}

const CurveBuffer* RealtimeIntake::Curve(int FacIndex) const
{
    if (FacIndex < 1 || FacIndex > int(m_curves.size()))
        return nullptr;
    const auto& curve = m_curves[size_t(FacIndex - 1)];
    return curve ? curve.get() : &m_noCurve;
}

CurveBuffer* RealtimeIntake::Curve(int FacIndex)
{
    if (FacIndex < 1 || FacIndex > int(m_curves.size()))
        return nullptr;
    auto& curve = m_curves[size_t(FacIndex - 1)];
    if (!curve)
        curve = std::make_unique<CurveBuffer>(m_noCurve);
    return curve.get();
}

void RealtimeIntake::RemoveStation(int FacIndex)
{
    // Records of the pass belong to the station numbers before the change.
    Flush();
    if (FacIndex < 1 || FacIndex > int(m_curves.size()))
        return;
    m_curves.erase(m_curves.begin() + (FacIndex - 1));
    m_curves.emplace_back();
}
