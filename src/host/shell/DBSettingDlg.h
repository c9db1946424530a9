#pragma once

#include "core/common/ProgramFolder.h"
#include "core/shell/DbSettings.h"
#include "core/shell/HostIds.h"

#include <QDialog>

class COffice2003Button;
class QLineEdit;
class QProgressBar;

// The login of the server database: server, database name, user and password
// from config.ini [DB], a connection test on a worker with a running progress
// bar, OK to save them (the password stored protected). Cancel writes back the
// kind of database the program runs with. Closing abandons a running test.
class CDBSettingDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = HostIds::kDlgDbSetting;

    // Shows and writes [DB] of the folder's config.ini; Cancel writes back
    // runningDbType, the kind of data database the program runs with.
    CDBSettingDlg(const ProgramFolder& folder, int runningDbType, QWidget* parent = nullptr);

    DbSettings::Fields Fields() const;
    void OnTestConnection();
    void OnOK();
    void OnCancel();
    ConnectionTester& Tester() { return m_tester; }
    // The limit of a test (10 s unless a test says otherwise).
    void SetTestLimit(int ms) { m_testLimitMs = ms; }

    QLineEdit* m_editServer;
    QLineEdit* m_editDatabase;
    QLineEdit* m_editUser;
    QLineEdit* m_editPwd;
    QProgressBar* m_progress;
    COffice2003Button* m_btnTest;
    COffice2003Button* m_btnOk;
    COffice2003Button* m_btnCancel;

protected:
    void reject() override;

private:
    void OnTestFinished(bool ok, const QString& error, bool timedOut);

    const ProgramFolder m_folder;
    const int m_runningDbType;
    ConnectionTester m_tester;
    int m_testLimitMs = ConnectionTester::kDefaultLimitMs;
};
