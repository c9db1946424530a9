/*
 * Edits the users held by a UserManager loaded from the given database settings. The list's rows
 * mirror m_model.Users() by index, and each add, modify or delete goes to the model first and
 * updates the list only when the model reports Done. Selecting a row copies that user into the
 * edit fields and fills both password boxes with a placeholder. m_pwdTouched records whether
 * either box was edited since then, so ReadInput can ask the model to keep the stored password. A
 * viewport event filter catches clicks on empty space, which clear the fields and enable Add while
 * m_selMark keeps the last selected row.
 */
#include "host/shell/UserMannageDlg.h"

#include "host/shell/ReportList.h"
#include "host/shell/ShellPictures.h"

#include "ui/Office2003Button.h"
#include "ui/SettingsGrid.h"
#include "ui/UiTexts.h"
#include "core/common/ResStrings.h"
#include "core/shell/ClockText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace HostIds;

namespace {

// Control ids that Text combines with kDialogId to look up captions and labels.
constexpr int kGroup = 1001;
constexpr int kListUser = 1127;
constexpr int kEditName = 1133;
constexpr int kEditPwd = 1025;
constexpr int kEditConfirm = 1135;
constexpr int kComboPerm = 1134;
constexpr int kCheckPwd = 1132;
constexpr int kCheckAuto = 1128;
constexpr int kBtnAdd = 1066;
constexpr int kBtnModify = 1131;
constexpr int kBtnDelete = 1126;

QString Text(int control)
{
    return UiTexts::DialogText(CUserMannageDlg::kDialogId, control);
}

QString PermText(int perm)
{
    // Permission 0 is shown as administrators, and any other value is shown as an average user.
    return LoadResString(perm == 0 ? kStrAdministrators : kStrAverageUser);
}

} // namespace

QString CUserMannageDlg::StoredPasswordPlaceholder()
{
    return QString(8, u'*');
}

CUserMannageDlg::CUserMannageDlg(DbConnectionSettings userDb, QWidget* parent)
    : QDialog(parent), m_model(std::move(userDb))
{
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowIcon(ShellPictures::AppIcon());

    m_listUser = new QTreeWidget;
    m_listUser->setObjectName(u"list%1"_s.arg(kListUser));
    m_listUser->setMinimumSize(480, 200);
    // Item selection signals do not report clicks on empty space, so mouse releases are caught
    // here instead.
    m_listUser->viewport()->installEventFilter(this);
    m_editName = new QLineEdit;
    m_editPwd = new QLineEdit;
    m_editConfirm = new QLineEdit;
    for (QLineEdit* edit : {m_editPwd, m_editConfirm}) {
        edit->setEchoMode(QLineEdit::Password);
        // textEdited fires only for user typing, not for setText, so loading the placeholders does
        // not mark the boxes as touched.
        connect(edit, &QLineEdit::textEdited, this, [this] { m_pwdTouched = true; });
    }
    m_comboPerm = new QComboBox;
    m_comboPerm->setMaxVisibleItems(20);
    m_checkPwd = new QCheckBox(Text(kCheckPwd));
    m_checkAuto = new QCheckBox(Text(kCheckAuto));
    m_btnAdd = new COffice2003Button(Text(kBtnAdd));
    m_btnModify = new COffice2003Button(Text(kBtnModify));
    m_btnDelete = new COffice2003Button(Text(kBtnDelete));
    for (COffice2003Button* button : {m_btnAdd, m_btnModify, m_btnDelete}) {
        button->setMinimumSize(120, 26);
        // Without auto-default, Enter never presses these buttons and reaches keyPressEvent
        // instead.
        button->setAutoDefault(false);
    }

    QGroupBox* group = BuildUserGroup();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnAdd);
    buttons->addWidget(m_btnModify);
    buttons->addWidget(m_btnDelete);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listUser, 1);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(m_btnAdd, &QPushButton::clicked, this, &CUserMannageDlg::OnAddUser);
    connect(m_btnModify, &QPushButton::clicked, this, &CUserMannageDlg::OnModifyUser);
    connect(m_btnDelete, &QPushButton::clicked, this, &CUserMannageDlg::OnDeleteUser);
    connect(m_listUser, &QTreeWidget::itemSelectionChanged, this, [this] {
        QTreeWidgetItem* current = m_listUser->currentItem();
        // A click on empty space clears the selection and is ignored here, so m_selMark and the
        // fields keep the last user.
        if (current && current->isSelected())
            OnUserItemChanged(m_listUser->indexOfTopLevelItem(current));
    });
    OnInitDialog();
}

