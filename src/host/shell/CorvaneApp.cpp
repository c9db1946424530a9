#include "host/shell/CorvaneApp.h"

#include "host/shell/DlgStart.h"
#include "host/shell/LoginDlg.h"
#include "host/shell/MainFrame.h"
#include "host/shell/ShellPictures.h"
#include "host/realtime/ControlWrappers.h"

#include "ui/GuiMessageBox.h"
#include "ui/ProgramStart.h"
#include "core/common/IniFile.h"
#include "core/common/MessageBox.h"
#include "core/common/OwnerOnly.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/controls/ControlFactory.h"
#include "core/controls/ControlRegistrar.h"
#include "core/controls/RegistryFile.h"
#include "core/monitor/SmsLibrary.h"
#include "core/shell/DbSettings.h"
#include "core/shell/FolderSetup.h"
#include "core/shell/HostIds.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/TerminationSignals.h"
#include "core/storage/DbConnection.h"
#include "core/storage/DbSchema.h"
#include "core/storage/backup/BackupFiles.h"
#include "core/storage/StartupDbTest.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QLibrary>
#include <QLoggingCategory>
#include <QLocale>
#include <QSqlDatabase>

#include <functional>

using namespace Qt::StringLiterals;

using namespace HostIds;

namespace {

// The start's steps with their times, for whoever looks for what a start waits
// on (debug lines, off by default).
Q_LOGGING_CATEGORY(lcStart, "corvane.start", QtInfoMsg)

void ReportFolderFailed(const ProgramFolder& folder)
{
    ShowMessage(LoadResString(kStrFolderFailed).replace(u"%s"_s, QDir::toNativeSeparators(folder.Root())), QString(),
                MB_ICONERROR);
}

} // namespace

CCorvaneApp::CCorvaneApp(const ProgramFolder& folder) : m_folder(folder), m_log(folder), m_instance(folder.Root())
{
    // A window without a title of its own (a progress box) shows the
    // application's name: the program's, spelt as its main window spells it.
    QCoreApplication::setApplicationName(LoadResString(HostIds::kStrTitle));
}

CCorvaneApp::~CCorvaneApp()
{
    m_frame.reset();
}

void CCorvaneApp::PreferXcb()
{
    ProgramStart::PreferXcb();
}

ProgramStart::Preparation CCorvaneApp::PrepareInBackground(const ProgramFolder& folder)
{
    // The monitoring services load the SMS library at start and keep it; a
    // library already in the process loads again at once. Its path is found
    // here: the program's own path is cached on first use, unguarded.
    // The class registry and config.ini are read (and kept while the files
    // stay the same) for the control registration, the first controls made and
    // the settings the start reads, and the module of the Real-time page's
    // chart is loaded; so is the SQLite driver plug-in, which the first
    // database opened would load.
    return ProgramStart::PrepareInBackground([sms = SmsLibrary::DefaultPath(),
                                              registry = ControlRegistryPath(folder), config = folder.ConfigIni()] {
        RegistryFile(registry).Load();
        IniSnapshot::Load(config);
        if (const QString chart = ControlFactory(registry).ModulePath(QUuid::fromString(CGrelmot::kClassId));
            !chart.isEmpty())
            QLibrary(chart).load();
        QLibrary(sms).load();
        const QString probe = u"start-sql-driver"_s;
        QSqlDatabase::addDatabase(u"QSQLITE"_s, probe);
        QSqlDatabase::removeDatabase(probe);
    });
}

void CCorvaneApp::ApplyLanguage(int language)
{
    ProgramStart::ApplyLanguage(language);
}

bool CCorvaneApp::RegisterControls(const ProgramFolder& folder)
{
    // The display-control modules beside the program register themselves in the
    // program folder's class registry once; regocx.ini remembers that they did.
    return ControlRegistrar::RegisterControlsOnce(folder.Path(u"regocx.ini"), ControlRegistryPath(folder),
        ControlRegistrar::DisplayControlModules(QCoreApplication::applicationDirPath()));
}

void CCorvaneApp::StartStep(const char* step) const
{
    qCDebug(lcStart, "%s after %lld ms", step, static_cast<long long>(m_startClock.elapsed()));
}

