#pragma once

#include "core/acquisition/ParamReplyReceiver.h"
#include "core/acquisition/params/ParamFrames.h"

#include <QTimer>
#include <QWidget>

class CCommDlg;
class COffice2003Button;
class FrameStatus;
class StationComms;
class StationStore;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;

// A device parameter page: reads and sets the clock, recording interval and,
// by device family, language, wind-speed alarm or hardware address of the
// frame's current station, through that station's communication object. The
// replies come back to OnParamReply, also while the page is hidden. Writing,
// resetting and re-reading all history need the superuser. GUI thread only.
class ParamPage : public QWidget, public ParamReplyReceiver
{
    Q_OBJECT

public:
    // Which of the controls a page shows; the others exist, hidden, and a
    // write still sends what they hold.
    struct Shown
    {
        bool language = false;
        bool alarm = false;
        bool address = false;
        bool reset = false;
        bool rereadAll = false;
    };

    ParamPage(StationStore& stations, FrameStatus& status, StationComms& comms, ParamFrames::Family family,
              int dialogId, Shown shown, QWidget* parent = nullptr);
    ~ParamPage() override;

    ParamFrames::Family FrameFamily() const { return m_family; }
    int DialogId() const { return m_dialogId; }

    // The station's address for the address field (families A and C show it).
    void SetHardwareAddress(int address);
    int HardwareAddress() const { return m_hardwareAddress; }

    // --- buttons
    void OnRead();
    void OnWrite();
    void OnReset();
    void OnRereadAll();
    void OnComputerTime(bool on);

    // --- ParamReplyReceiver
    void OnParamReply(int type, const QByteArray& reply) override;
    void OnRawReply(int, const QByteArray&) override {}

    // Write, reset and re-read all follow the logged-in user's permission.
    void ApplyPermission();

    // The controls, for the tab view's layout and for tests.
    QDateTimeEdit* ClockEdit() const { return m_clock; }
    QCheckBox* ComputerTimeBox() const { return m_computerTime; }
    QLineEdit* IntervalEdit() const { return m_interval; }
    QComboBox* LanguageList() const { return m_language; }
    QLineEdit* AlarmEdit() const { return m_alarm; }
    QLineEdit* AddressEdit() const { return m_address; }
    COffice2003Button* ReadButton() const { return m_read; }
    COffice2003Button* WriteButton() const { return m_write; }
    COffice2003Button* ResetButton() const { return m_reset; }
    COffice2003Button* RereadAllButton() const { return m_rereadAll; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The page's parts, built in the order they take the focus.
    void BuildTimeGroup();
    void BuildParamGroup(Shown shown);
    QHBoxLayout* BuildButtons(Shown shown);
    QString Text(int control) const;
    // The current station's number and communication object; null when there
    // is none (the button then does nothing).
    CCommDlg* CurrentComm(int* FacIndex) const;
    ParamFrames::WriteValues EditedValues() const;
    void Report(const QString& text);
    // "<command><separator><result>" for a command the device confirmed.
    static QString Succeeded(const QString& what);

    StationStore& m_stations;
    FrameStatus& m_status;
    StationComms& m_comms;
    ParamFrames::Family m_family;
    int m_dialogId;
    int m_hardwareAddress = 0;
    // The station and address of the last write, for a confirmed address change.
    int m_writeFacIndex = 0;
    int m_writeAddress = 0;
    QTimer m_clockTimer;

    QGroupBox* m_timeGroup = nullptr;
    QDateTimeEdit* m_clock = nullptr;
    QCheckBox* m_computerTime = nullptr;
    QGroupBox* m_paramGroup = nullptr;
    QLineEdit* m_interval = nullptr;
    QComboBox* m_language = nullptr;
    QLineEdit* m_alarm = nullptr;
    QLineEdit* m_address = nullptr;
    COffice2003Button* m_read = nullptr;
    COffice2003Button* m_write = nullptr;
    COffice2003Button* m_reset = nullptr;
    COffice2003Button* m_rereadAll = nullptr;
};
