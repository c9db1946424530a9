#pragma once

#include "core/monitor/AlarmCheck.h"
#include "core/monitor/MonitorIds.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>

class QLabel;

// The notice of one channel in alarm: no caption bar, above other windows,
// where whoever keeps the notices puts it (AlarmPopupTable). It is dragged
// from anywhere, "X" hides it and says so (the operator acknowledged the
// alarm), Enter and Escape leave it open.
class CDlgPopAlarmNew : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = MonitorIds::kDlgAlarmPopup;
    // Its labels, by the ids ControlText takes.
    static constexpr int kStation = 1224;
    static constexpr int kAlarm = 1225;
    static constexpr int kTime = 1152;
    static constexpr int kValue = 1226;
    static constexpr int kDirection = 1193;
    static constexpr int kClose = 1227;
    static constexpr int kPicture = 1228;

    // No parent: whoever keeps the notices decides when they go.
    CDlgPopAlarmNew();

    // Set by the alarm check before UpdateTexts.
    AlarmPopupTexts m_texts;

    // Refreshes the five lines from the fields. The value and direction lines
    // change only while the value lies beyond a limit.
    void UpdateTexts();

    // The line of one of the labels above (kStation … kClose).
    QString ControlText(int id) const;
    // The picture beside the texts (drawn here; none when it cannot be made).
    const QImage& Picture() const { return m_picture; }

    void accept() override {}
    void reject() override {}

signals:
    // The operator closed the notice with its "X".
    void closedByOperator();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* Label(int id) const;

    QImage m_picture;
    QLabel* m_picFrame;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
