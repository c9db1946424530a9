#include "SimReport.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The record times are calendar fields without a zone; UTC keeps them as they are.
QDateTime FirstRecord(const QByteArray& text)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), u"yyyy-MM-ddTHH:mm"_s);
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

SimReport SimReport::Read(const QString& path, int stations)
{
    SimReport report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return report;
    report.stations.resize(stations);
    // "realtime I N MS", "history I B R FIRST MS", "history I end MS"; the
    // line being written as the file is read may still lack its end.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 4)
            continue;
        const int index = f[1].toInt();
        if (index < 0 || index >= stations)
            continue;
        Station& s = report.stations[index];
        if (f[0] == "realtime")
            s.replies.append({f[2].toInt(), f[3].toLongLong()});
        else if (f[0] == "history" && f[2] == "end")
            s.lastEndMs = f[3].toLongLong();
        else if (f[0] == "history" && f.size() == 6)
            s.batches.append({f[2].toInt(), f[3].toInt(), FirstRecord(f[4]), f[5].toLongLong()});
    }
    return report;
}

int SimReport::BatchesAfter(int station, qint64 ms) const
{
    const QList<Batch>& b = stations[station].batches;
    return static_cast<int>(std::count_if(b.begin(), b.end(), [ms](const Batch& x) { return x.ms > ms; }));
}

int SimReport::FewestBatchesAfter(qint64 ms) const
{
    int fewest = std::numeric_limits<int>::max();
    for (int i = 0; i < stations.size(); ++i)
        fewest = std::min(fewest, BatchesAfter(i, ms));
    return stations.isEmpty() ? 0 : fewest;
}

bool SimReport::AllEndedAfter(qint64 ms) const
{
    return !stations.isEmpty()
           && std::all_of(stations.begin(), stations.end(), [ms](const Station& s) { return s.lastEndMs > ms; });
}

QString SimReport::Summary() const
{
    QStringList parts;
    for (int i = 0; i < stations.size(); ++i) {
        parts.append(u"station %1: %2 batches, %3 replies"_s.arg(i + 1).arg(stations[i].batches.size())
                         .arg(stations[i].replies.size()));
    }
    return parts.isEmpty() ? u"no report"_s : parts.join(u"; "_s);
}
