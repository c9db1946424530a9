/*
 * Builds test fixtures for the shell: a temporary program folder whose serial ports point at a
 * device that does not exist, station rows written into its station database, and its user rows
 * read back as text. Free helpers start the built program as a child process with an environment
 * of its own, save widget grabs as PNG files in a screenshots folder beside the binary's folder,
 * and walk the station tree's model along a path of rows.
 */
#include "ShellFixture.h"

#include "channels/UnusedTcpPort.h"
#include "core/common/ProgramConfig.h"
#include "core/registry/StationRecord.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/StationRegistry.h"
#include "host/shell/DevTreeView.h"
#include "ui/ScreenFit.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;

ShellFixture::ShellFixture()
{
    // Serial stations of the fixtures must never reach a real port of the machine.
    if (m_app.isValid()) {
        // The bounds are inclusive, so every configured serial port is pointed into the temporary
        // folder, and only when that folder was made.
        for (int port = ProgramConfig::kFirstSerialPort; port <= ProgramConfig::kLastSerialPort; ++port)
            ProgramConfig(m_app.folder()).SetSerialDevice(port, m_app.filePath(u"no-such-tty"));
    }
}
ShellFixture::~ShellFixture() = default;

// Harbour gives no port and keeps the struct's default of 5000; the other three take a port found
// free.
QList<FixtureStation> ShellFixture::Stations()
{
    // TCP stations on ports where nothing listens: servers that nobody dials,
    // a client that finds no peer.
    return {
        {u"North Ridge"_s, 2, u"Hills"_s, 2, 3, UnusedTcpPort()},
        {u"Harbour"_s, 1, u"Coast"_s, 6, 1},
        {u"Summit"_s, 2, u"Hills"_s, 9, 2, UnusedTcpPort()},
        {u"Lighthouse"_s, 1, u"Coast"_s, 1, 3, UnusedTcpPort()},
    };
}

bool ShellFixture::WriteStations(const QList<FixtureStation>& stations)
{
    COperateEqu list(m_app.folder());
    // Fails if the station database cannot be opened; a failing Add stops the loop and keeps the
    // rows already added.
    if (!list.OpenDb(StationRegistry::StationDbSettings(m_app.folder())))
        return false;
    for (const FixtureStation& s : stations) {
        CStationRecord record;
        record.FacName = s.name;
        record.ord = s.ord;
        record.Wele = s.group;
        record.FacType = s.type;
        record.FacComm = s.comm;
        record.FacAddress = s.address;
        // Loopback address; the local and the remote port both take the fixture's port, whichever
        // side the station's comm type plays.
        record.NetRIP = u"127.0.0.1"_s;
        record.NetLPort = s.port;
        record.NetRPort = s.port;
        if (!list.Add(record, true))
            return false;
    }
    return true;
}

QStringList ShellFixture::UserRows() const
{
    QStringList rows;
    // Each row's fields are joined with '|', e.g. admin, hash, 0, 1, 1 become "admin|hash|0|1|1".
    for (const QStringList& row : ReadUserRows(m_app.folder()))
        rows << row.join(u'|');
    return rows;
}

QString CorvaneProgram()
{
    return QCoreApplication::applicationDirPath() + u"/corvane"_s;
}

bool StartCorvane(QProcess& process, const QString& runtime, const QString& home)
{
    return StartCorvane(process, runtime, home, {{u"QT_QPA_PLATFORM"_s, u"offscreen"_s}});
}

bool StartCorvane(QProcess& process, const QString& runtime, const QString& home,
                  const QHash<QString, QString>& display)
{
    // Starts from the system environment, so every variable not touched below passes to the child
    // unchanged.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    env.insert(u"CORVANE_HOME"_s, home);
    // An empty or absent entry removes the variable. With the three-argument overload,
    // QT_QPA_PLATFORM becomes offscreen and DISPLAY and WAYLAND_DISPLAY are removed.
    for (const QString& name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s}) {
        if (display.value(name).isEmpty())
            env.remove(name);
        else
            env.insert(name, display.value(name));
    }
    process.setProcessEnvironment(env);
    process.start(CorvaneProgram(), {});
    // Waits only for the start, not for the end; the caller owns the running process.
    return process.waitForStarted();
}

QString ScreenshotFolder()
{
    // cleanPath folds "bin/../screenshots" into a folder beside the binary's.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../screenshots"_s);
}

bool SaveScreenshot(const QImage& image, const QString& name)
{
    // The mkpath result is ignored; a missing folder shows up as a failed save.
    QDir().mkpath(ScreenshotFolder());
    return image.save(ScreenshotFolder() + u'/' + name + u".png"_s);
}

bool SaveScreenshot(QWidget* widget, const QString& name)
{
    return SaveScreenshot(widget->grab().toImage(), name);
}

bool SaveAtScreenSizes(QWidget* window, QSize usual, const QString& name, const QString& suffix)
{
    constexpr int kTitleBar = 28;
    const QRect small(0, 0, 1024, 700);
    // The larger of the size hint and the minimum size in each dimension.
    const QSize needs = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (!ScreenFit::HasRoom(small, needs))
        return false;
    usual = usual.expandedTo(needs);
    // Where the usual size has no room, the window takes the small screen less a title bar: 1024 ×
    // (700 − 28) = 1024 × 672.
    const QSize onSmall = ScreenFit::HasRoom(small, usual) ? usual : small.size() - QSize(0, kTitleBar);
    // Clears any maximised or minimised state so that resize sets the size that is grabbed.
    window->setWindowState(Qt::WindowNoState);
    bool saved = true;
    for (const auto& [size, tag] : {std::pair{onSmall, u"_1024"_s}, std::pair{usual, QString()}}) {
        window->resize(size);
        // Lets the resize and the layout settle before the grab.
        QCoreApplication::processEvents();
        // The save is called before the && so that the second picture is still taken after a
        // failed first one.
        saved = SaveScreenshot(window, name + tag + suffix) && saved;
    }
    return saved;
}

QModelIndex TreeIndex(CDevTreeView* tree, const QList<int>& rows)
{
    // Starts at the invalid root index and descends one level per row; {1, 0, 2} is the third
    // child of the first child of the second group.
    QModelIndex index;
    for (const int row : rows)
        index = tree->model()->index(row, 0, index);
    return index;
}
