#pragma once

#include <QHash>
#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QPrintPreviewDialog;
class QPrinter;
class QTimer;

namespace reports {

class ReportScrollView;

// The main window of a report program: the menu of print commands and Help,
// the view, and a status bar with the message pane and the lock-key panes.
// It keeps the printer settings of the run for print, preview and set-up.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // Takes the view as its central widget.
    explicit CMainFrame(ReportScrollView* view, QWidget* parent = nullptr);
    ~CMainFrame() override;

    ReportScrollView* View() const { return m_view; }
    QPrinter* Printer() const { return m_printer.get(); }
    QAction* Command(int id) const { return m_actions.value(id); }

    void OnFilePrint();
    void OnFilePrintPreview();
    void OnFilePrintSetup();
    void OnAppAbout();

    // The preview of the page, not yet shown (for the command and for tests).
    QPrintPreviewDialog* CreatePreview();
    // Prints the one page on the frame's printer, or on the one given.
    void PrintTo(QPrinter* printer);

    // Text of the message pane.
    QString MessageText() const;
    void UpdateIndicators();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void BuildStatusBar();

    ReportScrollView* m_view;
    std::unique_ptr<QPrinter> m_printer;
    QHash<int, QAction*> m_actions;
    QLabel* m_message = nullptr;
    QLabel* m_indicators[3] = {};
    QTimer* m_indicatorTimer = nullptr;
};

} // namespace reports
