/*
 * Starts a report program: it sets the string module and program folder, takes the language from
 * the program's config, then builds the main frame around the view that the subclass creates.
 * InitInstance builds widgets, so it must run once the QApplication exists.
 */
#include "reports/common/ReportApp.h"

#include "reports/common/MainFrame.h"
#include "reports/common/ReportIcon.h"
#include "reports/common/ReportScrollView.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "ui/GuiMessageBox.h"
#include "ui/ProgramStart.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <utility>

using namespace Qt::StringLiterals;

namespace reports {

ReportApp::ReportApp(QString module, const ProgramFolder& folder) : m_module(std::move(module)), m_folder(folder) {}

ReportApp::~ReportApp()
{
    // The frame, and with it the view it holds as central widget, is destroyed before the message
    // boxes.
    m_frame.reset();
}

void ReportApp::PreferXcb()
{
    ProgramStart::PreferXcb();
}

void ReportApp::ApplyLanguage(int language)
{
    ProgramStart::ApplyLanguage(language);
    // Kept across calls, so a later language change first removes the Qt translation installed
    // earlier.
    static QTranslator* qtTexts = nullptr;
    if (qtTexts) {
        QCoreApplication::removeTranslator(qtTexts);
        delete qtTexts;
        qtTexts = nullptr;
    }
    if (language != 0)
        return;
    auto translator = std::make_unique<QTranslator>();
    // If the file cannot be loaded, no translator is installed and Qt's own dialogs stay
    // untranslated.
    if (translator->load(u"qtbase_zh_CN"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qtTexts = translator.release();
        QCoreApplication::installTranslator(qtTexts);
    }
}

bool ReportApp::InitInstance()
{
    // Set first, because the frame's title and panes load their texts from this module.
    SetResStringModule(m_module);
    // The report files live below the program folder; without it the view shows
    // its defaults and says so when it cannot write.
    m_folder.Fill();
    Session::Set(Session::WithLanguage(ProgramConfig(m_folder).LanguageType()));
    ApplyLanguage(Session::Current().language);
    QApplication::setWindowIcon(ReportIcon());
    m_boxes = std::make_unique<GuiMessageBox>();

    m_frame = std::make_unique<CMainFrame>(CreateView());
    m_frame->View()->OnInitialUpdate();
    m_frame->showMaximized();
    return true;
}

} // namespace reports
