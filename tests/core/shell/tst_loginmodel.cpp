/*
 * Tests the password forms and LoginModel's work on the user table and config.ini: defaults for
 * empty cells, which user is preselected, the password check, clear text turning into hashes, and
 * saving the flags and the login user. init gives each test a fresh TempAppDir and a
 * RecordingMessageBox and sets language 1; cleanup deletes both and sets language 0. Rows are
 * written with WriteUserRows, where QVariant() leaves a cell empty, and read back by ReadUserRows
 * as name, password, perm and the two flags, with an empty password shown as <null>.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "UserTable.h"
#include "core/common/Session.h"
#include "core/shell/HostIds.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/LoginModel.h"
#include "core/shell/PasswordHash.h"
#include "core/shell/FolderSetup.h"
#include "core/storage/DbConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;


// The login's work on the user database and config.ini, and the password forms.
class TestLoginModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hashForms();
    void emptyCellsTakeDefaults();
    void preselectsTheLastOfEqualNames();
    void wrongPasswordChangesNothing();
    void clearTextBecomesHash();
    void emptyPasswordAcceptsTheDefaultSetting();
    void rememberedPasswordSavesFlags();
    void apostropheInName();
    void readOnlyConfigIsWritten();
    void missingTableIsReported();
    void firstStartSeedsAdminOnce();
    void clearTextPasswordsAreHashedWhenTheDatabaseOpens();

private:
    // Owned and created anew by init for each test, deleted by cleanup.
    TempAppDir* m_app = nullptr;
    // Records the boxes the model shows, so tests can count them and check their text.
    RecordingMessageBox* m_boxes = nullptr;
};

void TestLoginModel::init()
{
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
    Session::Set(Session::WithLanguage(1));
}

void TestLoginModel::cleanup()
{
    // Deleted in the reverse order of creation.
    delete m_boxes;
    delete m_app;
    Session::Set(Session::WithLanguage(0));
}

void TestLoginModel::hashForms()
{
    // The three-argument check takes the stored cell, the typed text and the default password
    // setting.
    const QString hash = HashPassword(u"pässwörd"_s);
    QVERIFY(hash.startsWith(u"$argon2id$"_s));
    QVERIFY(IsPasswordHash(hash));
    QVERIFY(hash != HashPassword(u"pässwörd"_s));   // a salt of its own each time
    QVERIFY(CheckStoredPassword(hash, u"pässwörd"_s, u"580794"_s));
    QVERIFY(!CheckStoredPassword(hash, u"passwort"_s, u"580794"_s));
    // Typing the stored hash itself fails, so a hash is never compared as clear text.
    QVERIFY(!CheckStoredPassword(hash, hash, u"580794"_s));
    // Clear text compares byte for byte; an empty cell accepts the default.
    QVERIFY(CheckStoredPassword(u"Secret"_s, u"Secret"_s, u"580794"_s));
    QVERIFY(!CheckStoredPassword(u"Secret"_s, u"secret"_s, u"580794"_s));
    // The default applies only when the stored cell is empty, and only to a typed value equal to
    // it; an empty typed password is refused.
    QVERIFY(CheckStoredPassword(QString(), u"580794"_s, u"580794"_s));
    QVERIFY(!CheckStoredPassword(QString(), QString(), u"580794"_s));
    QVERIFY(!IsPasswordHash(u"argon2id"_s));
}

void TestLoginModel::emptyCellsTakeDefaults()
{
    // Columns are name, password, perm, check-password flag, auto flag and creation time. The
    // first row is all empty; the second has odd numeric text.
    QVERIFY(WriteUserRows(m_app->folder(), {{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
                       {u"bob"_s, u""_s, u"0"_s, u"-1x"_s, u"abc"_s, u"2020-01-01 00:00:00"_s}}));
    LoginModel model(m_app->folder());
    QVERIFY(model.Load());
    QCOMPARE(model.Users().size(), 2);
    const tagUserInfo& a = model.Users()[0];
    // An empty row becomes admin with no password, perm 1, both flags 1 and a fixed creation time.
    QCOMPARE(a.UserName, u"admin"_s);
    QCOMPARE(a.UserPwd, QString());
    QCOMPARE(a.UserPerm, 1);
    QCOMPARE(a.CheckPwd, 1);
    QCOMPARE(a.CheckAuto, 1);
    QCOMPARE(a.CreateTime, u"2014-01-06 11:00:00"_s);
    const tagUserInfo& b = model.Users()[1];
    // Numeric cells take their leading sign and digits: "-1x" gives -1, and "abc" with no digits
    // gives 0.
    QCOMPARE(b.UserPerm, 0);
    QCOMPARE(b.CheckPwd, -1);   // sign and leading digits
    QCOMPARE(b.CheckAuto, 0);   // no digits
    // Bad cells are read quietly, with no box shown.
    QCOMPARE(m_boxes->count(), 0);
}

void TestLoginModel::preselectsTheLastOfEqualNames()
{
    QVERIFY(WriteUserRows(m_app->folder(), {{u"op"_s, u"one"_s, 1, 0, 0, QVariant()},
                       {u"other"_s, u"x"_s, 1, 0, 0, QVariant()},
                       {u"op"_s, u"two"_s, 0, 1, 1, QVariant()}}));
    // Two rows share the name op, at indexes 0 and 2, with different passwords and flags.
    ProgramConfig(m_app->folder()).SetLoginUser(u"op"_s);
    LoginModel model(m_app->folder());
    QVERIFY(model.Load());
    // The preselected row is the last row with the remembered name, while FirstIndexOf finds the
    // first.
    QCOMPARE(model.PreselectedIndex(), 2);
    QCOMPARE(model.FirstIndexOf(u"op"_s), 0);
    // The password check uses the first of them.
    int perm = -1;
    // Only the first op row's password counts, so the second row's "two" is refused.
    QCOMPARE(model.Login(u"op"_s, u"two"_s, false, 0, 0, perm), LoginModel::Result::WrongPassword);
    QCOMPARE(model.Login(u"op"_s, u"one"_s, false, 0, 0, perm), LoginModel::Result::LoggedIn);
    QCOMPARE(perm, 1);
    // Changed after Load, yet PreselectedIndex follows it, so it reads the remembered user when
    // called.
    ProgramConfig(m_app->folder()).SetLoginUser(u"nobody"_s);
    QCOMPARE(model.PreselectedIndex(), -1);
}

void TestLoginModel::wrongPasswordChangesNothing()
{
    QVERIFY(WriteUserRows(m_app->folder(), {{u"admin"_s, u"right"_s, 0, 0, 0, QVariant()}}));
    ProgramConfig(m_app->folder()).SetLoginUser(u"someone"_s);
    LoginModel model(m_app->folder());
    QVERIFY(model.Load());
    int perm = -1;
    QCOMPARE(model.Login(u"admin"_s, u"wrong"_s, false, 1, 1, perm), LoginModel::Result::WrongPassword);
    // An unknown name gives the same WrongPassword result as a wrong password. perm, the rows and
    // the remembered user all stay as they were.
    QCOMPARE(model.Login(u"ghost"_s, u"right"_s, false, 1, 1, perm), LoginModel::Result::WrongPassword);
    QCOMPARE(perm, -1);
    QCOMPARE(ReadUserRows(m_app->folder()), (QList<QStringList>{{u"admin"_s, u"right"_s, u"0"_s, u"0"_s, u"0"_s}}));
    QCOMPARE(ProgramConfig(m_app->folder()).LoginUser(), u"someone"_s);
}

void TestLoginModel::clearTextBecomesHash()
{
    QVERIFY(WriteUserRows(m_app->folder(), {{u"op"_s, u"clear"_s, 1, 0, 0, QVariant()}, {u"op2"_s, u"clear"_s, 1, 0, 0, QVariant()}}));
    LoginModel model(m_app->folder());
    QVERIFY(model.Load());
    int perm = -1;
    // The two ints after the remember flag are saved into the row's check-password and auto
    // columns, here 1 and 0.
    QCOMPARE(model.Login(u"op"_s, u"clear"_s, false, 1, 0, perm), LoginModel::Result::LoggedIn);
    QVERIFY(model.LastSaveSucceeded());
    const QList<QStringList> rows = ReadUserRows(m_app->folder());
    QVERIFY(IsPasswordHash(rows[0][1]));
    // Checked with an empty default, so only the hash can make this match.
    QVERIFY(CheckStoredPassword(rows[0][1], u"clear"_s, QString()));
    QCOMPARE(rows[0][3], u"1"_s);
    QCOMPARE(rows[1][1], u"clear"_s);   // another user's row stays
    QCOMPARE(ProgramConfig(m_app->folder()).LoginUser(), u"op"_s);

    // The next login checks against the hash and leaves it as it is.
    LoginModel again(m_app->folder());
    QVERIFY(again.Load());
    QCOMPARE(again.Login(u"op"_s, u"clear"_s, false, 1, 0, perm), LoginModel::Result::LoggedIn);
    // A login against a hash leaves the stored string unchanged, with no new salt.
    QCOMPARE(ReadUserRows(m_app->folder())[0][1], rows[0][1]);
}

void TestLoginModel::emptyPasswordAcceptsTheDefaultSetting()
{
    // Every cell but the name is empty, so the password takes the default setting and perm
    // defaults to 1.
    QVERIFY(WriteUserRows(m_app->folder(), {{u"admin"_s, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}));
    LoginModel model(m_app->folder());
    QVERIFY(model.Load());
    int perm = -1;
    QCOMPARE(model.Login(u"admin"_s, u"wrong"_s, false, 0, 0, perm), LoginModel::Result::WrongPassword);
    QCOMPARE(model.Login(u"admin"_s, u"580794"_s, false, 0, 0, perm), LoginModel::Result::LoggedIn);
    QCOMPARE(perm, 1);
    // After that login the row holds a hash of the default, no longer an empty cell.
    const QString stored = ReadUserRows(m_app->folder())[0][1];
    QVERIFY(CheckStoredPassword(stored, u"580794"_s, QString()));

    // The default is a setting: another value applies to rows without a password.
    QVERIFY(WriteUserRows(m_app->folder(), {{u"admin"_s, QVariant(), 0, 0, 0, QVariant()}}));
    // The default is read from config.ini, so setting another value there replaces the old
    // default.
    ProgramConfig(m_app->folder()).SetLoginDefaultPwd(u"other-default"_s);
    LoginModel changed(m_app->folder());
    QVERIFY(changed.Load());
    QCOMPARE(changed.Login(u"admin"_s, u"580794"_s, false, 0, 0, perm), LoginModel::Result::WrongPassword);
    QCOMPARE(changed.Login(u"admin"_s, u"other-default"_s, false, 0, 0, perm), LoginModel::Result::LoggedIn);
}

void TestLoginModel::rememberedPasswordSavesFlags()
{
    const QString hash = HashPassword(u"kept"_s);
    // Same name twice: a hashed first row, then a clear-text row with different flags.
    QVERIFY(WriteUserRows(m_app->folder(), {{u"op"_s, hash, 0, 1, 0, QVariant()}, {u"op"_s, u"plain"_s, 1, 1, 1, QVariant()}}));
    LoginModel model(m_app->folder());
    QVERIFY(model.Load());
    int perm = -1;
    // The untouched placeholder stands for the stored password, whatever the box holds.
    QCOMPARE(model.Login(u"op"_s, u"********"_s, true, 0, 1, perm), LoginModel::Result::LoggedIn);
    QCOMPARE(perm, 0);
    const QList<QStringList> rows = ReadUserRows(m_app->folder());
    // Both rows of the name get the flags; a hash stays, only the first row's form is upgraded.
    QCOMPARE(rows[0], (QStringList{u"op"_s, hash, u"0"_s, u"0"_s, u"1"_s}));
    QCOMPARE(rows[1], (QStringList{u"op"_s, u"plain"_s, u"1"_s, u"0"_s, u"1"_s}));
}

void TestLoginModel::apostropheInName()
{
    // Quotes in names and passwords. The second name is shaped like a quoted condition and must
    // match nothing but itself.
    QVERIFY(WriteUserRows(m_app->folder(), {{u"o'brien"_s, u"it's"_s, 1, 0, 0, QVariant()}, {u"x' OR '1'='1"_s, u"y"_s, 1, 0, 0, QVariant()}}));
    LoginModel model(m_app->folder());
    QVERIFY(model.Load());
    int perm = -1;
    QCOMPARE(model.Login(u"o'brien"_s, u"it's"_s, false, 1, 1, perm), LoginModel::Result::LoggedIn);
    QVERIFY(model.LastSaveSucceeded());
    const QList<QStringList> rows = ReadUserRows(m_app->folder());
    QCOMPARE(rows[0][3], u"1"_s);
    QVERIFY(IsPasswordHash(rows[0][1]));
    // The other row keeps its clear text and flags, so the update touched only the row named
    // o'brien.
    QCOMPARE(rows[1], (QStringList{u"x' OR '1'='1"_s, u"y"_s, u"1"_s, u"0"_s, u"0"_s}));
    QCOMPARE(ProgramConfig(m_app->folder()).LoginUser(), u"o'brien"_s);
    QCOMPARE(m_boxes->count(), 0);
}

void TestLoginModel::readOnlyConfigIsWritten()
{
    QVERIFY(WriteUserRows(m_app->folder(), {{u"op"_s, u"pw"_s, 1, 0, 0, QVariant()}}));
    // config.ini made read-only for everyone.
    QVERIFY(QFile::setPermissions(m_app->folder().ConfigIni(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    LoginModel model(m_app->folder());
    QVERIFY(model.Load());
    int perm = -1;
    // The login still stores the user, and the file ends up writable by its owner again.
    QCOMPARE(model.Login(u"op"_s, u"pw"_s, false, 0, 0, perm), LoginModel::Result::LoggedIn);
    QCOMPARE(ProgramConfig(m_app->folder()).LoginUser(), u"op"_s);
    QVERIFY(QFileInfo(m_app->folder().ConfigIni()).permissions() & QFile::WriteOwner);
}

void TestLoginModel::missingTableIsReported()
{
    {
        DbConnection db;
        // Dropped through a connection of its own inside a block, so it is closed before the model
        // loads.
        QVERIFY(db.Open(LoginModel::UserDbSettings(m_app->folder()), u"test-drop", DbKind::User));
        QVERIFY(db.Exec(u"DROP TABLE LogUser"_s));
    }
    LoginModel model(m_app->folder());
    // Load fails with an empty list and one box with the prompt caption whose text names the
    // missing table.
    QVERIFY(!model.Load());
    QVERIFY(model.Users().isEmpty());
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().caption, LoadResString(HostIds::kStrPrompt));
    QVERIFY(m_boxes->last().text.contains(u"LogUser"_s));

    // A missing file is reported the same way and not created.
    QVERIFY(QFile::remove(LoginModel::UserDbSettings(m_app->folder()).path));
    QVERIFY(!model.Load());
    QCOMPARE(m_boxes->count(), 2);
    QVERIFY(!QFile::exists(LoginModel::UserDbSettings(m_app->folder()).path));
}

void TestLoginModel::firstStartSeedsAdminOnce()
{
    // A second folder apart from m_app, checked before any database exists.
    TempAppDir fresh;   // filled with its defaults; the databases do not exist yet
    QVERIFY(fresh.isValid());
    QVERIFY(!QFile::exists(LoginModel::UserDbSettings(fresh.folder()).path));
    QString errors;
    QVERIFY2(PrepareProgramFolder(fresh.folder(), &errors), qPrintable(errors));
    // The first preparation seeds one admin row with no password and zero perm and flags.
    QCOMPARE(ReadUserRows(fresh.folder()), (QList<QStringList>{{u"admin"_s, u"<null>"_s, u"0"_s, u"0"_s, u"0"_s}}));
    // The first user logs in with the default password setting, as the superuser,
    // at a login that waits for it: nothing remembered, nothing automatic.
    LoginModel model(fresh.folder());
    QVERIFY(model.Load());
    QCOMPARE(model.PreselectedIndex(), 0);
    QCOMPARE(model.Users()[0].CheckAuto, 0);
    QCOMPARE(model.Users()[0].CheckPwd, 0);
    QCOMPARE(model.Users()[0].UserPerm, 0);
    int perm = 1;
    // perm starts at 1, so the 0 read below is what the login wrote.
    QCOMPARE(model.Login(u"admin"_s, u"580794"_s, false, 0, 0, perm), LoginModel::Result::LoggedIn);
    QCOMPARE(perm, 0);

    // An existing database is never seeded again, even with no user left.
    QVERIFY(WriteUserRows(fresh.folder(), {}));
    QVERIFY(PrepareProgramFolder(fresh.folder()));
    QVERIFY(ReadUserRows(fresh.folder()).isEmpty());
}

void TestLoginModel::clearTextPasswordsAreHashedWhenTheDatabaseOpens()
{
    // The first call creates the database, so the rows below can be written into it.
    QVERIFY(PrepareProgramFolder(m_app->folder()));
    const QString kept = HashPassword(u"already"_s);
    // An older installation's rows: two clear texts, one hash, one without password.
    QVERIFY(WriteUserRows(m_app->folder(), {{u"op"_s, u"plain"_s, 1, 0, 0, QVariant()},
                           {u"boss"_s, u"p'w 2"_s, 0, 1, 1, QVariant()},
                           {u"new"_s, kept, 1, 0, 0, QVariant()},
                           {u"guest"_s, QVariant(), 1, 0, 0, QVariant()}}));
    // The next start opens the database: nobody has logged in yet.
    QString errors;
    // This second preparation hashes the clear-text passwords without any login.
    QVERIFY2(PrepareProgramFolder(m_app->folder(), &errors), qPrintable(errors));
    const QList<QStringList> rows = ReadUserRows(m_app->folder());
    QCOMPARE(rows.size(), 4);
    QVERIFY(IsPasswordHash(rows[0][1]));
    QVERIFY(CheckStoredPassword(rows[0][1], u"plain"_s, QString()));
    QVERIFY(IsPasswordHash(rows[1][1]));
    QVERIFY(CheckStoredPassword(rows[1][1], u"p'w 2"_s, QString()));
    // An existing hash and an empty password are left as they were.
    QCOMPARE(rows[2][1], kept);
    QCOMPARE(rows[3][1], u"<null>"_s);
    // The other cells are untouched, and the logins still work.
    QCOMPARE(rows[1].mid(2), (QStringList{u"0"_s, u"1"_s, u"1"_s}));
    LoginModel model(m_app->folder());
    QVERIFY(model.Load());
    int perm = -1;
    QCOMPARE(model.Login(u"op"_s, u"plain"_s, false, 0, 0, perm), LoginModel::Result::LoggedIn);
    QCOMPARE(perm, 1);
}

CORVANE_TEST(TestLoginModel)
#include "tst_loginmodel.moc"
