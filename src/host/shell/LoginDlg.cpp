/*
 * Shows the login dialog: a user combo, a password field and two check boxes, backed by a
 * LoginModel that holds the users and checks the password. A user with a remembered password gets
 * a fixed row of asterisks, tracked by m_placeholder. The first editing key or any edit clears
 * that flag, so the model can tell the remembered password from a typed one. When the preselected
 * user has automatic login set, exec accepts without showing the dialog. OnOK passes both check
 * boxes to the model and keeps the permission it returns.
 */
#include "host/shell/LoginDlg.h"

#include "host/shell/ShellPictures.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Control ids, used to look up the dialog's texts under its dialog id and to name the widgets.
constexpr int kComboUser = 1137;
constexpr int kEditPwd = 1025;
constexpr int kCheckPwd = 1132;
constexpr int kCheckAuto = 1128;
constexpr int kLabelUser = 2000;
constexpr int kLabelPwd = 2001;

QString Text(int control)
{
    return UiTexts::DialogText(CLoginDlg::kDialogId, control);
}

void PasswordError()
{
    ShowMessage(LoadResString(HostIds::kStrPasswordError), QString(), MB_OK);
}

} // namespace

QString CLoginDlg::RememberedPlaceholder()
{
    // Eight asterisks, whatever the length of the stored password.
    return QString(8, u'*');
}

CLoginDlg::CLoginDlg(const ProgramFolder& folder, QWidget* parent) : QDialog(parent), m_model(folder)
{
    Build();
    // The combo is filled only when Load succeeds; otherwise it stays empty and OK reports a
    // password error.
    if (m_model.Load())
        FillUserCombo();
}

CLoginDlg::CLoginDlg(LoginModel users, bool loaded, QWidget* parent) : QDialog(parent), m_model(std::move(users))
{
    Build();
    if (loaded)
        FillUserCombo();
}

std::optional<int> CLoginDlg::AutomaticLogin(const LoginModel& users)
{
    const int index = users.PreselectedIndex();
    // A negative index means no preselected user; the permission is returned only when that user
    // has automatic login set.
    if (index < 0 || users.Users()[index].CheckAuto == 0)
        return std::nullopt;
    return users.Users()[index].UserPerm;
}

void CLoginDlg::Build()
{
    setWindowTitle(Text(UiTexts::kCaption));
    setWindowIcon(ShellPictures::AppIcon());

    m_comboUser = new QComboBox;
    // Object names are built from the control ids, for example "combo" followed by 1137.
    m_comboUser->setObjectName(u"combo%1"_s.arg(kComboUser));
    m_comboUser->setMaxVisibleItems(30);   // room for many names
    m_editPwd = new QLineEdit;
    m_editPwd->setObjectName(u"edit%1"_s.arg(kEditPwd));
    m_editPwd->setEchoMode(QLineEdit::Password);
    // The filter sees keys before the field does, so a remembered placeholder can be replaced.
    m_editPwd->installEventFilter(this);
    m_checkPwd = new QCheckBox(Text(kCheckPwd));
    m_checkAuto = new QCheckBox(Text(kCheckAuto));
    m_btnOk = new COffice2003Button(Text(UiTexts::kOk));
    m_btnCancel = new COffice2003Button(Text(UiTexts::kCancel));
    m_btnOk->setDefault(true);
    m_btnOk->setMinimumSize(88, 26);
    m_btnCancel->setMinimumSize(88, 26);

    auto* layout = new QVBoxLayout(this);
    // The banner is added only for language 0.
    if (Session::Current().language == 0) {
        auto* banner = new QLabel;
        banner->setPixmap(QPixmap::fromImage(ShellPictures::LoginBanner(320, 56, LoadResString(HostIds::kStrWeatherStation))));
        layout->addWidget(banner);
    }
    auto* form = new QFormLayout;
    form->addRow(Text(kLabelUser), m_comboUser);
    form->addRow(Text(kLabelPwd), m_editPwd);
    layout->addLayout(form);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_checkPwd);
    checks->addWidget(m_checkAuto);
    checks->addStretch();
    layout->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);
    // The fixed-size constraint gives the dialog its layout's size hint and stops resizing.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_btnOk, &QPushButton::clicked, this, &CLoginDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on a user's choice, not on setCurrentIndex.
    connect(m_comboUser, &QComboBox::activated, this, &CLoginDlg::OnSelchangeUser);
    // textEdited also catches edits that are not key presses, such as a paste, which the filter
    // does not see.
    connect(m_editPwd, &QLineEdit::textEdited, this, [this] { m_placeholder = false; });
}

