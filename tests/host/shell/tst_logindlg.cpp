/*
 * Tests the login dialog against a real user table, driving it with simulated keys and clicks the
 * way an operator would. Each test writes user rows through the fixture and builds the dialog over
 * the fixture's program folder. It then checks the dialog's result and visibility, the message
 * boxes the fixture records, and what ends up in the user rows and the config file. init runs
 * before each test and cleanup after it, so every test starts with a fresh fixture and English
 * texts.
 */
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "ui/Office2003Button.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "host/shell/LoginDlg.h"
#include "core/shell/PasswordHash.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Returns an empty array when the file cannot be opened, so two reads of the same missing file
// still compare equal.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The login dialog over a real user database, driven as the operator would.
class TestLoginDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wrongPasswordKeepsTheDialog();
    void rememberedPassword();
    void clearTextPasswordBecomesHash();
    void autoLogonTakesNoInput();
    void emptyUserTable();
    void apostropheInName();
    void typedPasswordGoesToThePreselectedUser();

private:
    void Click(COffice2003Button* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Created in init and deleted in cleanup, so each test function gets its own fixture.
    ShellFixture* m_fixture = nullptr;
};

void TestLoginDlg::init()
{
    // Language 1 selects the English texts the tests compare against, such as "Password error!";
    // cleanup puts back language 0.
    Session::Set(Session::WithLanguage(1));
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
}

void TestLoginDlg::cleanup()
{
    delete m_fixture;
    Session::Set(Session::WithLanguage(0));
}

void TestLoginDlg::wrongPasswordKeepsTheDialog()
{
    QVERIFY(m_fixture->WriteUsers({{u"admin"_s, HashPassword(u"right"_s), 0, 0, 0, QVariant()}}));
    CLoginDlg dlg(m_fixture->app().folder());
    dlg.show();
    QCOMPARE(dlg.m_comboUser->currentText(), u"admin"_s);
    QVERIFY(dlg.m_editPwd->text().isEmpty());
    QTest::keyClicks(dlg.m_editPwd, u"wrong"_s);
    Click(dlg.m_btnOk);
    // The wrong password raises exactly one box.
    QCOMPARE(m_fixture->boxes().count(), 1);
    QCOMPARE(m_fixture->boxes().last().text, u"Password error!"_s);
    QCOMPARE(m_fixture->boxes().last().caption, u"Prompt"_s);
    QVERIFY(dlg.isVisible());
    // The dialog stays open and has not accepted; QDialog's result is Rejected until accept runs.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    dlg.m_editPwd->clear();
    QTest::keyClicks(dlg.m_editPwd, u"right"_s);
    Click(dlg.m_btnOk);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.UserPerm(), 0);
    // A successful login adds no box to the one left by the earlier failure.
    QCOMPARE(m_fixture->boxes().count(), 1);
}

void TestLoginDlg::rememberedPassword()
{
    // Row fields are name, password, permission and two flags; the stored password may be a hash
    // or plain text.
    QVERIFY(m_fixture->WriteUsers({
        {u"keeper"_s, HashPassword(u"long secret"_s), 1, 1, 0, QVariant()},
        {u"forgetter"_s, u"pw"_s, 1, 0, 0, QVariant()},
    }));
    ProgramConfig(m_fixture->app().folder()).SetLoginUser(u"keeper"_s);
    CLoginDlg dlg(m_fixture->app().folder());
    dlg.show();
    QCOMPARE(dlg.m_comboUser->currentText(), u"keeper"_s);
    QVERIFY(dlg.PlaceholderShown());
    // The edit shows a placeholder, not the stored hash.
    QCOMPARE(dlg.m_editPwd->text(), CLoginDlg::RememberedPlaceholder());
    QVERIFY(dlg.m_checkPwd->isChecked());
    QVERIFY(!dlg.m_checkAuto->isChecked());

    // Choosing a user who keeps no password empties the box; back again refills it.
    dlg.m_comboUser->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the test emits it to run the dialog's
    // user-change handling.
    emit dlg.m_comboUser->activated(1);
    QVERIFY(dlg.m_editPwd->text().isEmpty());
    QVERIFY(!dlg.m_checkPwd->isChecked());
    dlg.m_comboUser->setCurrentIndex(0);
    emit dlg.m_comboUser->activated(0);
    QVERIFY(dlg.PlaceholderShown());

    // Typing replaces the placeholder: the typed text is what gets checked.
    QTest::keyClicks(dlg.m_editPwd, u"x"_s);
    // One keystroke replaces the whole placeholder, so the text is "x" rather than the placeholder
    // with "x" appended.
    QVERIFY(!dlg.PlaceholderShown());
    QCOMPARE(dlg.m_editPwd->text(), u"x"_s);
    Click(dlg.m_btnOk);
    QCOMPARE(m_fixture->boxes().count(), 1);
    QVERIFY(dlg.isVisible());

    // The untouched placeholder logs the user in.
    emit dlg.m_comboUser->activated(0);
    Click(dlg.m_btnOk);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The permission comes from keeper's row, which has permission 1.
    QCOMPARE(dlg.UserPerm(), 1);
}

