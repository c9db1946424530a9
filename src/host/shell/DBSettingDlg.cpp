/*
 * A dialog edits the database server, database, user and password, prefilled from
 * DbSettings::InitialFields. Test checks the fields and starts an asynchronous ConnectionTester.
 * Its progress signals step a busy bar, and its finished signal reports success, a timeout or the
 * error. OK stops any test, saves, and accepts only when saving worked. Cancel, Escape and the
 * window's close button all pass through OnCancel, which stops the test and, for the superuser
 * alone, writes the running database type back.
 */
#include "host/shell/DBSettingDlg.h"

#include "host/shell/ShellPictures.h"

#include "ui/Office2003Button.h"
#include "ui/UiTexts.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/shell/ShellGlobals.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace HostIds;

namespace {

// These are control ids in the dialog's text table, used for the group caption, the four labels
// and the Test button.
constexpr int kGroup = 1006;
constexpr int kLabelServer = 1000;
constexpr int kLabelDatabase = 1003;
constexpr int kLabelUser = 1004;
constexpr int kLabelPwd = 1005;
constexpr int kBtnTest = 1057;
// The bar's range is 0 to 10, but progress wraps the value modulo 10. It therefore cycles 0 to 9
// as a busy indicator and never fills.
constexpr int kProgressSteps = 10;

QString Text(int control)
{
    return UiTexts::DialogText(CDBSettingDlg::kDialogId, control);
}

} // namespace

CDBSettingDlg::CDBSettingDlg(const ProgramFolder& folder, int runningDbType, QWidget* parent)
    : QDialog(parent), m_folder(folder), m_runningDbType(runningDbType)
{
    setWindowTitle(LoadResString(kStrDbSettings));
    setWindowIcon(ShellPictures::AppIcon());

    m_editServer = new QLineEdit;
    m_editDatabase = new QLineEdit;
    m_editUser = new QLineEdit;
    m_editPwd = new QLineEdit;
    m_editPwd->setEchoMode(QLineEdit::Password);
    for (QLineEdit* edit : {m_editServer, m_editDatabase, m_editUser, m_editPwd}) {
        edit->setMaxLength(259);
        edit->setMinimumWidth(220);
    }
    auto* group = new QGroupBox(Text(kGroup));
    auto* form = new QFormLayout(group);
    form->addRow(Text(kLabelServer), m_editServer);
    form->addRow(Text(kLabelDatabase), m_editDatabase);
    form->addRow(Text(kLabelUser), m_editUser);
    form->addRow(Text(kLabelPwd), m_editPwd);

    m_progress = new QProgressBar;
    m_progress->setRange(0, kProgressSteps);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(16);

    m_btnTest = new COffice2003Button(Text(kBtnTest));
    m_btnOk = new COffice2003Button(Text(UiTexts::kOk));
    m_btnCancel = new COffice2003Button(Text(UiTexts::kCancel));
    m_btnOk->setDefault(true);
    for (COffice2003Button* button : {m_btnTest, m_btnOk, m_btnCancel})
        button->setMinimumSize(88, 26);
    m_btnTest->setMinimumWidth(120);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnTest);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The fields are filled before the signals are connected.
    const DbSettings::Fields fields = DbSettings::InitialFields(m_folder);
    m_editServer->setText(fields.server);
    m_editDatabase->setText(fields.database);
    m_editUser->setText(fields.user);
    m_editPwd->setText(fields.password);

    connect(m_btnTest, &QPushButton::clicked, this, &CDBSettingDlg::OnTestConnection);
    connect(m_btnOk, &QPushButton::clicked, this, &CDBSettingDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDBSettingDlg::OnCancel);
    connect(&m_tester, &ConnectionTester::progress, this,
            [this] { m_progress->setValue((m_progress->value() + 1) % kProgressSteps); });
    connect(&m_tester, &ConnectionTester::finished, this, &CDBSettingDlg::OnTestFinished);
}

DbSettings::Fields CDBSettingDlg::Fields() const
{
    // Only the server name is trimmed; the other fields are taken as typed, so spaces in a
    // password stay.
    return {m_editServer->text().trimmed(), m_editDatabase->text(), m_editUser->text(), m_editPwd->text()};
}

void CDBSettingDlg::OnTestConnection()
{
    // The test goes on only when SuperuserOnly returns true.
    if (!SuperuserOnly())
        return;
    const DbSettings::Fields fields = Fields();
    // A nonzero result is the resource id of the message to show, and zero lets the test start.
    if (const unsigned message = DbSettings::CheckFields(fields)) {
        ShowMessage(LoadResString(message), QString(), MB_OK);
        return;
    }
    m_progress->setValue(0);
    m_tester.Start(DbSettings::ServerSettings(m_folder, fields), m_testLimitMs);
}

void CDBSettingDlg::OnTestFinished(bool ok, const QString& error, bool timedOut)
{
    m_progress->setValue(0);
    if (ok)
        ShowMessage(LoadResString(kStrDbConnected), QString(), MB_OK | MB_ICONINFORMATION);
    else if (timedOut)
        ShowMessage(LoadResString(kStrDbTimedOut).replace(u"%d"_s, QString::number((m_testLimitMs + 999) / 1000)),
                    QString(), MB_OK | MB_ICONERROR);
    else
        ShowMessage(error.isEmpty() ? LoadResString(kStrDbFailed) : error, QString(), MB_OK | MB_ICONERROR);
}

void CDBSettingDlg::OnOK()
{
    if (!SuperuserOnly())
        return;
    // Any running test is stopped and the bar reset before the settings are saved.
    m_tester.Cancel();
    m_progress->setValue(0);
    // When saving fails, the dialog stays open.
    if (!DbSettings::SaveSettings(m_folder, Fields()))
        return;
    accept();
}

void CDBSettingDlg::OnCancel()
{
    m_tester.Cancel();
    // Only the superuser changes the file; anybody else just closes.
    if (Session::Current().Superuser())
        DbSettings::WriteRunningDbType(m_folder, m_runningDbType);
    QDialog::reject();
}

// Escape and the close button arrive here and go through OnCancel. OnCancel calls QDialog::reject
// directly rather than this override, so there is no loop.
void CDBSettingDlg::reject()
{
    OnCancel();
}
