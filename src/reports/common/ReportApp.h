#pragma once

#include <QString>

#include <memory>

class GuiMessageBox;

namespace reports {

class CMainFrame;
class ReportScrollView;

// The start of a report program: the program folder, the language of the
// windows, the message boxes, and the main window with the program's view.
class ReportApp
{
public:
    explicit ReportApp(QString module);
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

private:
    QString m_module;
    std::unique_ptr<GuiMessageBox> m_boxes;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace reports
