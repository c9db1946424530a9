#pragma once

#include "core/common/LogFile.h"
#include "core/common/ProgramFolder.h"
#include "core/shell/SingleInstance.h"
#include "ui/ProgramStart.h"

#include <QElapsedTimer>
#include <QObject>
#include <QtGlobal>

#include <memory>

class CMainFrame;
class GuiMessageBox;
class TerminationSignals;

// The program's start-up and end: one instance per program folder, the program folder,
// the language, the login, the database test with its splash, the main window
// and the three start-up messages. Lives for the whole run, on the GUI thread,
// after the QApplication. It holds the run's program folder and communication
// log and hands them to everything it makes.
class CCorvaneApp : public QObject
{
    Q_OBJECT

public:
    explicit CCorvaneApp(const ProgramFolder& folder);
    ~CCorvaneApp() override;

    // False ends the program at once (a second instance, a cancelled login, an
    // unusable program folder, an end asked for during the start: the main
    // loop is then not entered); StartExitCode() then tells the process's code.
    bool InitInstance();
    int ExitInstance(int code);

    // Exit codes of a start that InitInstance ended.
    static constexpr int kExitCancelled = 0;       // login cancelled, or ended by a signal
    static constexpr int kExitFolderFailed = 1;    // the program folder or a database is unusable
    static constexpr int kExitAlreadyRunning = 2;  // another instance runs on the program folder
    int StartExitCode() const { return m_startExitCode; }

    // Registers the display controls on the first start (regocx.ini [OCX] reg).
    static bool RegisterControls(const ProgramFolder& folder);

    // 2052 (Chinese) or 1033 (English) for the whole run; 0 until InitInstance sets it.
    quint16 m_wLangId = 0;

    CMainFrame* MainFrame() const { return m_frame.get(); }
    SingleInstance& Instance() { return m_instance; }

    // Fills the program folder; when that fails, one message in the language of
    // config.ini (Chinese without one) names the folder, and the result is false.
    static bool PrepareFolder(const ProgramFolder& folder);
    // SIGTERM, SIGINT or the end of the desktop session: close in order, no
    // question, whatever windows are open; the event loop and every modal loop
    // end, so the process ends.
    void OnTerminate();
    // The main window has closed (its close question was answered OK, or a
    // termination closed it): the program ends, whatever pop-ups or dialogs
    // are still there.
    void OnFrameClosed();
    bool IsTerminating() const { return m_terminating; }

    // Sets the application font and the locale of the chosen language.
    static void ApplyLanguage(int language);
    // Right after the QApplication: loads on a worker what the first windows
    // need from the system (fonts, image plug-ins, the SMS library); keep the
    // result until the main window is up.
    [[nodiscard]] static ProgramStart::Preparation PrepareInBackground(const ProgramFolder& folder);
    // Asks for the xcb platform when an X server is reachable and nothing else
    // was asked for (before the QApplication exists).
    static void PreferXcb();
    // Before the QApplication, when there is no display at all (cron, a
    // service): Qt could not build the application, so whether another instance
    // holds the program folder is asked with a core application of its own. True
    // when it does: the refusal is on standard error and the start ends with
    // kExitAlreadyRunning.
    static bool RefusedWithoutDisplay(const ProgramFolder& folder, int& argc, char** argv);

private:
    // The login: the dialog, unless the preselected user logs in
    // automatically. False when it was cancelled or a signal came.
    bool LogIn();
    // Another instance holds the program folder: tells so, in the folder's
    // language, on standard error and, on a screen, in a message box.
    static void ReportAlreadyRunning(const ProgramFolder& folder, SingleInstance& instance, bool onScreen);
    // Puts the run's session in force before the login.
    void StartSession();
    // The main window, shown, with its three start-up messages; false when
    // an end was asked for meanwhile (the window is then closed in order).
    bool ShowMainFrame();
    // Between those steps: false, with the window closed in order, once an
    // end was asked for.
    bool GoOnWithFrame();
    // Ends every event loop, the modal ones included, for good.
    void EndEventLoops();
    // A debug line of corvane.start: the step and the time since InitInstance began.
    void StartStep(const char* step) const;

    const ProgramFolder m_folder;
    CLogFile m_log;
    SingleInstance m_instance;
    std::unique_ptr<GuiMessageBox> m_boxes;
    std::unique_ptr<CMainFrame> m_frame;
    TerminationSignals* m_signals = nullptr;
    bool m_terminating = false;
    int m_startExitCode = kExitCancelled;
    QElapsedTimer m_startClock;
};
