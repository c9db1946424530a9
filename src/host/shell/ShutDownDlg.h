#pragma once

#include "core/shell/HostIds.h"
#include "core/shell/ShutdownSchedule.h"

#include <QDialog>
#include <QTimer>

class COffice2003Button;
class QCheckBox;
class QDateTimeEdit;
class QLabel;

// The daily shutdown's window. The schedule it shows and changes is the
// frame's, whose clock carries out the shutdown for the whole run; the window
// is made when the menu first asks for it, and its own clock runs while it is
// shown. Save arms what it saves; Cancel hides it.
class CShutDownDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgShutDown;
    static constexpr int kTimerInterval = 1000;

    explicit CShutDownDlg(ShutdownSchedule& schedule, QWidget* parent = nullptr);

    // One tick of the window's clock with the time now.
    void OnTimer(const QDateTime& now);
    void OnSave();
    ShutdownSchedule& Schedule() { return m_schedule; }

    QLabel* m_labelClock;
    QCheckBox* m_checkEnable;
    QDateTimeEdit* m_timePicker;
    COffice2003Button* m_btnSave;
    COffice2003Button* m_btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ShutdownSchedule& m_schedule;
    QTimer m_timer;
};
