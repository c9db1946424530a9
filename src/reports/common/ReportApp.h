#pragma once

#include "core/common/ProgramFolder.h"

#include <QString>

#include <memory>

class GuiMessageBox;

namespace reports {

class CMainFrame;
class ReportScrollView;

// The start of a report program: the program folder it is given, the language
// of the windows, the message boxes, and the main window with the program's view.
class ReportApp
{
public:
    ReportApp(QString module, const ProgramFolder& folder);
    virtual ~ReportApp();
    ReportApp(const ReportApp&) = delete;
    ReportApp& operator=(const ReportApp&) = delete;

    // Prefers the X11 platform where an X server is reachable (before the
    // QApplication is built).
    static void PreferXcb();
    // The interface font and locale of the language (0 Chinese, else English),
    // and Qt's own dialogs (print, page set-up, preview) in that language.
    static void ApplyLanguage(int language);

    // Reads the settings, builds the main window, runs the view's initial
    // update and shows the window maximised. False when the program must end.
    bool InitInstance();
    CMainFrame* Frame() const { return m_frame.get(); }

protected:
    virtual ReportScrollView* CreateView() = 0;
    const ProgramFolder& Folder() const { return m_folder; }

private:
    QString m_module;
    const ProgramFolder m_folder;
    std::unique_ptr<GuiMessageBox> m_boxes;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace reports