bool CCorvaneApp::InitInstance()
{
    m_startClock.start();
    m_boxes = std::make_unique<GuiMessageBox>();
    QApplication::setQuitOnLastWindowClosed(false);
    // Before anything that can wait for the user: a signal ends any step. A
    // file another program holds locked is not waited for once it came.
    m_signals = new TerminationSignals(this);
    DbConnection::SetEndFlag(&TerminationSignals::Asked());
    connect(m_signals, &TerminationSignals::terminationRequested, this, &CCorvaneApp::OnTerminate);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CCorvaneApp::OnTerminate);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CCorvaneApp::OnTerminate);

    if (!m_instance.Acquire()) {
        ReportAlreadyRunning(m_folder, m_instance,
                             ProgramStart::CurrentDisplay() == ProgramStart::DisplayKind::Screen);
        m_startExitCode = kExitAlreadyRunning;
        return false;
    }
    // The data file is moved into station and time order by the splash, with
    // its progress shown, not while the folder's databases are checked.
    DbSchema::SetMigrateInPlace(false);
    if (!PrepareFolder(m_folder)) {
        m_startExitCode = kExitFolderFailed;
        return false;
    }
    if (!RegisterControls(m_folder))
        qWarning("the display controls are not registered, or regocx.ini could not note it: the next start tries");
    DbSettings::ProtectTypedPassword(m_folder);
    StartStep("program folder ready");

    StartSession();
    QApplication::setWindowIcon(ShellPictures::AppIcon());

    if (!LogIn())
        return false;
    StartStep("logged in");
    {
        CDlgStart splash(m_folder, m_log);
        splash.exec();
    }
    if (m_terminating)
        return false;
    StartStep("data database tried");
    // The debugging console of [Dbg] dbg needs nothing here: standard output
    // stays where the program was started from.

    if (!ShowMainFrame())
        return false;
    StartStep("main window shown");
    ReleaseProgramDatabases();
    connect(&m_instance, &SingleInstance::raiseRequested, m_frame.get(), [this] { m_frame->RaiseMainWindow(false); });
    // From here on a later start is handed over to this one.
    m_instance.Listen();
    return true;
}

bool CCorvaneApp::ShowMainFrame()
{
    m_frame = std::make_unique<CMainFrame>(m_folder, m_log);
    connect(m_frame.get(), &CMainFrame::closed, this, &CCorvaneApp::OnFrameClosed);
    // A message box on the way (a locked file) runs the event loop: an end
    // may come in any of these steps, and the next one then is not taken.
    const std::function<void()> steps[] = {
        [this] {
            m_frame->showMaximized();
            m_frame->OnResizeTabView();
        },
        [this] { m_frame->OnStationChanged(m_frame->State().Status().CurStation(), STATION_MODIFY); },
        [this] { m_frame->OnStartAllComm(); },
    };
    for (const std::function<void()>& step : steps) {
        if (!GoOnWithFrame())
            return false;
        step();
    }
    return GoOnWithFrame();
}

bool CCorvaneApp::GoOnWithFrame()
{
    // The signal itself says so at once; the event loop may not have run
    // since, and a wait it cut short may have answered without one.
    if (TerminationSignals::Asked().load())
        OnTerminate();
    if (!m_terminating)
        return true;
    // The end came while the frame was being made, before it could be told.
    m_frame->ShutDown();
    return false;
}

bool CCorvaneApp::LogIn()
{
    LoginModel users(m_folder);
    const bool loaded = users.Load();
    // A user who logs in by himself never sees the dialog, so it is not built
    // either: its fonts, picture and edit boxes were a good part of the start.
    if (const std::optional<int> perm = loaded ? CLoginDlg::AutomaticLogin(users) : std::nullopt) {
        Session::Set(Session::WithUserPerm(*perm));
        return !m_terminating;
    }
    CLoginDlg login(std::move(users), loaded);
    if (m_terminating || login.exec() != QDialog::Accepted || m_terminating)
        return false;
    Session::Set(Session::WithUserPerm(login.UserPerm()));
    return true;
}

