#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// The log lines about peers that dial in while a server station's link is
// served. A port scan or a stray tool can dial in many times a second, so the
// lines are rate-limited per station: the first newcomer is logged at once,
// later ones are counted and told in one line when the interval is over.
class NewcomerLog : public QObject
{
    Q_OBJECT

public:
    explicit NewcomerLog(QObject* parent = nullptr);

    void SetIntervalMs(int ms) { m_intervalMs = ms; }
    void SetLinkName(const QString& name) { m_linkName = name; }

    // A newcomer from `peer` while `served` is served.
    void Note(const QString& peer, const QString& served);
    // Newcomers counted but not yet told.
    int Pending() const { return m_pending; }
    // Lines written so far.
    int Lines() const { return m_lines; }

private:
    void Flush();

    QString m_linkName;
    QString m_lastPeer;
    QString m_served;
    QElapsedTimer m_sinceLine;
    QTimer m_flush;
    int m_intervalMs = 60000;
    int m_pending = 0;
    int m_lines = 0;
};
