#pragma once

#include "core/shell/HostIds.h"
#include "core/shell/LoginModel.h"

#include <QDialog>

#include <optional>

class COffice2003Button;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The login before the main window: the users of the user database, the last
// one preselected, the password (or the remembered one), and the two flags
// saved with a successful login. A preselected user with automatic login is
// logged in without the dialog showing. OK ends it with the user's permission.
class CLoginDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgLogin;

    // The users of the folder.
    explicit CLoginDlg(const ProgramFolder& folder, QWidget* parent = nullptr);
    // With the users read already; loaded tells whether that succeeded (a
    // failure was reported then and leaves the list empty).
    CLoginDlg(LoginModel users, bool loaded, QWidget* parent = nullptr);

    // The permission of the preselected user when that user logs in
    // automatically, so that the dialog need not be built; else nullopt.
    static std::optional<int> AutomaticLogin(const LoginModel& users);

    int UserPerm() const { return m_userPerm; }
    bool AutoLogon() const { return m_auto != 0; }
    // Ends at once with OK when the preselected user logs in automatically.
    int exec() override;

    // Stands for the stored password of a user who asked to remember it, until
    // the box is edited; derived from nothing.
    static QString RememberedPlaceholder();
    bool PlaceholderShown() const { return m_placeholder; }

    QComboBox* m_comboUser;
    QLineEdit* m_editPwd;
    QCheckBox* m_checkPwd;
    QCheckBox* m_checkAuto;
    COffice2003Button* m_btnOk;
    COffice2003Button* m_btnCancel;

private:
    void Build();
    void FillUserCombo();
    void OnSelchangeUser(int index);
    void OnOK();
    void ShowPassword(const tagUserInfo& user, bool remembered);
    bool eventFilter(QObject* watched, QEvent* event) override;

    LoginModel m_model;
    int m_auto = 0;
    int m_userPerm = 0;
    bool m_placeholder = false;
};
