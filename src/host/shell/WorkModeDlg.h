#pragma once

#include "core/shell/HostIds.h"

#include <QDialog>

class COffice2003Button;
class QLineEdit;
class QRadioButton;
class ShellFrameState;

// The work mode, the host's port and address. OK writes config.ini [WorkMode]
// and closes the running channel's socket when its port or address changed;
// a new mode takes effect at the next start.
class CWorkModeDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgWorkMode;

    explicit CWorkModeDlg(ShellFrameState& frame, QWidget* parent = nullptr);

    void OnAcquisitionMode();
    void OnHostMode();
    void OnClientMode();
    void OnOK();

    QRadioButton* m_radio[3];
    QLineEdit* m_editIp;
    QLineEdit* m_editPort;
    COffice2003Button* m_btnOk;
    COffice2003Button* m_btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EnableFields(bool ip, bool port);

    ShellFrameState& m_frame;
};
