#pragma once

#include "core/shell/HostIds.h"
#include "core/shell/ShutdownSchedule.h"

#include <QDialog>
#include <QTimer>

class COffice2003Button;
class QCheckBox;
class QDateTimeEdit;
class QLabel;

// The daily shutdown. The frame creates it hidden at start-up, so its
// one-second clock runs for the whole run and carries out the shutdown; the
// menu only shows it. Save arms what it saves; Cancel hides it.
class CShutDownDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgShutDown;
    static constexpr int kTimerInterval = 1000;

    explicit CShutDownDlg(QWidget* parent = nullptr);

    // One tick of the clock with the time now.
    void OnTimer(const QDateTime& now);
    void OnSave();
    ShutdownSchedule& Schedule() { return m_schedule; }

    QLabel* m_labelClock;
    QCheckBox* m_checkEnable;
    QDateTimeEdit* m_timePicker;
    COffice2003Button* m_btnSave;
    COffice2003Button* m_btnCancel;

private:
    ShutdownSchedule m_schedule;
    QTimer m_timer;
};
