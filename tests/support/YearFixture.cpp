#include "YearFixture.h"

#include "core/storage/DbConnection.h"

#include <QList>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace YearFixture {

namespace {

// A small deterministic hash of a number: the noise of the weather.
double Noise(quint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return double(x >> 11) / double(1ULL << 53);   // 0 … 1
}

double Round1(double v)
{
    return std::round(v * 10.0) / 10.0;
}

} // namespace

CStationEqu Descriptor(int idfac, const QString& name)
{
    CStationEqu equ;
    equ.FacIndex = idfac;
    equ.FacName = name;
    equ.EleNames = {u"Air temperature"_s, u"Relative humidity"_s, u"Air pressure"_s, u"Rainfall"_s,
                    u"Wind speed"_s, u"Wind direction"_s};
    equ.EleUnits = {u"℃"_s, u"%RH"_s, u"hPa"_s, u"mm"_s, u"m/s"_s, u"°"_s};
    equ.EleColumns = {u"e1"_s, u"e2"_s, u"e3"_s, u"e4"_s, u"e5"_s, u"e6"_s};
    equ.EleCodes = {101, 102, 127, 104, 108, 109};
    equ.EleMax = {50, 100, 1100, 100, 60, 360};
    equ.EleMin = {-50, 0, 500, 0, 0, 0};
    equ.EleDots = {1, 1, 1, 1, 1, 1};
    return equ;
}

QDateTime YearStart()
{
    return QDateTime(QDate(2023, 1, 1), QTime(0, 0, 0));
}

DataRecord Record(int idfac, const QDateTime& time)
{
    DataRecord r;
    r.idfac = idfac;
    r.time = time;
    r.values.fill(32767.0);
    const double minute = double(time.time().hour() * 60 + time.time().minute());
    const double day = double(time.date().dayOfYear());
    const quint64 key = quint64(time.date().toJulianDay()) * 1440 + quint64(minute) + quint64(idfac) * 7919;
    constexpr double tau = 2 * std::numbers::pi;
    const double seasonal = std::sin(tau * (day - 110) / 365.0);
    const double daily = std::sin(tau * (minute - 540) / 1440.0);
    // Weather systems pass every few days.
    const double front = std::sin(tau * (day + minute / 1440.0) / 4.7);

    const double temperature = 12.0 + 11.0 * seasonal + 5.0 * daily - 2.0 * front + (Noise(key) - 0.5) * 0.6;
    double humidity = 68.0 - 18.0 * daily + 12.0 * front + (Noise(key + 1) - 0.5) * 4.0;
    humidity = std::clamp(humidity, 12.0, 100.0);
    const double pressure = 1013.0 - 9.0 * front - 3.0 * seasonal + (Noise(key + 2) - 0.5) * 0.4;
    // Rain falls in the wet half of a front, in showers of an hour or so.
    const quint64 hour = key / 60;
    const bool raining = front > 0.4 && Noise(hour * 31 + 5) < 0.35;
    const double rain = raining ? Round1(0.1 + Noise(key + 3) * 0.4) : 0.0;
    const double gust = Noise(key + 4);
    const double speed = std::max(0.0, 2.5 + 2.0 * front + 1.5 * daily + gust * gust * 6.0);
    const double direction = std::fmod(200.0 + 80.0 * front + 30.0 * (Noise(key + 5) - 0.5) + 360.0, 360.0);

    r.values[0] = Round1(temperature);
    r.values[1] = Round1(humidity);
    // The pressure sensor misses one sample in a few thousand.
    r.values[2] = Noise(key + 6) < 0.0003 ? 32767.0 : Round1(pressure);
    r.values[3] = rain;
    r.values[4] = Round1(speed);
    r.values[5] = std::min(359.9, Round1(direction));
    return r;
}

bool Fill(DbConnection& conn, DataTableWriter::Table table, int idfac, const QDateTime& start, qint64 count,
          int stepSeconds, QString* error)
{
    DataTableWriter writer(conn);
    constexpr qint64 kBatch = 20000;
    QList<DataRecord> batch;
    batch.reserve(kBatch);
    // Counted in UTC: a wall-clock year has no gap or repeat at a summer-time change.
    const QDateTime base(start.date(), start.time(), Qt::UTC);
    for (qint64 i = 0; i < count; ++i) {
        batch.append(Record(idfac, base.addSecs(i * stepSeconds)));
        if (batch.size() == kBatch || i + 1 == count) {
            if (!writer.Insert(table, batch)) {
                if (error)
                    *error = writer.LastError();
                return false;
            }
            batch.clear();
        }
    }
    // The server's own statistics, as its autovacuum would gather them after such a load.
    if (conn.Engine() == DbEngine::Postgres && !conn.Exec(u"ANALYZE "_s + DataTableWriter::TableName(table))) {
        if (error)
            *error = conn.LastError();
        return false;
    }
    return true;
}

} // namespace YearFixture
