/*
 * Turns the simulator's report into keyed readings and holds a table's keys against them.
 * HistoryReadings expands each batch into one key per record, a minute apart, and RealtimeReadings
 * makes one key per reply. Both mark each station's last item before the given moment as in
 * flight. Count walks the rows once, for foreign and doubled keys, and the readings once, for lost
 * ones. Text then writes the figures with up to five example keys.
 */
#include "Tally.h"

#include "SimReport.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr int kExamples = 5;

// The index of the last item handed out before the moment, -1 for none.
template <typename Item>
int LastBefore(const QList<Item>& items, qint64 ms)
{
    int last = -1;
    // A moment of 0 or less means there was no kill, so nothing is in flight.
    for (int i = 0; ms > 0 && i < items.size(); ++i) {
        // The last match wins; e.g. items at 100, 200 and 300 with ms 250 give index 1.
        if (items[i].ms < ms)
            last = i;
    }
    return last;
}

} // namespace

QString Tally::Text() const
{
    QString text = u"%1: handed out %2, stored %3, lost %4 (in flight at a kill %5), doubled %6, "
                   "never handed out %7 (rows %8)"_s.arg(table)
                       .arg(handedOut)
                       .arg(stored)
                       .arg(lost)
                       .arg(inFlight)
                       .arg(doubled)
                       .arg(foreign)
                       .arg(rows);
    if (!examples.isEmpty())
        text += u"; e.g. "_s + examples.join(u", "_s);
    return text;
}

Tally Tally::Count(const QString& table, const QHash<QString, bool>& handedOut, const QStringList& rows)
{
    Tally t;
    t.table = table;
    t.handedOut = handedOut.size();
    t.rows = rows.size();
    QSet<QString> seen;
    for (const QString& key : rows) {
        if (!handedOut.contains(key)) {
            ++t.foreign;
            if (t.examples.size() < kExamples)
                t.examples.append(u"never handed out "_s + key);
        } else if (seen.contains(key)) {
            ++t.doubled;
            if (t.examples.size() < kExamples)
                t.examples.append(u"twice "_s + key);
        }
        // Foreign keys are recorded too, which is harmless, since the readings loop only looks up
        // keys it holds.
        seen.insert(key);
    }
    for (auto it = handedOut.cbegin(); it != handedOut.cend(); ++it) {
        if (seen.contains(it.key()))
            continue;
        ++t.lost;
        if (it.value())
            ++t.inFlight;
        else if (t.examples.size() < kExamples)
            t.examples.append(u"lost "_s + it.key());
    }
    // Doubled rows do not change this figure; e.g. 100 handed out with 3 lost gives 97 stored.
    t.stored = t.handedOut - t.lost;
    return t;
}

QHash<QString, bool> HistoryReadings(const SimReport& report, qint64 inFlightBefore)
{
    QHash<QString, bool> out;
    for (int i = 0; i < report.stations.size(); ++i) {
        const QList<SimReport::Batch>& batches = report.stations[i].batches;
        const int inFlight = LastBefore(batches, inFlightBefore);
        for (int b = 0; b < batches.size(); ++b) {
            for (int k = 0; k < batches[b].records; ++k) {
                // E.g. a batch whose first record is 10:00 and which holds 3 records gives
                // 10:00:00, 10:01:00 and 10:02:00.
                const QString time = batches[b].first.addSecs(60LL * k).toString(u"yyyy-MM-dd HH:mm:ss"_s);
                // Station index i becomes idfac i + 1, to match the keys read from the table.
                out.insert(QString::number(i + 1) + u'|' + time, b == inFlight);
            }
        }
    }
    return out;
}

QHash<QString, bool> RealtimeReadings(const SimReport& report, qint64 inFlightBefore)
{
    QHash<QString, bool> out;
    for (int i = 0; i < report.stations.size(); ++i) {
        const QList<SimReport::Reply>& replies = report.stations[i].replies;
        const int inFlight = LastBefore(replies, inFlightBefore);
        for (int r = 0; r < replies.size(); ++r)
            out.insert(QString::number(i + 1) + u'|' + QString::number(replies[r].number), r == inFlight);
    }
    return out;
}
