/*
 * Builds a dialog with a tab widget that carries a CMyTabCtrl bar, above OK and Cancel. Each page
 * added becomes a tab. exec pushes the public colour fields to the bar and opens on the first tab.
 */
#include "ui/MyPropertySheet.h"

#include "ui/MyPropertyPage.h"
#include "ui/MyTabCtrl.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

class SheetTabs : public QTabWidget
{
public:
    // setTabBar is protected in QTabWidget, hence the subclass; it has to run before any tab is
    // added.
    SheetTabs(CMyTabCtrl* bar, QWidget* parent) : QTabWidget(parent) { setTabBar(bar); }
};

} // namespace

CMyPropertySheet::CMyPropertySheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    m_tabBar = new CMyTabCtrl;
    m_tabs = new SheetTabs(m_tabBar, this);
    m_tabBar->SetColors(m_crTabBackground, m_crSelectedTab, m_crSelectedText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void CMyPropertySheet::AddPage(CMyPropertyPage* page, const QString& title)
{
    m_tabs->addTab(page, title);
}

int CMyPropertySheet::GetPageCount() const
{
    return m_tabs->count();
}

int CMyPropertySheet::exec()
{
    // Colours assigned to the fields after construction take effect only here.
    m_tabBar->SetColors(m_crTabBackground, m_crSelectedTab, m_crSelectedText);
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(0);
    return QDialog::exec();
}
