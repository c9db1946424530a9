#include "host/shell/CorvaneApp.h"

#include "host/shell/DlgStart.h"
#include "host/shell/LoginDlg.h"
#include "host/shell/MainFrame.h"
#include "host/shell/ShellPictures.h"
#include "host/realtime/ControlWrappers.h"

#include "ui/GuiMessageBox.h"
#include "ui/ProgramStart.h"
#include "core/common/AppDir.h"
#include "core/common/IniFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/controls/ControlFactory.h"
#include "core/controls/ControlRegistrar.h"
#include "core/controls/RegistryFile.h"
#include "core/monitor/SmsService.h"
#include "core/shell/ProgramFolder.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QLibrary>
#include <QLocale>
#include <QSqlDatabase>

using namespace Qt::StringLiterals;

using namespace HostIds;

CCorvaneApp::CCorvaneApp() = default;

CCorvaneApp::~CCorvaneApp()
{
    m_frame.reset();
}

void CCorvaneApp::PreferXcb()
{
    ProgramStart::PreferXcb();
}

ProgramStart::Preparation CCorvaneApp::PrepareInBackground()
{
    // The monitoring services load the SMS library at start and keep it; a
    // library already in the process loads again at once. Its path is found
    // here: the program's own path is cached on first use, unguarded.
    // The class registry and config.ini are read (and kept while the files
    // stay the same) for the control registration, the first controls made and
    // the settings the start reads, and the module of the Real-time page's
    // chart is loaded; so is the SQLite driver plug-in, which the first
    // database opened would load.
    return ProgramStart::PrepareInBackground([sms = SmsService::DefaultLibrary(), registry = ControlRegistryPath(),
                                              config = ConfigIniPath()] {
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

bool CCorvaneApp::RegisterControls()
{
    // The display-control modules beside the program register themselves in the
    // program folder's class registry once; regocx.ini remembers that they did.
    return ControlRegistrar::RegisterControlsOnce(AppPath(u"regocx.ini"), ControlRegistryPath(),
        ControlRegistrar::DisplayControlModules(QCoreApplication::applicationDirPath()));
}

bool CCorvaneApp::InitInstance()
{
    if (!m_instance.Acquire()) {
        m_instance.AskRunningToRaise();
        return false;
    }
    m_boxes = std::make_unique<GuiMessageBox>();
    QApplication::setQuitOnLastWindowClosed(false);
    m_signals = new TerminationSignals(this);
    connect(m_signals, &TerminationSignals::terminationRequested, this, &CCorvaneApp::OnTerminate);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CCorvaneApp::OnTerminate);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CCorvaneApp::OnTerminate);

    if (!PrepareFolder())
        return false;
    RegisterControls();

    g_nLanguage = ProgramConfig().LanguageType();
    m_wLangId = g_nLanguage == 0 ? 2052 : 1033;
    ApplyLanguage(g_nLanguage);
    QApplication::setWindowIcon(ShellPictures::AppIcon());

    {
        CLoginDlg login;
        if (login.exec() != QDialog::Accepted || m_terminating)
            return false;
        g_nUserPerm = login.UserPerm();
    }
    {
        CDlgStart splash;
        splash.exec();
    }
    if (m_terminating)
        return false;
    // The debugging console of [Dbg] dbg needs nothing here: standard output
    // stays where the program was started from.

    m_frame = std::make_unique<CMainFrame>();
    connect(m_frame.get(), &CMainFrame::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_frame->showMaximized();
    m_frame->OnResizeTabView();
    m_frame->OnStationChanged(m_frame->State().CurStation(), STATION_MODIFY);
    m_frame->OnStartAllComm();
    ReleaseProgramDatabases();
    connect(&m_instance, &SingleInstance::raiseRequested, m_frame.get(), [this] { m_frame->RaiseMainWindow(false); });
    m_instance.Listen();
    return true;
}

bool CCorvaneApp::PrepareFolder()
{
    QString errors;
    if (PrepareProgramFolder(&errors, true))
        return true;
    // The start-up has not chosen a language yet: the folder's own setting, if
    // it can be read at all.
    g_nLanguage = ProgramConfig().LanguageType();
    ShowMessage(LoadResString(kStrFolderFailed).replace(u"%s"_s, QDir::toNativeSeparators(g_strAppDir)),
                QString(), MB_ICONERROR);
    return false;
}

void CCorvaneApp::OnTerminate()
{
    m_terminating = true;
    // A question or the login on screen ends as cancelled: at the login the
    // start-up stops after it, the window's close question asks nothing more.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
    if (m_frame)
        m_frame->ShutDown();
}

int CCorvaneApp::ExitInstance(int code)
{
    ReleaseProgramDatabases();
    m_frame.reset();
    return code;
}