void CCorvaneApp::StartSession()
{
    // The language from config.ini; the user joins at the login. Every window
    // of the run works in this session.
    Session session = Session::Current();
    session.language = ProgramConfig(m_folder).LanguageType();
    Session::Set(session);
    m_wLangId = session.language == 0 ? 2052 : 1033;
    ApplyLanguage(session.language);
}

bool CCorvaneApp::RefusedWithoutDisplay(const ProgramFolder& folder, int& argc, char** argv)
{
    const QCoreApplication probe(argc, argv);
    SingleInstance instance(folder.Root());
    if (instance.Acquire())
        return false;   // the lock goes with the probe; the start goes on
    ReportAlreadyRunning(folder, instance, false);
    return true;
}

void CCorvaneApp::ReportAlreadyRunning(const ProgramFolder& folder, SingleInstance& instance, bool onScreen)
{
    const bool raised = instance.AskRunningToRaise();
    // The running instance's folder tells the language; this start reads it only.
    Session::Set(Session::WithLanguage(ProgramConfig(folder).LanguageType()));
    const QString text = LoadResString(raised ? kStrAlreadyRunningRaised : kStrAlreadyRunning)
                             .replace(u"%s"_s, QDir::toNativeSeparators(folder.Root()));
    // Also for whoever started it from a script or a terminal; without a
    // display nobody could click a box away, and the start would never end.
    qWarning().noquote() << text;
    if (onScreen)
        ShowMessage(text, QString(), MB_ICONINFORMATION);
}

bool CCorvaneApp::PrepareFolder(const ProgramFolder& folder)
{
    QString errors;
    QStringList damaged;
    if (PrepareProgramFolder(folder, &errors, true, &damaged))
        return true;
    // The start-up has not chosen a language yet: the folder's own setting, if
    // it can be read at all.
    Session::Set(Session::WithLanguage(ProgramConfig(folder).LanguageType()));
    if (damaged.isEmpty()) {
        ReportFolderFailed(folder);
        return false;
    }
    // A file that is not a database is not a matter of rights: it is named,
    // kept as it is, and moved aside only when the operator says so.
    for (const QString& path : std::as_const(damaged)) {
        const QString aside = DamagedAsideName(path);
        const QString text = LoadResString(kStrDamagedDatabase)
                                 .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(BackupFiles::Folder(folder)),
                                      QDir::toNativeSeparators(aside));
        qWarning().noquote() << "not a readable database:" << path;
        if (ShowMessage(text, QString(), MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2) != IDYES)
            return false;
        if (!MoveDamagedAside(path, aside)) {
            ShowMessage(LoadResString(kStrDamagedNotMoved).arg(QDir::toNativeSeparators(path)), QString(),
                        MB_ICONERROR);
            return false;
        }
        qWarning().noquote() << "damaged database moved aside to" << aside;
        // An empty file in its place becomes a new database with its tables
        // below; a data file would otherwise be left missing for the
        // start-up test, which would then give up the operator's choice.
        OwnerOnly::CreateFile(path);
    }
    errors.clear();
    if (PrepareProgramFolder(folder, &errors, true))
        return true;
    ReportFolderFailed(folder);
    return false;
}

void CCorvaneApp::OnTerminate()
{
    if (m_terminating)
        return;
    m_terminating = true;
    TerminationSignals::Ask();
    // A later start must not be handed over to an instance that is ending.
    m_instance.StopListening();
    // A second signal while this one is being served ends the process the
    // system's way.
    if (m_signals)
        m_signals->RestoreDefaults();
    if (m_frame)
        m_frame->ShutDown();   // channels closed in order; no question
    EndEventLoops();
}

void CCorvaneApp::OnFrameClosed()
{
    m_terminating = true;
    TerminationSignals::Ask();
    m_instance.StopListening();
    EndEventLoops();
}

void CCorvaneApp::EndEventLoops()
{
    // Not quit(): that asks every window to close first and gives up when one
    // refuses (an alarm pop-up keeps itself open), which would leave a process
    // without stations behind. exit() ends the main loop and every modal loop
    // nested in it, and a loop started later returns at once, so a dialog that
    // opens another box on its way out does not keep the program either.
    QCoreApplication::exit(0);
}

int CCorvaneApp::ExitInstance(int code)
{
    ReleaseProgramDatabases();
    m_frame.reset();
    return code;
}
