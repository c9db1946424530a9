#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CStationRecord;
Q_MOC_INCLUDE("core/registry/StationRecord.h")

// What the main window shows of the running program without being the window:
// the current station, the status text, the tray balloons and the station
// tree's online marks, each announced by a signal. GUI thread only: every
// caller (channels, drivers, work-mode links, windows) runs there.
class FrameStatus : public QObject
{
    Q_OBJECT

public:
    explicit FrameStatus(QObject* parent = nullptr);
    ~FrameStatus() override;

    // --- current station
    const CStationRecord& CurStation() const { return *m_curStation; }
    void SetCurStation(const CStationRecord& station);
    bool IsCurrent(int FacIndex) const;

    // --- status text
    QString StatusText() const { return m_strStatus; }
    // Sets the status text whatever the station (the frame's own texts).
    void SetStatusText(const QString& text);
    // Shown only when FacIndex is the current station.
    void SetStationStatusText(const QString& text, int FacIndex);

    // --- the data store: empty while it stores, else what fails and how
    // many readings wait (a pane of its own: station texts must not hide it)
    QString StoreStatus() const { return m_storeStatus; }
    void SetStoreStatus(const QString& text);

    // --- empty while readings go where the operator chose, else a short note
    // that they go to the local file instead of the server (a pane of its own)
    // and, in detail, why and what to do
    QString FallbackStatus() const { return m_fallbackStatus; }
    QString FallbackDetail() const { return m_fallbackDetail; }
    void SetFallbackStatus(const QString& text, const QString& detail = QString());

    // --- tray balloons (off until switched on)
    bool ShowPrompt() const { return m_bShowPrompt; }
    void SetShowPrompt(bool on) { m_bShowPrompt = on; }
    void ShowTrayBalloon(const QString& text);

    // The station tree's online mark of a station.
    void SetCommState(int FacIndex, bool online) { emit commStateChanged(FacIndex, online); }

signals:
    void statusTextChanged(const QString& text);
    void storeStatusChanged(const QString& text);
    void fallbackStatusChanged(const QString& text);
    // A tray balloon to show: title (string 158, at most 63 characters) and text
    // (at most 255 characters).
    void trayBalloonRequested(const QString& title, const QString& text);
    // A TCP station's channel connected (true) or lost its connection (false).
    void commStateChanged(int FacIndex, bool online);
    // A page changed the station list or the selection (codes of ShellGlobals.h);
    // the main window carries the change out.
    void stationChanged(const CStationRecord& record, int code);

private:
    std::unique_ptr<CStationRecord> m_curStation;
    QString m_strStatus;
    QString m_storeStatus;
    QString m_fallbackStatus;
    QString m_fallbackDetail;
    bool m_bShowPrompt = false;
};
