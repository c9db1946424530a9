#pragma once

#include "ui/ComboListCtrl.h"

#include "core/monitor/SmsIds.h"

#include <QDialog>
#include <QIcon>
#include <QString>

class COffice2003Button;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class SmsService;

// The GSM modem settings: the alert switch, the modem's port and baud rate,
// connect and disconnect, and the list of mobile numbers, saved in Lang/sms.ini.
// Modeless, made once by the main window and then only shown and hidden; what
// it saves goes straight into the running SMS service.
class CSetSmsDlg : public QDialog, public ComboListOwner
{
    Q_OBJECT

public:
    static constexpr int kDialogId = SmsIds::kDlgSmsSettings;
    static constexpr int kCheckOn = 1069;
    static constexpr int kComboPort = 1070;
    static constexpr int kComboBaud = 1019;
    static constexpr int kButtonConnect = 1071;
    static constexpr int kButtonDisconnect = 1072;
    static constexpr int kList = 1197;
    static constexpr int kButtonAdd = 1066;
    static constexpr int kButtonDelete = 1126;
    static constexpr int kButtonSave = 1009;
    static constexpr int kButtonExit = 2;
    static constexpr int kLastPort = 12;

    // Loads the library (message when it is missing) and reads sms.ini anew.
    // Shows and saves the settings file iniPath (Lang/sms.ini of the program folder).
    CSetSmsDlg(SmsService& service, QString iniPath, QWidget* parent = nullptr);

    // Connect and Disconnect hand the work to the service; its answer comes
    // later (OnConnectFinished, OnDisconnectFinished), and the window shows
    // meanwhile that it is connecting or disconnecting, with neither button
    // to press until then.
    void OnConnect();
    void OnDisconnect();
    void OnAddUser();
    void OnDeleteUser();
    void OnSave();
    void OnExit();

    bool OnCellEditEnd(CComboListCtrl* list, int row, int column, const QString& text) override;

    CComboListCtrl* PhoneList() const { return m_list; }
    QCheckBox* OnCheck() const { return m_on; }
    QComboBox* PortBox() const { return m_port; }
    QComboBox* BaudBox() const { return m_baud; }
    COffice2003Button* Button(int id) const;

    // Says that alarm messages wait for Connect (shown while the operator has
    // the modem closed).
    QLabel* ModemNotice() const { return m_notice; }
    // "Connecting SMS cat..." or "Disconnecting SMS cat...", shown while the
    // service does it.
    QLabel* ConnectProgress() const { return m_progress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* BuildDeviceGroup();
    QGroupBox* BuildPhoneGroup();
    void BuildPhoneList();
    void AppendPhoneRow(const QString& number);
    void FillFromSettings();
    void ShowModemNotice();
    // The caption and the label say what is under way, or no longer.
    void ShowUnderWay(unsigned textId);
    void ShowDone();
    void OnConnectFinished(int result, const QString& model);
    QString PortTried() const;
    void OnDisconnectFinished();

    SmsService& m_service;
    QString m_iniPath;
    QIcon m_icon;
    QCheckBox* m_on;
    QComboBox* m_port;
    QComboBox* m_baud;
    CComboListCtrl* m_list;
    QLabel* m_notice;
    QLabel* m_progress;
};