int CLoginDlg::exec()
{
    // m_auto is set by FillUserCombo; the dialog is then accepted unseen with the preselected
    // user's permission.
    if (m_auto != 0) {
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    return QDialog::exec();
}

void CLoginDlg::ShowPassword(const tagUserInfo& user, bool remembered)
{
    m_placeholder = remembered;
    m_editPwd->setText(remembered ? RememberedPlaceholder() : QString());
    m_checkPwd->setChecked(user.CheckPwd != 0);
    m_checkAuto->setChecked(user.CheckAuto != 0);
}

void CLoginDlg::FillUserCombo()
{
    // The blocker keeps addItem and setCurrentIndex from emitting while the combo is filled.
    const QSignalBlocker block(m_comboUser);
    for (const tagUserInfo& user : m_model.Users())
        m_comboUser->addItem(user.UserName);
    const int index = m_model.PreselectedIndex();
    // An index of -1 leaves the combo with no current item.
    m_comboUser->setCurrentIndex(index);
    if (index < 0)
        return;
    const tagUserInfo& user = m_model.Users()[index];
    ShowPassword(user, user.CheckPwd > 0);
    // The user is chosen already: what is typed first is the password.
    m_editPwd->setFocus();
    m_userPerm = user.UserPerm;
    m_auto = user.CheckAuto != 0 ? 1 : 0;
}

void CLoginDlg::OnSelchangeUser(int index)
{
    if (index < 0) {
        PasswordError();
        return;
    }
    // The user is looked up by name, so with duplicate names the first user of that name is taken.
    const int first = m_model.FirstIndexOf(m_comboUser->itemText(index));
    if (first < 0)
        return;
    const tagUserInfo& user = m_model.Users()[first];
    // A user without a remembered password gets an empty field.
    ShowPassword(user, user.CheckPwd >= 1);
}

void CLoginDlg::OnOK()
{
    const int checkPwd = m_checkPwd->isChecked() ? 1 : 0;
    const int checkAuto = m_checkAuto->isChecked() ? 1 : 0;
    if (m_comboUser->currentIndex() < 0) {
        PasswordError();
        return;
    }
    int perm = 0;
    // m_placeholder tells the model whether the field still holds the asterisks rather than a
    // typed password.
    const LoginModel::Result result = m_model.Login(m_comboUser->currentText(), m_editPwd->text(), m_placeholder,
                                                    checkPwd, checkAuto, perm);
    if (result != LoginModel::Result::LoggedIn) {
        PasswordError();
        return;
    }
    m_userPerm = perm;
    accept();
}

bool CLoginDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The first key that edits a remembered password replaces it as a whole.
    if (watched == m_editPwd && m_placeholder && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key edits if it yields text or is Backspace or Delete. Return, Enter, Escape and Tab
        // (whose text is not empty) keep the placeholder, so a remembered password can still be
        // submitted or the dialog left.
        const bool edits = !key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        if (edits && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Escape
            && key->key() != Qt::Key_Tab) {
            m_placeholder = false;
            m_editPwd->clear();
        }
    }
    // The key then goes on to the field, so the first typed character lands in the cleared field.
    return QDialog::eventFilter(watched, event);
}
