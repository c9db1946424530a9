#pragma once

#include "core/shell/HostIds.h"

#include <QDialog>

class COffice2003Button;
class QRadioButton;

// Chooses how a restore treats the measured data: added to the present rows
// (0) or in their place (1).
class CDataRcyDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgDataRcy;

    explicit CDataRcyDlg(QWidget* parent = nullptr);

    int m_nMode = 0;
    QRadioButton* m_radioAdd;
    QRadioButton* m_radioOverwrite;
    COffice2003Button* m_btnRecovery;
    COffice2003Button* m_btnCancel;

private:
    void OnRecovery();
};
