#pragma once

#include "../../core/shell/UserTable.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class CDevTreeView;
class QImage;
class QModelIndex;
class QProcess;
class QSize;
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
    int address = 1;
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
    bool WriteUsers(const QList<UserRow>& users) { return WriteUserRows(m_app.folder(), users); }
    // The rows of LogUser as text (UserName|UserPwd|UserPerm|CheckPwd|CheckAuto).
    QStringList UserRows() const;

private:
    TempAppDir m_app;
    RecordingMessageBox m_boxes;
};

// The built program beside the test, and a start of it with its own runtime and
// program folders: offscreen, or with the display environment given (every
// variable of display that is empty is removed: QT_QPA_PLATFORM, DISPLAY,
// WAYLAND_DISPLAY).
QString CorvaneProgram();
bool StartCorvane(QProcess& process, const QString& runtime, const QString& home);
bool StartCorvane(QProcess& process, const QString& runtime, const QString& home,
                  const QHash<QString, QString>& display);

// Where the screenshots go: build/screenshots beside build/bin.
QString ScreenshotFolder();
bool SaveScreenshot(const QImage& image, const QString& name);
bool SaveScreenshot(QWidget* widget, const QString& name);
// Saves a top-level window as it opens on a 1024 × 700 screen
// ("<name>_1024<suffix>": maximised below a title bar where its usual size has
// no room there) and on a screen with room for it ("<name><suffix>", at its
// usual size). False when the window does not fit 1024 × 700 at all.
bool SaveAtScreenSizes(QWidget* window, QSize usual, const QString& name, const QString& suffix);

// The station tree's index at a path of rows: group, station, line.
QModelIndex TreeIndex(CDevTreeView* tree, const QList<int>& rows);
