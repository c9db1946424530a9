#pragma once

#include "RecordingMessageBox.h"
#include "TempAppDir.h"

#include <QList>
#include <QString>
#include <QVariant>

class QImage;
class QWidget;

// A program folder for the shell's windows: stations in the station database,
// users in the user database, message boxes recorded (answered OK).
struct FixtureStation
{
    QString name;
    int ord;
    QString group;
    int type;   // FacType
    int comm;   // FacComm
    int port = 5000;
};

// One LogUser row; a null QVariant leaves the cell without value.
struct FixtureUser
{
    QVariant name;
    QVariant pwd;
    QVariant perm;
    QVariant checkPwd;
    QVariant checkAuto;
    QVariant createTime;
};

class ShellFixture
{
public:
    ShellFixture();
    ~ShellFixture();

    bool isValid() const { return m_app.isValid(); }
    TempAppDir& app() { return m_app; }
    RecordingMessageBox& boxes() { return m_boxes; }

    // Four stations in two groups: ord 2, 1, 2, 1 ("Hills", "Coast").
    static QList<FixtureStation> Stations();
    bool WriteStations(const QList<FixtureStation>& stations);
    // Replaces every row of LogUser.
    bool WriteUsers(const QList<FixtureUser>& users);
    // The rows of LogUser as text (UserName|UserPwd|UserPerm|CheckPwd|CheckAuto).
    QStringList UserRows() const;

private:
    TempAppDir m_app;
    RecordingMessageBox m_boxes;
};

// Where the screenshots go: build/screenshots beside build/bin.
QString ScreenshotFolder();
bool SaveScreenshot(const QImage& image, const QString& name);
bool SaveScreenshot(QWidget* widget, const QString& name);