// The chosen user's name, rights, password twice and login choices.
QGroupBox* CUserMannageDlg::BuildUserGroup()
{
    auto* group = new QGroupBox(Text(kGroup));
    SettingsGrid grid(new QGridLayout(group), kDialogId, 2);
    grid.AddField(kEditName, m_editName);
    grid.AddField(kComboPerm, m_comboPerm);
    grid.AddField(kEditPwd, m_editPwd);
    grid.AddField(kEditConfirm, m_editConfirm);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_checkPwd);
    checks->addWidget(m_checkAuto);
    checks->addStretch();
    grid.AddRow(checks);
    return group;
}

void CUserMannageDlg::OnInitDialog()
{
    if (!m_model.Load())
        return;
    // Item data 0 and 1 sit at indexes 0 and 1, so OnUserItemChanged can use UserPerm directly as
    // the combo index.
    m_comboPerm->addItem(PermText(0), 0);
    m_comboPerm->addItem(PermText(1), 1);
    FillUserList();
    // Add is enabled only after a click on empty space.
    m_btnAdd->setEnabled(false);
}

void CUserMannageDlg::FillUserList()
{
    MakeReportList(m_listUser,
                   {LoadResString(kStrUserName), LoadResString(kStrPermission), LoadResString(kStrCreationTime)},
                   {150, 140, 180});
    // Called before the loop, so any user it adds gets a row.
    m_model.AddDefaultAdminIfEmpty();
    for (const ManagedUser& user : m_model.Users())
        AppendRow(user.info);
    // Loads the first user into the fields; does nothing when the list is empty.
    SelectRow(0);
}

void CUserMannageDlg::AppendRow(const tagUserInfo& user)
{
    auto* item = new QTreeWidgetItem(m_listUser);
    // UserRole holds the row index, and OnDeleteUser renumbers it after a removal.
    item->setData(0, Qt::UserRole, m_listUser->topLevelItemCount() - 1);
    SetRowTexts(m_listUser->topLevelItemCount() - 1, user);
}

void CUserMannageDlg::SetRowTexts(int row, const tagUserInfo& user)
{
    QTreeWidgetItem* item = m_listUser->topLevelItem(row);
    if (!item)
        return;
    item->setText(0, user.UserName);
    item->setText(1, PermText(user.UserPerm));
    item->setText(2, user.CreateTime);
}

void CUserMannageDlg::SelectRow(int row)
{
    QTreeWidgetItem* item = m_listUser->topLevelItem(row);
    if (!item)
        return;
    m_listUser->setCurrentItem(item);
    m_selMark = row;
    OnUserItemChanged(row);
}

void CUserMannageDlg::OnUserItemChanged(int row)
{
    // Rows that the model does not have leave the fields untouched.
    if (row < 0 || row >= m_model.Users().size())
        return;
    m_selMark = row;
    const tagUserInfo& user = m_model.Users()[row].info;
    m_editName->setText(user.UserName);
    m_editPwd->setText(StoredPasswordPlaceholder());
    m_editConfirm->setText(StoredPasswordPlaceholder());
    // Edits made to the previous user's boxes must not count for this user.
    m_pwdTouched = false;
    // A permission other than 0 or 1 clears the combo, and ReadInput then falls back to
    // kOrdinaryPerm.
    m_comboPerm->setCurrentIndex(user.UserPerm == 0 || user.UserPerm == 1 ? user.UserPerm : -1);
    m_checkPwd->setChecked(user.CheckPwd != 0);
    m_checkAuto->setChecked(user.CheckAuto != 0);
    // An admin user cannot be deleted, renamed or have its permission changed; its password and
    // check boxes stay editable.
    const bool admin = UserManager::IsAdmin(user);
    m_btnDelete->setEnabled(!admin);
    m_editName->setEnabled(!admin);
    m_comboPerm->setEnabled(!admin);
}

