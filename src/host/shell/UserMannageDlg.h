#pragma once

#include "core/shell/HostIds.h"
#include "core/shell/UserManager.h"

#include <QDialog>

class COffice2003Button;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTreeWidget;

// The superuser's list of users: add, modify and delete users of LogUser. The
// row an operation works on is the one selected last (the selection mark),
// also after a click on empty space has cleared the selection. Enter and Esc
// close it.
class CUserMannageDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgUserManage;

    // The users of the user database userDb (LoginModel::UserDbSettings).
    explicit CUserMannageDlg(DbConnectionSettings userDb, QWidget* parent = nullptr);

    // Stands for the stored password in both boxes until they are edited.
    static QString StoredPasswordPlaceholder();

    void OnAddUser();
    void OnModifyUser();
    void OnDeleteUser();
    // A click in the list: on a row (row >= 0) or on empty space (-1).
    void OnClickUserList(int row);
    int SelectionMark() const { return m_selMark; }
    const UserManager& Model() const { return m_model; }

    QTreeWidget* m_listUser;
    QLineEdit* m_editName;
    QLineEdit* m_editPwd;
    QLineEdit* m_editConfirm;
    QComboBox* m_comboPerm;
    QCheckBox* m_checkPwd;
    QCheckBox* m_checkAuto;
    COffice2003Button* m_btnAdd;
    COffice2003Button* m_btnModify;
    COffice2003Button* m_btnDelete;

private:
    QGroupBox* BuildUserGroup();
    void OnInitDialog();
    void FillUserList();
    void AppendRow(const tagUserInfo& user);
    void SetRowTexts(int row, const tagUserInfo& user);
    void SelectRow(int row);
    void OnUserItemChanged(int row);
    UserManager::Input ReadInput() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    UserManager m_model;
    int m_selMark = -1;
    bool m_pwdTouched = false;
};
