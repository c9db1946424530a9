#include "core/monitor/RealtimeIntake.h"

#include "core/common/AppDir.h"
#include "core/common/LogFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/monitor/AlarmCheck.h"
#include "core/monitor/AlarmOutputs.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/MonitorIds.h"
#include "core/monitor/RealtimeXml.h"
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
    Commit(target);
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

void RealtimeIntake::StoreHistoryRecords(int, const QList<COneData>&)
{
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
    InsertCurrentRecord(values, decimals, FacIndex, timeText);
    InsertWebCurrentRecord(values, decimals, FacIndex, timeText);
    std::array<double, 16> copy;
    std::copy_n(values, 16, copy.begin());
    emit realtimeValues(FacIndex, copy);
    WriteRealtimeXml();
    CheckAlarms(values, FacIndex, timeText);
}

bool RealtimeIntake::InsertCurrentRecord(const double values[16], const int decimals[16], int FacIndex,
                                         const QString& timeText)
{
    return Insert(m_local, values, decimals, FacIndex, timeText);
}

bool RealtimeIntake::InsertWebCurrentRecord(const double values[16], const int decimals[16], int FacIndex,
                                            const QString& timeText)
{
    return Insert(m_web, values, decimals, FacIndex, timeText);
}

bool RealtimeIntake::Insert(Target& target, const double values[16], const int decimals[16], int FacIndex,
                            const QString& timeText)
{
    DataRecord row;
    row.idfac = FacIndex;
    row.time = RecordDateTime(timeText);
    for (int c = 0; c < 16; ++c)
        row.values[c] = IntakeText::StoredValue(values[c], decimals[c]);
    bool ok = false;
    if (!target.writer) {
        target.conn.SetLastError(LoadResString(MonitorIds::kStrNotConnected));
    } else if (!row.time.isValid()) {
        target.conn.SetLastError(timeText);
    } else if (BeginPass(target)) {
        // A failed row must not take the pass's other rows with it.
        ok = target.conn.Exec(u"SAVEPOINT intake_row"_s);
        if (ok) {
            ok = target.writer->Append(DataTableWriter::Table::Current, row);
            const QString error = target.conn.LastError();
            target.conn.Exec(ok ? u"RELEASE SAVEPOINT intake_row"_s : u"ROLLBACK TO SAVEPOINT intake_row"_s);
            target.conn.SetLastError(error);
        }
    }
    if (ok)
        ++target.rowsInPass;
    else
        ReportStoreFailure(target);
    return ok;
}

bool RealtimeIntake::BeginPass(Target& target)
{
    if (target.inPass)
        return true;
    if (!target.conn.Begin())
        return false;
    target.inPass = true;
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &RealtimeIntake::Flush, Qt::QueuedConnection);
    }
    return true;
}

void RealtimeIntake::Commit(Target& target)
{
    if (!target.inPass)
        return;
    target.inPass = false;
    // A run of failures ends with the first pass that stores rows.
    if (!target.conn.Commit())
        ReportStoreFailure(target);
    else if (target.rowsInPass > 0)
        target.failing = false;
    target.rowsInPass = 0;
}

void RealtimeIntake::Flush()
{
    m_flushQueued = false;
    Commit(m_local);
    Commit(m_web);
}

void RealtimeIntake::ReportStoreFailure(Target& target)
{
    if (target.failing)
        return;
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
    const COperateEqu& equ = m_registry.Stations();
    QList<RealtimeXml::StationInfo> stations;
    stations.reserve(equ.count());
    for (int i = 1; i <= equ.count(); ++i) {
        const CStationRecord* record = equ.Station(i);
        if (!record)
            continue;
        RealtimeXml::StationInfo info;
        info.FacIndex = i;
        info.name = record->FacName;
        record->GetChannelElements(info.codes.data());
        stations.append(info);
    }
    // A failed rebuild leaves the last good file; the next record tries again.
    m_local.xml->Write(stations,
                       [this](int code, int FacIndex, QString& name, QString& unit) {
                           return FindElement(code, FacIndex, name, unit);
                       },
                       m_xmlPath);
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
    if (code >= 101 && code <= 499) {
        CEleProInfo e;
        if (!m_registry.FindBaseElement(code, e))
            return false;
        name = e.name;
        unit = e.unit;
        return true;
    }
    CUserDefEle e;
    if (code < 501 || !m_registry.FindUserElement(code, FacIndex, e))
        return false;
    name = e.UserDefName;
    unit = e.unit;
    return true;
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
    return FacIndex >= 1 && FacIndex <= int(m_curves.size()) ? &m_curves[FacIndex - 1] : nullptr;
}

CurveBuffer* RealtimeIntake::Curve(int FacIndex)
{
    return FacIndex >= 1 && FacIndex <= int(m_curves.size()) ? &m_curves[FacIndex - 1] : nullptr;
}

void RealtimeIntake::RemoveStation(int FacIndex)
{
    if (FacIndex < 1 || FacIndex > int(m_curves.size()))
        return;
    m_curves.erase(m_curves.begin() + (FacIndex - 1));
    m_curves.emplace_back();
}
