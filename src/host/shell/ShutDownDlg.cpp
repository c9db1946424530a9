/*
 * Shows the daily shutdown settings from a shared ShutdownSchedule: a live clock, an on/off check
 * box and a time-of-day picker. The constructor copies the schedule's flag and stored time into
 * the widgets once. showEvent and hideEvent start and stop a one-second timer that only refreshes
 * the clock label. Save writes both widgets back through the schedule and hides the window. Cancel
 * also hides it, so the same object can be shown again with whatever the widgets last held.
 */
#include "host/shell/ShutDownDlg.h"

#include "host/shell/ShellPictures.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/shell/ShellGlobals.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace HostIds;

namespace {

// Control ids that Text combines with kDialogId to look up each widget's caption.
constexpr int kGroupSetting = 1000;
constexpr int kGroupTime = 1003;
constexpr int kLabelClock = 1080;
constexpr int kCheckEnable = 1081;
constexpr int kLabelPerDay = 2000;

QString Text(int control)
{
    return UiTexts::DialogText(CShutDownDlg::kDialogId, control);
}

QString ClockLabel(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // Every field except the four-wide year is zero-padded to two digits, so hour 7, minute 5 and
    // second 9 give "07:05:09".
    return QString::asprintf("%4d/%02d/%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

} // namespace

CShutDownDlg::CShutDownDlg(ShutdownSchedule& schedule, QWidget* parent) : QDialog(parent), m_schedule(schedule)
{
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowIcon(ShellPictures::AppIcon());

    m_labelClock = new QLabel(Text(kLabelClock));
    m_labelClock->setAlignment(Qt::AlignCenter);
    m_labelClock->setMinimumWidth(220);
    m_checkEnable = new QCheckBox(Text(kCheckEnable));
    m_timePicker = new QDateTimeEdit;
    // Only the time of day can be edited, but the date part of StoredTime stays in dateTime() and
    // goes to Save unchanged.
    m_timePicker->setDisplayFormat(u"HH:mm:ss"_s);
    m_timePicker->setButtonSymbols(QAbstractSpinBox::UpDownArrows);

    auto* setting = new QGroupBox(Text(kGroupSetting));
    auto* settingLayout = new QVBoxLayout(setting);
    settingLayout->addWidget(m_labelClock);
    auto* time = new QGroupBox(Text(kGroupTime));
    auto* timeLayout = new QVBoxLayout(time);
    timeLayout->addWidget(m_checkEnable);
    auto* perDay = new QHBoxLayout;
    perDay->addWidget(new QLabel(Text(kLabelPerDay)));
    perDay->addWidget(m_timePicker, 1);
    timeLayout->addLayout(perDay);
    settingLayout->addWidget(time);

    m_btnSave = new COffice2003Button(Text(UiTexts::kOk));
    m_btnCancel = new COffice2003Button(Text(UiTexts::kCancel));
    m_btnSave->setDefault(true);
    for (COffice2003Button* button : {m_btnSave, m_btnCancel})
        button->setMinimumSize(88, 26);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(setting);
    layout->addLayout(buttons);
    // The dialog keeps its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_btnSave, &QPushButton::clicked, this, &CShutDownDlg::OnSave);
    // Cancel hides rather than rejects, and hideEvent then stops the clock.
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::hide);

    // Read only here and never on later shows, so edits left after Cancel remain visible next
    // time.
    m_checkEnable->setChecked(m_schedule.Enabled());
    m_timePicker->setDateTime(m_schedule.StoredTime());
    // The timer is only wired here; showEvent starts it.
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(QDateTime::currentDateTime()); });
}

void CShutDownDlg::OnTimer(const QDateTime& now)
{
    m_labelClock->setText(ClockLabel(now));
}

void CShutDownDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Refresh at once so the label does not show its initial caption or a stale time for up to one
    // interval.
    OnTimer(QDateTime::currentDateTime());
    m_timer.start(kTimerInterval);
}

void CShutDownDlg::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QDialog::hideEvent(event);
}

void CShutDownDlg::OnSave()
{
    if (!SuperuserOnly())
        return;
    QString error;
    // Save receives the check state and the picker's full date-time, and fills error when it
    // fails.
    if (!m_schedule.Save(m_checkEnable->isChecked(), m_timePicker->dateTime(), &error)) {
        // On failure the dialog stays open so the values can be corrected.
        ShowSettingsNotSaved(m_schedule.ConfigPath(), error);
        return;
    }
    ShowMessage(LoadResString(kStrSaved), QString(), MB_OK | MB_ICONINFORMATION);
    hide();
}
