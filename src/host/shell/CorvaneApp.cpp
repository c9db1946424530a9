#include "host/shell/CorvaneApp.h"

#include "host/shell/DlgStart.h"
#include "host/shell/LoginDlg.h"
#include "host/shell/MainFrame.h"
#include "host/shell/ShellPictures.h"

#include "ui/GuiMessageBox.h"
#include "ui/ProgramStart.h"
#include "core/common/AppDir.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/ProgramFolder.h"
#include "core/shell/ShellGlobals.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

constexpr unsigned kStrFolderFailed = 9102;

} // namespace

CCorvaneApp::CCorvaneApp() = default;

CCorvaneApp::~CCorvaneApp()
{
    m_frame.reset();
}

void CCorvaneApp::PreferXcb()
{
    ProgramStart::PreferXcb();
}

void CCorvaneApp::ApplyLanguage(int language)
{
    ProgramStart::ApplyLanguage(language);
}

bool CCorvaneApp::RegisterControls()
{
    return true;
}

bool CCorvaneApp::InitInstance()
{
    if (!m_instance.Acquire()) {
        m_instance.AskRunningToRaise();
        return false;
    }
    m_boxes = std::make_unique<GuiMessageBox>();
    QApplication::setQuitOnLastWindowClosed(false);

    QString errors;
    if (!PrepareProgramFolder(&errors)) {
        ShowMessage(LoadResString(kStrFolderFailed).replace(u"%s"_s, errors.trimmed()), QString(), MB_ICONERROR);
        // Without its folder nothing can be kept; a database that failed is
        // reported again by whoever opens it.
        if (!QFileInfo(ConfigIniPath()).isFile())
            return false;
    }
    RegisterControls();

    g_nLanguage = ProgramConfig().LanguageType();
    m_wLangId = g_nLanguage == 0 ? 2052 : 1033;
    ApplyLanguage(g_nLanguage);
    QApplication::setWindowIcon(ShellPictures::AppIcon());

    {
        CLoginDlg login;
        if (login.exec() != QDialog::Accepted)
            return false;
        g_nUserPerm = login.UserPerm();
    }
    {
        CDlgStart splash;
        splash.exec();
    }
    // The debugging console of [Dbg] dbg needs nothing here: standard output
    // stays where the program was started from.

    m_frame = std::make_unique<CMainFrame>();
    connect(m_frame.get(), &CMainFrame::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_frame->showMaximized();
    m_frame->OnResizeTabView();
    m_frame->OnStationChanged(m_frame->State().CurStation(), STATION_MODIFY);
    m_frame->OnStartAllComm();
    connect(&m_instance, &SingleInstance::raiseRequested, m_frame.get(), [this] { m_frame->RaiseMainWindow(false); });
    m_instance.Listen();
    return true;
}

int CCorvaneApp::ExitInstance(int code)
{
    m_frame.reset();
    return code;
}
