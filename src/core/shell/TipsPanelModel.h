#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class CStationRecord;
class StationLookup;

// The monitoring panel's rows without the window: one row per channel of the
// current station whose element the catalogue knows, the text of a value, and
// where the panel goes on the screen.
class TipsPanelModel
{
public:
    static constexpr int kChannels = 16;

    struct Row
    {
        QString name;
        QString value = QStringLiteral("-");
        QString unit;
    };

    // Rebuilds the rows for the station: a code 101 ... 499 is a base element
    // of the catalogue, a code from 501 up a user element of the station; any
    // other channel, or an element the catalogue lacks, has no row.
    void SetStation(const CStationRecord& station, const StationLookup& lookup);

    // Puts the values of the shown channels into their rows in channel order
    // ("-" for a missing value, 32767). Returns the rows that changed.
    QList<int> UpdateValues(const double values[kChannels]);

    const QList<Row>& Rows() const { return m_rows; }
    QString Caption() const { return m_caption; }
    bool Shown(int channel) const { return m_entries[channel].shown; }

    // The text of a value with the channel's decimals.
    static QString ValueText(double value, int decimals);
    // The top-left corner: the bottom-right corner of the available area
    // (the screen without its task bars), 2 pixels in from both edges, and
    // above `keepClear` (the main window's status bar, in screen coordinates)
    // where it would lie on it.
    static QPoint Placement(const QRect& available, const QSize& size, const QRect& keepClear = QRect());

private:
    struct Entry
    {
        int decimals = 0;
        bool shown = false;
    };

    QString m_caption;
    QList<Row> m_rows;
    Entry m_entries[kChannels];
};
