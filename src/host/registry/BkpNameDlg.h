#pragma once

#include "core/shell/HostIds.h"

#include <QDialog>

class COffice2003Button;
class QLineEdit;

// Asks for the name of a new backup, offering one made of the time now.
class CBkpNameDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgBkpName;

    explicit CBkpNameDlg(QWidget* parent = nullptr);

    QString m_strName;
    QLineEdit* m_edit;
    COffice2003Button* m_btnOk;
    COffice2003Button* m_btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnOK();
};
