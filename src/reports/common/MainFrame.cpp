/*
 * Builds a report program's main window around a ReportScrollView, connects the menu commands to
 * print, preview, page set-up and About, and polls the keyboard lights for the lock-key panes. One
 * QPrinter lives as long as the frame, so settings chosen in set-up or in the print dialog carry
 * over to later prints and previews. Each print path ends in PrintTo, which hands a device to the
 * view's PrintPage.
 */
#include "reports/common/MainFrame.h"

#include "reports/common/AboutDlg.h"
#include "reports/common/LockIndicators.h"
#include "reports/common/ReportIcon.h"
#include "reports/common/ReportScrollView.h"
#include "reports/common/ReportTexts.h"
#include "core/common/ResStrings.h"
#include "ui/MenuBuilder.h"
#include "ui/UiTexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// Parallel to kIndicatorKeys: index i gives both the pane's text and the key that pane shows.
constexpr unsigned kIndicatorIds[3] = {kStrIndicatorCaps, kStrIndicatorNum, kStrIndicatorScroll};
constexpr LockKey kIndicatorKeys[3] = {LockKey::Caps, LockKey::Num, LockKey::Scroll};

// A menu text without its accelerator marker, for a window title.
QString PlainMenuText(QString text)
{
    // Example: "Preview(&V)" is cut to "Preview", while "Pre&view" only loses its marker.
    const qsizetype open = text.indexOf(u"(&"_s);
    if (open >= 0)
        text.truncate(open);
    return text.remove(u'&').trimmed();
}

} // namespace

CMainFrame::CMainFrame(ReportScrollView* view, QWidget* parent)
    : QMainWindow(parent), m_view(view), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(LoadResString(kStrDocument));
    setWindowIcon(ReportIcon());
    // Both pages are wider than high.
    m_printer->setPageOrientation(QPageLayout::Landscape);
    setCentralWidget(m_view);
    BuildMenu();
    BuildStatusBar();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::BuildMenu()
{
    // The bar carries the print commands themselves beside the Help pop-up.
    for (const UiTexts::MenuItem& item : UiTexts::MenuItems(kMenuMain)) {
        // Positive ids become commands placed straight on the bar, negative ids become pop-ups
        // filled from their items, and entries with id 0 are skipped.
        if (item.id > 0) {
            QAction* action = menuBar()->addAction(item.text);
            action->setData(item.id);
            m_actions.insert(item.id, action);
        } else if (item.id < 0) {
            MenuBuilder::FillMenu(menuBar()->addMenu(item.text), item.items, m_actions);
        }
    }
    // The program has no document: New and Open have no keys.
    if (QAction* print = m_actions.value(kCmdFilePrint)) {
        print->setShortcut(QKeySequence::Print);
        // The action is added to the window as well, so its shortcut fires anywhere in the frame.
        addAction(print);
        connect(print, &QAction::triggered, this, &CMainFrame::OnFilePrint);
    }
    if (QAction* preview = m_actions.value(kCmdFilePrintPreview))
        connect(preview, &QAction::triggered, this, &CMainFrame::OnFilePrintPreview);
    if (QAction* setup = m_actions.value(kCmdFilePrintSetup))
        connect(setup, &QAction::triggered, this, &CMainFrame::OnFilePrintSetup);
    if (QAction* about = m_actions.value(kCmdAppAbout))
        connect(about, &QAction::triggered, this, &CMainFrame::OnAppAbout);
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    m_message = new QLabel(LoadResString(kStrIdle));
    bar->addWidget(m_message, 1);
    for (int i = 0; i < 3; ++i) {
        m_indicators[i] = new QLabel;
        m_indicators[i]->setAlignment(Qt::AlignCenter);
        const QString text = LoadResString(kIndicatorIds[i]);
        // Each pane is as wide as its text plus 12 pixels, so it keeps its width while the text
        // comes and goes.
        m_indicators[i]->setMinimumWidth(m_indicators[i]->fontMetrics().horizontalAdvance(text) + 12);
        bar->addPermanentWidget(m_indicators[i]);
    }
    UpdateIndicators();
    // The panes are refreshed by polling every 500 ms; the call above fills them before the first
    // tick.
    m_indicatorTimer = new QTimer(this);
    m_indicatorTimer->setInterval(500);
    connect(m_indicatorTimer, &QTimer::timeout, this, &CMainFrame::UpdateIndicators);
    m_indicatorTimer->start();
}

void CMainFrame::UpdateIndicators()
{
    for (int i = 0; i < 3; ++i)
        m_indicators[i]->setText(LockKeyOn(kIndicatorKeys[i]) ? LoadResString(kIndicatorIds[i]) : QString());
}

QString CMainFrame::MessageText() const
{
    return m_message->text();
}

void CMainFrame::PrintTo(QPrinter* printer)
{
    // A null printer means the frame's own printer.
    m_view->PrintPage(printer ? printer : m_printer.get());
}

void CMainFrame::OnFilePrint()
{
    // One page, and only that one.
    QPrintDialog dialog(m_printer.get(), this);
    // The view prints exactly one page, so the dialog offers no page range.
    dialog.setMinMax(1, 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(m_printer.get());
}

QPrintPreviewDialog* CMainFrame::CreatePreview()
{
    // The caller owns the returned dialog. Its title is the preview command's text without the
    // accelerator marker.
    auto* preview = new QPrintPreviewDialog(m_printer.get(), this);
    if (const QAction* command = m_actions.value(kCmdFilePrintPreview))
        preview->setWindowTitle(PlainMenuText(command->text()));
    // Each repaint of the preview runs PrintTo on the preview's printer, which is m_printer.
    connect(preview, &QPrintPreviewDialog::paintRequested, this, &CMainFrame::PrintTo);
    return preview;
}

void CMainFrame::OnFilePrintPreview()
{
    std::unique_ptr<QPrintPreviewDialog> preview(CreatePreview());
    // The dialog opens at the frame's size and is deleted when exec returns.
    preview->resize(size());
    preview->exec();
}

void CMainFrame::OnFilePrintSetup()
{
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The view is told of the close first, and the close is never refused.
    m_view->OnClose();
    event->accept();
}

} // namespace reports