void CUserMannageDlg::OnClickUserList(int row)
{
    if (row >= 0) {
        // A click on a row disables Add, while the selection signal loads that row's fields.
        m_btnAdd->setEnabled(false);
        return;
    }
    m_editName->clear();
    m_editPwd->clear();
    m_editConfirm->clear();
    // The empty boxes must be read as a typed password, not as an untouched stored one.
    m_pwdTouched = true;
    // A new user is an ordinary user until the superuser permission is chosen,
    // whichever row was selected before.
    m_comboPerm->setCurrentIndex(m_comboPerm->findData(UserManager::kOrdinaryPerm));
    // Delete is enabled too and still acts on m_selMark, the row selected before this click.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_btnAdd, m_btnDelete, m_editName, m_comboPerm})
        widget->setEnabled(true);
}

bool CUserMannageDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_listUser->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QTreeWidgetItem* item = m_listUser->itemAt(mouse->position().toPoint());
        // itemAt returns null over empty space, which becomes -1.
        OnClickUserList(item ? m_listUser->indexOfTopLevelItem(item) : -1);
    }
    return QDialog::eventFilter(watched, event);
}

void CUserMannageDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter closes the dialog like Esc; the buttons act only when pressed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

UserManager::Input CUserMannageDlg::ReadInput() const
{
    UserManager::Input input;
    input.name = m_editName->text();
    input.password = m_editPwd->text();
    input.confirmation = m_editConfirm->text();
    // If the combo is cleared, the input uses the ordinary permission.
    input.perm = m_comboPerm->currentIndex() >= 0 ? m_comboPerm->currentData().toInt() : UserManager::kOrdinaryPerm;
    input.checkPwd = m_checkPwd->isChecked() ? 1 : 0;
    input.checkAuto = m_checkAuto->isChecked() ? 1 : 0;
    // For example, after a user is selected both boxes hold eight asterisks; with no edits the
    // flag is true, but typing anything, even the same asterisks again, sets m_pwdTouched and
    // makes it false.
    input.passwordUntouched = !m_pwdTouched && input.password == StoredPasswordPlaceholder()
                              && input.confirmation == StoredPasswordPlaceholder();
    return input;
}

void CUserMannageDlg::OnAddUser()
{
    UserManager::Input input = ReadInput();
    // A new user's password is always the one typed.
    input.passwordUntouched = false;
    const UserManager::Result result = m_model.AddUser(input, DateTimeText(QDateTime::currentDateTime()));
    if (result == UserManager::Result::Mismatch)
        m_editConfirm->setFocus();
    else if (result == UserManager::Result::Duplicate)
        m_editName->setFocus();
    if (result != UserManager::Result::Done)
        return;
    // The model is expected to append the new user at the end, so its row goes last.
    AppendRow(m_model.Users().constLast().info);
}

void CUserMannageDlg::OnModifyUser()
{
    // Acts on m_selMark, which may be a row whose selection an empty-space click has cleared.
    const UserManager::Result result = m_model.ModifyUser(m_selMark, ReadInput());
    if (result == UserManager::Result::Mismatch)
        m_editConfirm->setFocus();
    else if (result == UserManager::Result::Duplicate)
        m_editName->setFocus();
    if (result == UserManager::Result::Done)
        SetRowTexts(m_selMark, m_model.Users()[m_selMark].info);
}

void CUserMannageDlg::OnDeleteUser()
{
    const int row = m_selMark;
    if (m_model.DeleteUser(row) != UserManager::Result::Done)
        return;
    // takeTopLevelItem only detaches the item, so it is deleted here; the later rows shift up and
    // get their UserRole indexes renumbered.
    delete m_listUser->takeTopLevelItem(row);
    for (int i = 0; i < m_listUser->topLevelItemCount(); ++i)
        m_listUser->topLevelItem(i)->setData(0, Qt::UserRole, i);
    // Loads the first remaining user into the fields.
    SelectRow(0);
}
