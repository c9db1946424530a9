/*
 * Tests UserManager's add, modify and delete rules against a real user table written by
 * WriteUserRows. operations is table-driven. Each data row seeds the table, loads a manager, and
 * sets two things: the logged-in user's permission and the answer RecordingMessageBox gives to the
 * delete question. It then runs one operation and compares the result code, the stored rows, the
 * in-memory user list and the last message box. New passwords are stored as hashes, so StoredRows
 * shows a hash as "#" followed by whichever candidate password it verifies against. Two more tests
 * cover the default admin added to an empty table and a table dropped behind the manager's back.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "UserTable.h"
#include "core/common/Session.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/LoginModel.h"
#include "core/shell/PasswordHash.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/UserManager.h"
#include "core/storage/DbConnection.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Result = UserManager::Result;
Q_DECLARE_METATYPE(UserManager::Result)

namespace {

// "name|password|perm", "<null>" for a cell without value.
QList<UserRow> Rows(const QStringList& lines)
{
    QList<UserRow> rows;
    for (const QString& line : lines) {
        const QStringList cells = line.split(u'|');
        // "<null>" becomes a null QVariant, so the stored cell has no value at all rather than an
        // empty string.
        const QVariant pwd = cells[1] == u"<null>"_s ? QVariant() : QVariant(cells[1]);
        rows.append({cells[0], pwd, cells[2].toInt(), 0, 0, u"2020-01-01 00:00:00"_s});
    }
    return rows;
}

// A stored row as "name|password|perm"; a hash shows as "#" and the password it
// verifies against, when that is one of the candidates.
QStringList StoredRows(const ProgramFolder& folder, const QStringList& candidates)
{
    QStringList out;
    for (const QStringList& row : ReadUserRows(folder)) {
        QString pwd = row[1];
        // A plain stored password such as "old" passes through as it is; only hashes are resolved
        // against the candidates.
        if (IsPasswordHash(pwd)) {
            // "#?" stays when no candidate verifies the hash, so an unexpected password shows up
            // as a mismatch in the comparison.
            pwd = u"#?"_s;
            for (const QString& plain : candidates) {
                if (CheckStoredPassword(row[1], plain, QString()))
                    pwd = u'#' + plain;
            }
        }
        out << row[0] + u'|' + pwd + u'|' + row[2];
    }
    return out;
}

} // namespace

// The user manager's rules on a real user database.
class TestUserManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void operations_data();
    void operations();
    void emptyTableGetsTheFirstStartAdmin();
    void databaseErrorLeavesTheList();

private:
    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
};

void TestUserManager::init()
{
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
    Session::Set({.language = 1, .userPerm = 0});
}

void TestUserManager::cleanup()
{
    delete m_boxes;
    delete m_app;
    Session::Set({.language = 0, .userPerm = 1});
}

void TestUserManager::operations_data()
{
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QString>("op");        // add, modify, delete
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("perm");
    QTest::addColumn<bool>("untouched");
    QTest::addColumn<int>("userPerm");      // the logged-in user's
    QTest::addColumn<int>("answer");        // of the delete question
    QTest::addColumn<Result>("result");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");   // the last box; empty: none

    // Row 0 is the admin with an empty password cell; row 1 is an ordinary user whose password is
    // stored in plain text.
    const QStringList two{u"admin|<null>|0"_s, u"bob|old|1"_s};
    const QString ph = u"********"_s;
    // An added user's password is stored as a hash, which StoredRows shows as "#pw".
    QTest::newRow("add") << two << u"add"_s << -1 << u"carol"_s << u"pw"_s << u"pw"_s << 1 << false << 0 << IDOK
                         << Result::Done << QStringList{u"admin|<null>|0"_s, u"bob|old|1"_s, u"carol|#pw|1"_s}
                         << QString();
    QTest::newRow("add duplicate") << two << u"add"_s << -1 << u"bob"_s << u"pw"_s << u"pw"_s << 1 << false << 0
                                   << IDOK << Result::Duplicate << two << u"This user name is already taken"_s;
    // A name clash with the admin row is caught the same way as a clash with any other user.
    QTest::newRow("add duplicate admin") << two << u"add"_s << -1 << u"admin"_s << u"pw"_s << u"pw"_s << 0 << false
                                         << 0 << IDOK << Result::Duplicate << two
                                         << u"This user name is already taken"_s;
    QTest::newRow("add empty password") << two << u"add"_s << -1 << u"carol"_s << QString() << QString() << 1
                                        << false << 0 << IDOK << Result::EmptyField << two
                                        << u"User name or password cannot be empty!"_s;
    QTest::newRow("add empty name") << two << u"add"_s << -1 << QString() << u"pw"_s << u"pw"_s << 1 << false << 0
                                    << IDOK << Result::EmptyField << two
                                    << u"User name or password cannot be empty!"_s;
    QTest::newRow("add mismatch") << two << u"add"_s << -1 << u"carol"_s << u"pw"_s << u"pW"_s << 1 << false << 0
                                  << IDOK << Result::Mismatch << two
                                  << u"The two passwords do not match. Please enter them again!"_s;
    // Quotes, semicolons and dashes in the name and password are stored exactly as typed.
    QTest::newRow("add quotes") << two << u"add"_s << -1 << u"O'Brien \"Jr\"; --"_s << u"a'b"_s << u"a'b"_s << 1
                                << false << 0 << IDOK << Result::Done
                                << QStringList{u"admin|<null>|0"_s, u"bob|old|1"_s, u"O'Brien \"Jr\"; --|#a'b|1"_s}
                                << QString();
    // A logged-in user with permission 1 is refused before anything is checked or written.
    QTest::newRow("add by ordinary user") << two << u"add"_s << -1 << u"carol"_s << u"pw"_s << u"pw"_s << 1 << false
                                          << 1 << IDOK << Result::NotPermitted << two
                                          << u"This operation needs administrator rights!"_s;
    // With the untouched flag set and the placeholder typed in both fields, the old password stays
    // stored as it was, here in plain text.
    QTest::newRow("modify keeps placeholder password")
        << two << u"modify"_s << 1 << u"bobby"_s << ph << ph << 0 << true << 0 << IDOK << Result::Done
        << QStringList{u"admin|<null>|0"_s, u"bobby|old|0"_s} << u"Modified successfully"_s;
    QTest::newRow("modify own name unchanged")
        << two << u"modify"_s << 1 << u"bob"_s << u"new"_s << u"new"_s << 1 << false << 0 << IDOK << Result::Done
        << QStringList{u"admin|<null>|0"_s, u"bob|#new|1"_s} << u"Modified successfully"_s;
    QTest::newRow("modify to another's name") << two << u"modify"_s << 1 << u"admin"_s << ph << ph << 1 << true << 0
                                              << IDOK << Result::Duplicate << two
                                              << u"This user name is already taken"_s;
    // Modifying row 0 ignores the new name "root" and permission 1; only its password changes, to
    // a hash of "s3".
    QTest::newRow("modify admin keeps name and permission")
        << two << u"modify"_s << 0 << u"root"_s << u"s3"_s << u"s3"_s << 1 << false << 0 << IDOK << Result::Done
        << QStringList{u"admin|#s3|0"_s, u"bob|old|1"_s} << u"Modified successfully"_s;
    // The placeholder leaves the admin's password cell empty rather than hashing the placeholder.
    QTest::newRow("modify admin placeholder keeps the empty cell")
        << two << u"modify"_s << 0 << u"admin"_s << ph << ph << 0 << true << 0 << IDOK << Result::Done << two
        << u"Modified successfully"_s;
    // Because the untouched flag is not set, the placeholder is compared as a real password, and
    // it differs from "x".
    QTest::newRow("modify mismatch") << two << u"modify"_s << 1 << u"bob"_s << ph << u"x"_s << 1 << false << 0
                                     << IDOK << Result::Mismatch << two
                                     << u"The two passwords do not match. Please enter them again!"_s;
    // Row -1 selects no user, so the manager returns NoRow without showing any box.
    QTest::newRow("modify no row") << two << u"modify"_s << -1 << u"bob"_s << ph << ph << 1 << true << 0 << IDOK
                                   << Result::NoRow << two << QString();
    QTest::newRow("modify by ordinary user") << two << u"modify"_s << 1 << u"bob"_s << u"x"_s << u"x"_s << 0
                                             << false << 1 << IDOK << Result::NotPermitted << two
                                             << u"This operation needs administrator rights!"_s;

    const QStringList twins{u"admin|<null>|0"_s, u"bob|a|1"_s, u"bob|b|1"_s};
    // Deleting row 2 removes only that row, even though row 1 has the same name.
    QTest::newRow("delete one of two same names")
        << twins << u"delete"_s << 2 << QString() << QString() << QString() << 0 << false << 0 << IDOK
        << Result::Done << QStringList{u"admin|<null>|0"_s, u"bob|a|1"_s} << u"Are you sure you want to delete?"_s;
    QTest::newRow("delete quoted name")
        << QStringList{u"admin|<null>|0"_s, u"it's|x|1"_s} << u"delete"_s << 1 << QString() << QString()
        << QString() << 0 << false << 0 << IDOK << Result::Done << QStringList{u"admin|<null>|0"_s}
        << u"Are you sure you want to delete?"_s;
    // The delete question is still asked for the admin row, but the row is refused.
    QTest::newRow("delete admin refused") << two << u"delete"_s << 0 << QString() << QString() << QString() << 0
                                          << false << 0 << IDOK << Result::Refused << two
                                          << u"Are you sure you want to delete?"_s;
    QTest::newRow("delete cancelled") << two << u"delete"_s << 1 << QString() << QString() << QString() << 0
                                      << false << 0 << IDCANCEL << Result::Refused << two
                                      << u"Are you sure you want to delete?"_s;
    QTest::newRow("delete by ordinary user") << two << u"delete"_s << 1 << QString() << QString() << QString() << 0
                                             << false << 1 << IDOK << Result::NotPermitted << two
                                             << u"This operation needs administrator rights!"_s;
}

void TestUserManager::operations()
{
    QFETCH(QStringList, initial);
    QFETCH(QString, op);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, pwd);
    QFETCH(QString, confirm);
    QFETCH(int, perm);
    QFETCH(bool, untouched);
    QFETCH(int, userPerm);
    QFETCH(int, answer);
    QFETCH(Result, result);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);

    QVERIFY(WriteUserRows(m_app->folder(), Rows(initial)));
    // The manager opens the same user database settings that the login uses.
    UserManager manager(LoginModel::UserDbSettings(m_app->folder()));
    QVERIFY(manager.Load());
    QCOMPARE(manager.Users().size(), initial.size());
    // Clears boxes recorded during seeding and loading, so the last box checked below comes from
    // the operation itself.
    m_boxes->clear();
    m_boxes->setAnswer(answer);
    Session::Set(Session::WithUserPerm(userPerm));

    const UserManager::Input input{name, pwd, confirm, perm, 1, 0, untouched};
    Result got = Result::Done;
    if (op == u"add"_s)
        got = manager.AddUser(input, u"2026-12-14 20:00:00"_s);
    else if (op == u"modify"_s)
        got = manager.ModifyUser(row, input);
    else
        got = manager.DeleteUser(row);
    QCOMPARE(got, result);

    // Putting the typed password among the candidates lets a freshly hashed password show as "#"
    // plus its plain text.
    const QStringList candidates{pwd, u"s3"_s};
    QCOMPARE(StoredRows(m_app->folder(), candidates), expected);
    // The list in memory says what the table says.
    QStringList listed;
    for (const ManagedUser& user : manager.Users())
        listed << user.info.UserName;
    QStringList stored;
    for (const QString& r : expected)
        stored << r.section(u'|', 0, 0);
    // The names in the manager's list must match the table row for row and in the same order, so a
    // refused or failed operation leaves the list unchanged too.
    QCOMPARE(listed, stored);
    QCOMPARE(m_boxes->last().text, message);
}

void TestUserManager::emptyTableGetsTheFirstStartAdmin()
{
    QVERIFY(WriteUserRows(m_app->folder(), {}));
    UserManager manager(LoginModel::UserDbSettings(m_app->folder()));
    QVERIFY(manager.Load());
    // The call returns true only when it actually inserts the admin into an empty table.
    QVERIFY(manager.AddDefaultAdminIfEmpty());
    QCOMPARE(manager.Users().size(), 1);
    const tagUserInfo& admin = manager.Users()[0].info;
    QCOMPARE(admin.UserName, u"admin"_s);
    QCOMPARE(admin.UserPerm, 0);
    QCOMPARE(admin.CreateTime, u"2014-01-06 17:06:01"_s);
    // The default admin is stored with an empty password cell, permission 0, and zeros in the two
    // further fields.
    QCOMPARE(ReadUserRows(m_app->folder()), (QList<QStringList>{{u"admin"_s, u"<null>"_s, u"0"_s, u"0"_s, u"0"_s}}));
    // Stored once: a second opening finds it.
    QVERIFY(!manager.AddDefaultAdminIfEmpty());
    UserManager again(LoginModel::UserDbSettings(m_app->folder()));
    QVERIFY(again.Load());
    QVERIFY(!again.AddDefaultAdminIfEmpty());
    QCOMPARE(again.Users().size(), 1);
    // The first-start rule: the default password setting logs the row in.
    LoginModel login(m_app->folder());
    QVERIFY(login.Load());
    // The empty password cell logs in with the default login password taken from the config.
    QVERIFY(login.PasswordMatches(login.Users()[0], ProgramConfig(m_app->folder()).LoginDefaultPwd()));
}

void TestUserManager::databaseErrorLeavesTheList()
{
    QVERIFY(WriteUserRows(m_app->folder(), Rows({u"admin|<null>|0"_s, u"bob|old|1"_s})));
    UserManager manager(LoginModel::UserDbSettings(m_app->folder()));
    QVERIFY(manager.Load());
    {
        DbConnection db;
        // A separate connection drops the table while the manager still holds its loaded list.
        QVERIFY(db.Open(LoginModel::UserDbSettings(m_app->folder()), u"test-drop", DbKind::None));
        QVERIFY(db.Exec(u"DROP TABLE LogUser"_s));
    }
    m_boxes->clear();
    QCOMPARE(manager.AddUser({u"carol"_s, u"pw"_s, u"pw"_s, 1, 0, 0, false}, u"2026-01-01 00:00:00"_s),
             Result::DatabaseError);
    QCOMPARE(manager.DeleteUser(1), Result::DatabaseError);
    // Both failed calls leave the in-memory list at its two users, and the error box names the
    // missing table.
    QCOMPARE(manager.Users().size(), 2);
    QVERIFY(m_boxes->last().text.contains(u"LogUser"_s));
}

CORVANE_TEST(TestUserManager)
#include "tst_usermanager.moc"