void TestLoginDlg::clearTextPasswordBecomesHash()
{
    QVERIFY(m_fixture->WriteUsers({{u"op"_s, u"plain"_s, 1, 0, 0, QVariant()}}));
    ProgramConfig(m_fixture->app().folder()).SetLoginUser(u"op"_s);
    CLoginDlg dlg(m_fixture->app().folder());
    dlg.show();
    QTest::keyClicks(dlg.m_editPwd, u"plain"_s);
    dlg.m_checkPwd->setChecked(true);
    Click(dlg.m_btnOk);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // In the stored row, field 1 holds the password and fields 3 and 4 hold the two flags.
    const QStringList fields = m_fixture->UserRows().first().split(u'|');
    QVERIFY(IsPasswordHash(fields[1]));
    QVERIFY(CheckStoredPassword(fields[1], u"plain"_s, QString()));
    // Checking the password box sets field 3 to "1".
    QCOMPARE(fields[3], u"1"_s);
    QCOMPARE(fields[4], u"0"_s);
}

void TestLoginDlg::autoLogonTakesNoInput()
{
    const QString hash = HashPassword(u"never typed"_s);
    QVERIFY(m_fixture->WriteUsers({{u"auto"_s, hash, 0, 1, 1, QVariant()}}));
    ProgramConfig(m_fixture->app().folder()).SetLoginUser(u"auto"_s);
    // Snapshots of the config file and the user rows, taken before the dialog is built, show that
    // an auto logon writes neither.
    const QByteArray config = FileBytes(m_fixture->app().folder().ConfigIni());
    const QStringList rows = m_fixture->UserRows();
    CLoginDlg dlg(m_fixture->app().folder());
    // The dialog reports auto logon before exec, so exec accepts without being shown and without
    // any input.
    QVERIFY(dlg.AutoLogon());
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.UserPerm(), 0);
    QCOMPARE(FileBytes(m_fixture->app().folder().ConfigIni()), config);
    QCOMPARE(m_fixture->UserRows(), rows);
    QCOMPARE(m_fixture->boxes().count(), 0);
}

void TestLoginDlg::emptyUserTable()
{
    QVERIFY(m_fixture->WriteUsers({}));
    CLoginDlg dlg(m_fixture->app().folder());
    dlg.show();
    QCOMPARE(dlg.m_comboUser->count(), 0);
    QVERIFY(!dlg.AutoLogon());
    // With no users, OK gives the same error as a wrong password and leaves the dialog open.
    Click(dlg.m_btnOk);
    QCOMPARE(m_fixture->boxes().last().text, u"Password error!"_s);
    QVERIFY(dlg.isVisible());
    Click(dlg.m_btnCancel);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
}

void TestLoginDlg::apostropheInName()
{
    // Apostrophes in both the name and the password must survive lookup, comparison and the
    // rewrite of the row.
    QVERIFY(m_fixture->WriteUsers({{u"d'Arcy"_s, u"o'clock"_s, 1, 0, 0, QVariant()}}));
    ProgramConfig(m_fixture->app().folder()).SetLoginUser(u"d'Arcy"_s);
    CLoginDlg dlg(m_fixture->app().folder());
    dlg.show();
    QCOMPARE(dlg.m_comboUser->currentText(), u"d'Arcy"_s);
    QTest::keyClicks(dlg.m_editPwd, u"o'clock"_s);
    dlg.m_checkAuto->setChecked(true);
    Click(dlg.m_btnOk);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(m_fixture->boxes().count(), 0);
    // The auto box alone was checked, so the row now ends with flag 0, then flag 1.
    QVERIFY(m_fixture->UserRows().first().endsWith(u"|0|1"_s));
    QCOMPARE(ProgramConfig(m_fixture->app().folder()).LoginUser(), u"d'Arcy"_s);
}

void TestLoginDlg::typedPasswordGoesToThePreselectedUser()
{
    QVERIFY(m_fixture->WriteUsers({{u"admin"_s, HashPassword(u"first"_s), 0, 0, 0, QVariant()},
                                   {u"op"_s, HashPassword(u"right"_s), 1, 0, 0, QVariant()}}));
    ProgramConfig(m_fixture->app().folder()).SetLoginUser(u"op"_s);
    CLoginDlg dlg(m_fixture->app().folder());
    dlg.show();
    // Waits until the window is active, so the focus widget read below belongs to the dialog.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.m_comboUser->currentText(), u"op"_s);
    // The operator types the password and presses Enter, as at every start.
    QWidget* typedInto = QApplication::focusWidget();
    // Focus starts in the password edit, so typed keys cannot change the preselected user.
    QCOMPARE(typedInto, dlg.m_editPwd);
    QTest::keyClicks(typedInto, u"right"_s);
    // Return triggers the dialog's default button, so it logs in the same way a click on OK would.
    QTest::keyClick(typedInto, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(m_fixture->boxes().count(), 0);
    QCOMPARE(dlg.UserPerm(), 1);
}

CORVANE_TEST(TestLoginDlg)
#include "tst_logindlg.moc"
