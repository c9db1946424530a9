/*
 * Builds a one-tab property sheet around a control's page. The page makes its widget, is bound to
 * the control, and can report edits through an optional modified() signal that enables Apply. OK
 * and Apply both go through the page's Apply, and OK closes the sheet only when that succeeds.
 */
#include "controls/api/PropertySheetDlg.h"

#include "controls/api/ControlIds.h"
#include "controls/api/ControlModule.h"
#include "ui/UiTexts.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSheetDialog = ControlIds::kDlgPropertySheet;
constexpr int kSheetApply = 3;   // beside OK and Cancel

} // namespace

PropertySheetDlg::PropertySheetDlg(const ControlModule& module, IPropertyPage* page, QObject* control, QWidget* parent)
    : QDialog(parent), m_page(page)
{
    // The caption is the control's name followed by the sheet dialog's caption text.
    setWindowTitle(module.String(ControlIds::kStrControlName) + module.DialogText(kSheetDialog, UiTexts::kCaption));
    auto* tabs = new QTabWidget(this);
    m_pageWidget = page->CreatePage(tabs);
    page->SetObject(control);
    tabs->addTab(m_pageWidget, module.String(ControlIds::kStrGeneralPage));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(module.DialogText(kSheetDialog, UiTexts::kOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(module.DialogText(kSheetDialog, UiTexts::kCancel), QDialogButtonBox::RejectRole);
    m_apply = buttons->addButton(module.DialogText(kSheetDialog, kSheetApply), QDialogButtonBox::ApplyRole);
    // Stays disabled until the page widget signals a change.
    m_apply->setEnabled(false);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        // A failing Apply keeps the sheet open.
        if (m_page->Apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &PropertySheetDlg::OnApply);
    // The string-based connect only warns at run time when a signal is missing, so it is checked
    // first; a page without modified() leaves Apply disabled for good.
    if (m_pageWidget->metaObject()->indexOfSignal("modified()") >= 0)
        connect(m_pageWidget, SIGNAL(modified()), this, SLOT(OnModified()));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

void PropertySheetDlg::OnApply()
{
    // Apply turns off only after a successful Apply, and stays off until the next modified().
    if (m_page->Apply())
        m_apply->setEnabled(false);
}

void PropertySheetDlg::OnModified()
{
    m_apply->setEnabled(true);
}
